#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "fvk.h"

using namespace std;

vector<vector<int>> t;

// Ends the run: one line on standard error and status 1.
[[noreturn]] void hiba(const string& s) {
  cerr << "hiba: " << s << endl;
  exit(1);
}

// Output lost on a full device must not pass for a finished run.
void kiurit() {
  cout.flush();
  if (!cout) {
    hiba("a kimenet nem irhato");
  }
}

// Reads one dimension, named c in the messages.
int beolvas(char c) {
  int x = 0;
  cin >> x;
  // A failed read leaves 0, or the nearest end of the int range on overflow.
  if (cin.fail() && x == INT_MAX) {
    hiba(string(1, c) + " tul nagy");
  }
  if (x < 0) {
    hiba(string(1, c) + " nem lehet negativ");
  }
  if (cin.fail()) {
    hiba(string(1, c) + " nem egesz szam");
  }
  return x;
}

// False when the matrix needs more than the machine's memory: better refused
// at once than grown until the system kills the run.
bool elfer(int n, int m) {
  long p = sysconf(_SC_PHYS_PAGES);
  long s = sysconf(_SC_PAGE_SIZE);
  if (p <= 0 || s <= 0) {
    return true;  // unknown: left to the allocator
  }
  uintmax_t f = uintmax_t(p) * uintmax_t(s);
  uintmax_t r = sizeof(vector<int>) + uintmax_t(m) * sizeof(int);
  return uintmax_t(n) <= f / r;
}

void adatok() {
  cout << "kerem n-t: ";
  kiurit();
  int n = beolvas('n');
  cout << "kerem m-t: ";
  kiurit();
  int m = beolvas('m');
  // Seeded once both numbers are in, so the matrix belongs to that second.
  srand(static_cast<unsigned>(time(nullptr)));
  if (!elfer(n, m)) {
    hiba("a matrix nem fer el a memoriaban");
  }
  try {
    t.resize(n);
    for (int i = 0; i < n; i++) {
      t[i].resize(m);
    }
  } catch (const bad_alloc&) {
    t = {};  // gives the memory back, so that the message can be written
    hiba("a matrix nem fer el a memoriaban");
  }
  // A row's text is gathered in b and written at once: formatting each cell
  // through the stream would cost more than drawing it.
  static char b[1 << 16];
  for (int i = 0; i < n; i++) {
    size_t k = 0;
    for (int j = 0; j < m; j++) {
      t[i][j] = rand() % 10;
      b[k++] = static_cast<char>('0' + t[i][j]);
      b[k++] = ' ';
      if (k == sizeof b) {
        cout.write(b, k);
        k = 0;
      }
    }
    b[k++] = '\n';
    cout.write(b, k);
    kiurit();
  }
}

bool sor(int i) {
  bool l = true;
  int j = 0;
  int m = static_cast<int>(t[i].size());
  while (l && j < m) {
    l = Prime(t[i][j]);
    j++;
  }
  return l;
}

bool feladat() {
  bool l = false;
  int i = 0;
  int n = static_cast<int>(t.size());
  while (!l && i < n) {
    l = sor(i);
    i++;
  }
  return l;
}

int main() {
  adatok();
  if (feladat()) {
    cout << "igen\n";
  } else {
    cout << "nem\n";
  }
  kiurit();
  return 0;
}
