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

// The line end that the program's text streams write.
#ifdef _WIN32
inline const std::string kEol = "\r\n";
#else
inline const std::string kEol = "\n";
#endif

inline std::string line(const std::string& text) { return text + kEol; }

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

inline std::string output(const Matrix& a, const std::string& eol = kEol) {
  std::string s = kPrompts;
  bool yes = false;
  for (const auto& row : a) {
    for (int d : row) {
      s += static_cast<char>('0' + d);
      s += ' ';
    }
    s += eol;
    yes = yes || allPrime(row);
  }
  return s + (yes ? "igen" : "nem") + eol;
}

// The output of an n-by-m run for the first second from `first` to `last`
// whose output begins with `got`, or for `first` when none does: what a run
// that printed `got` and read its clock in that window must print.
inline std::string outputIn(int n, int m, unsigned first, unsigned last,
                            const std::string& got,
                            const std::string& eol = kEol) {
  for (unsigned s = first; s <= last && s >= first; s++) {
    std::string want = output(draw(n, m, s), eol);
    if (want.compare(0, got.size(), got) == 0) return want;
  }
  return output(draw(n, m, first), eol);
}

// The first seed from 1 up whose n-by-m matrix satisfies `want`.
inline unsigned seedWhere(int n, int m,
                          const std::function<bool(const Matrix&)>& want) {
  unsigned seed = 1;
  while (!want(draw(n, m, seed))) seed++;
  return seed;
}

#endif
