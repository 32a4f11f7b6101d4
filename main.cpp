#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <new>
#include <vector>

#include "fvk.h"
#include "halom.h"
#include "keret.h"
#include "kimenet.h"
#include "memoria.h"
#include "telit.h"

using namespace std;

vector<vector<int>> t;

// Throwing bad_alloc takes a little heap itself: MinGW's runtime sets up its
// exception state on the heap at the first throw, and its posix thread model
// (MSYS2's g++) a lock as well. With none left, the throw aborts, or fails and
// throws again until the stack overflows. So a little heap is set aside before
// t is sized and handed back when operator new finds none, just before
// bad_alloc is thrown.
void* tartalek = nullptr;

[[noreturn]] void elfogyott() {
  free(tartalek);
  tartalek = nullptr;
  throw bad_alloc();
}

// Ends the run with status 1 and the line "hiba: " nev uzenet on standard
// error. The line is gathered in a buffer of its own and given out by one
// flush, so that no other writer cuts into it; nothing here needs the heap,
// which may be what ran out.
[[noreturn]] void hiba(const char* uzenet, char nev = '\0') {
  static char sorpuffer[128];
  setvbuf(stderr, sorpuffer, _IOFBF, sizeof sorpuffer);
  fputs("hiba: ", stderr);
  if (nev != '\0') {
    fputc(nev, stderr);
  }
  fputs(uzenet, stderr);
  fputc('\n', stderr);
  fflush(stderr);
  exit(1);
}

// Output lost on a full device must not pass for a finished run.
void kiurit() {
  if (!cout || cout.rdbuf()->pubsync() != 0) {
    hiba("a kimenet nem irhato");
  }
}

// Reads one dimension, named nev in the messages.
int beolvas(char nev) {
  int ertek = 0;
  cin >> ertek;
  // A failed read leaves 0, or the nearest end of the int range on overflow.
  if (cin.fail() && ertek == INT_MAX) {
    hiba(" tul nagy", nev);
  }
  if (ertek < 0) {
    hiba(" nem lehet negativ", nev);
  }
  if (cin.fail()) {
    hiba(" nem egesz szam", nev);
  }
  return ertek;
}

// The heap that the matrix takes: the row table's vectors, and the blocks of
// the rows' cells, where an empty row asks for none.
uintmax_t igeny(int n, int m) {
  uintmax_t tabla = uintmax_t(n) * sizeof(vector<int>);
  return m == 0
             ? tabla
             : osszeg(tabla, foglal(uintmax_t(n), uintmax_t(m) * sizeof(int)));
}

// What a run adds to its memory cgroup beyond its rows, as measured: its own
// pages as it sizes and prints, and an output file's dirty pages, never more
// than the output, and at most piszkos.
const uintmax_t sajat = 1 << 20;
const uintmax_t piszkos = 3 << 20;

// False when the matrix cannot be held: more than the vectors can index, more
// than the machine's memory, or more than its memory cgroups leave, which is
// better refused at once than grown until the system kills the run.
bool elfer(int n, int m) {
  if (size_t(n) > t.max_size() || size_t(m) > vector<int>().max_size()) {
    return false;
  }
  uintmax_t kell = igeny(n, m);
  uintmax_t gep = memoria();  // 0: unknown, left to the allocator
  if (gep != 0 && kell > gep) {
    return false;
  }
  uintmax_t hely = keret();
  if (hely == nincs) {
    return true;
  }
  // What the run adds, its output being n rows of 2 m + 1 bytes; and within
  // a cgroup the run's page tables count too: a 512th of what it maps.
  uintmax_t tobblet =
      sajat + min(uintmax_t(n) * (2 * uintmax_t(m) + 1), piszkos);
  return kell <= (hely > tobblet ? hely - tobblet : 0) / 513 * 512;
}

// Writes hossz bytes of szoveg, text that needs no formatting, to standard
// output at once; output lost on a full device must stop the run there.
void kiir(const char* szoveg, size_t hossz) {
  if (!kiad(szoveg, hossz)) {
    hiba("a kimenet nem irhato");
  }
}

void adatok() {
  // Standard output keeps no buffer: the prompts and the answer go out through
  // the stream as soon as they are given it, in order with the rows that
  // kiir writes, and a write that fails leaves nothing behind to be sent
  // again, at the next flush or at exit.
  setvbuf(stdout, nullptr, _IONBF, 0);
  cout << "kerem n-t: ";
  kiurit();
  int n = beolvas('n');
  cout << "kerem m-t: ";
  kiurit();
  int m = beolvas('m');
  // Seeded once both numbers are in, so the matrix belongs to that second.
  srand(static_cast<unsigned>(time(nullptr)));
  halom();  // every row a block of the heap, as the check counts it
  tartalek = malloc(1 << 16);
  set_new_handler(elfogyott);
  // The check reads the cgroups' files on the heap: no room there for them
  // means no room for the matrix either.
  try {
    if (!elfer(n, m)) {
      hiba("a matrix nem fer el a memoriaban");
    }
    t.resize(n);
    for (int i = 0; i < n; i++) {
      t[i] = vector<int>(m);
    }
  } catch (const bad_alloc&) {
    // All of t goes back, row table included, so that the message can be
    // written.
    vector<vector<int>>().swap(t);
    hiba("a matrix nem fer el a memoriaban");
  }
  // A row's text is gathered in szoveg and written at once: formatting each
  // cell through the stream would cost more than drawing it.
  static char szoveg[1 << 16];
  for (int i = 0; i < n; i++) {
    // A local: stores to szoveg could reach t's own pointers.
    int* cellak = t[i].data();
    size_t hossz = 0;
    for (int j = 0; j < m; j++) {
      cellak[j] = rand() % 10;
      szoveg[hossz++] = static_cast<char>('0' + cellak[j]);
      szoveg[hossz++] = ' ';
      if (hossz == sizeof szoveg) {
        kiir(szoveg, hossz);
        hossz = 0;
      }
    }
    szoveg[hossz++] = '\n';
    kiir(szoveg, hossz);  // out now: standard output keeps no buffer to flush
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
