// What the program must print, worked out independently of it from the same
// runtime's srand() and rand().
#ifndef EXPECTED_H
#define EXPECTED_H

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using Matrix = std::vector<std::vector<int>>;

inline const std::string kPrompts = "kerem n-t: kerem m-t: ";

inline Matrix draw(int n, int m, unsigned seed) {
  srand(seed);
  Matrix a(n);  // rows sized one by one: n may be 0 with a vast m
  for (auto& row : a) {
    row.resize(m);
    for (int& d : row) d = rand() % 10;
  }
  return a;
}

inline bool primeDigit(int d) { return d == 2 || d == 3 || d == 5 || d == 7; }

inline bool allPrime(const std::vector<int>& row) {
  for (int d : row)
    if (!primeDigit(d)) return false;
  return true;
}

inline std::string output(const Matrix& a) {
  std::string s = kPrompts;
  bool yes = false;
  for (const auto& row : a) {
    for (int d : row) {
      s += static_cast<char>('0' + d);
      s += ' ';
    }
    s += '\n';
    yes = yes || allPrime(row);
  }
  return s + (yes ? "igen\n" : "nem\n");
}

// The first seed from 1 up whose n-by-m matrix satisfies `want`.
inline unsigned seedWhere(int n, int m,
                          const std::function<bool(const Matrix&)>& want) {
  unsigned seed = 1;
  while (!want(draw(n, m, seed))) seed++;
  return seed;
}

#endif
