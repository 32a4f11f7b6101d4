#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <new>
#include <vector>

// ---- Platform ----
// What standard C++ has no call for: the machine's physical memory, in bytes,
// or 0 when it cannot be told; the heap that n blocks of b bytes take, as the
// heap that holds the rows lays them out, and halom, which keeps every row to
// that layout; and the room that the process's memory cgroups leave it, a
// container's limit among them.

// No limit: the room where no cgroup limits the run; and what a count that
// does not fit in a uintmax_t comes to.
const std::uintmax_t nincs = UINTMAX_MAX;

std::uintmax_t kisebb(std::uintmax_t a, std::uintmax_t b) {
  return a < b ? a : b;
}

std::uintmax_t osszeg(std::uintmax_t a, std::uintmax_t b) {
  return a > nincs - b ? nincs : a + b;
}

std::uintmax_t szorzat(std::uintmax_t a, std::uintmax_t b) {
  return b != 0 && a > nincs / b ? nincs : a * b;
}

// n blocks of b bytes on a heap that puts a header of h bytes before each,
// rounds the two up to its step s, and gives no block less than k.
std::uintmax_t fejes(std::uintmax_t n, std::uintmax_t b, std::uintmax_t h,
                     std::uintmax_t s, std::uintmax_t k) {
  std::uintmax_t x = (b + h + s - 1) / s * s;
  return szorzat(n, x < k ? k : x);
}

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The Windows heap aligns its blocks to MEMORY_ALLOCATION_ALIGNMENT, as
// HeapAlloc documents: 8 bytes in a 32-bit process, 16 in a 64-bit one. Its
// header is documented nowhere; it is taken to be two pointers, one step, so
// that the least block is two steps. Modelled, not measured: Wine's heap is
// another.
const std::uintmax_t fejlec = 2 * sizeof(void*);
const std::uintmax_t lepes = MEMORY_ALLOCATION_ALIGNMENT;
std::uintmax_t sorok(std::uintmax_t n, std::uintmax_t b) {
  return fejes(n, b, fejlec, lepes, 2 * lepes);
}
void halom() {}

std::uintmax_t memoria() {
  MEMORYSTATUSEX s;
  s.dwLength = sizeof s;
  return GlobalMemoryStatusEx(&s) ? s.ullTotalPhys : 0;
}
#else
#include <unistd.h>

#if defined(__GLIBC__)
// glibc's chunk (malloc/malloc.c): the request behind a size_t header,
// rounded up to MALLOC_ALIGNMENT, which is twice a size_t or the alignment of
// long double, whichever is more, and 16 bytes on i386 since glibc 2.26
// (sysdeps/i386/malloc-alignment.h); and no less than MINSIZE, four size_t
// so rounded. That is 16-byte steps and 32 bytes at least on 64-bit
// processors, 16-byte steps and 16 bytes on i386, 8-byte steps and 16 bytes
// on 32-bit ARM.
const std::uintmax_t fejlec = sizeof(std::size_t);
#ifdef __i386__
const std::uintmax_t lepes = 16;
#else
const std::uintmax_t lepes = 2 * sizeof(std::size_t) > alignof(long double)
                                 ? 2 * sizeof(std::size_t)
                                 : alignof(long double);
#endif
const std::uintmax_t legkisebb =
    (4 * sizeof(std::size_t) + lepes - 1) / lepes * lepes;
std::uintmax_t sorok(std::uintmax_t n, std::uintmax_t b) {
  return fejes(n, b, fejlec, lepes, legkisebb);
}

// From its mmap threshold up, 128 KiB unless a tunable says otherwise, glibc
// gives a block a mapping of its own, rounded up to the kernel's page, which
// may be 4, 16 or 64 KiB; up to its cap of mappings, past which blocks come
// from the heap again. With no mappings allowed every row is a chunk of the
// heap, as sorok counts it, whatever the page size and the tunables say.
#include <malloc.h>
void halom() { mallopt(M_MMAP_MAX, 0); }
#elif defined(__APPLE__)
// libmalloc-792.41.1: malloc_good_size() tells the size that a request is
// given, in 16-byte quanta up to 1,008 bytes (the nano and tiny zones), in
// 512-byte quanta up to 32 KiB (small; up to 127 KiB in older releases),
// then in 32 KiB quanta (medium, on machines of 32 GiB or more) or whole
// pages. A tiny region of 1 MiB holds 64,520 quanta and a small one of 8 MiB
// 16,319 (thresholds.h), the rest being their headers and bitmaps: a 63rd
// and a 251st more, which covers nano's too. Modelled from the source, not
// run here.
#include <malloc/malloc.h>
std::uintmax_t sorok(std::uintmax_t n, std::uintmax_t b) {
  std::uintmax_t g = malloc_good_size(b);
  std::uintmax_t x = szorzat(n, g);
  if (g <= 1008) {
    return osszeg(x, x / 63 + 1);
  }
  return g <= 127 * 1024 ? osszeg(x, x / 251 + 1) : x;
}
void halom() {}
#elif defined(__linux__)
// Any other C library on Linux is taken to be musl, which names itself by no
// macro. Its mallocng (src/malloc/mallocng, musl 1.2.4) gives a request of
// b bytes from 131,052 up a mapping of its own, b + 20 bytes in whole pages;
// any less a slot of the least size class that holds it behind a 4-byte
// header. A class's slots come in groups behind a 16-byte header, of the
// count that the class has once it is in use (its first few groups, smaller,
// differ by a few pages): a group of more than half a page is a mapping of
// whole pages, a smaller one a slot of a larger class. Each mapping and group
// has a record of five words, 40 bytes in a 64-bit process, 24 in a 32-bit one,
// in areas of 4 KiB after a 24- or 16-byte header.
const std::uint16_t meretek[48] = {  // in 16-byte units
    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   12,   15,
    18,   20,   25,   31,   36,   42,   50,   63,   72,   84,   102,  127,
    146,  170,  204,  255,  292,  340,  409,  511,  584,  682,  818,  1023,
    1169, 1364, 1637, 2047, 2340, 2730, 3276, 4095, 4680, 5460, 6552, 8191};
const std::uint8_t kisek[9] = {30, 31, 20, 31, 25, 21, 18, 31, 28};
const std::uint8_t kozepesek[4] = {28, 24, 20, 32};
const std::uintmax_t rekord = 4 * sizeof(void*) + 8;
const std::uintmax_t rekordok =
    (4096 - (12 + 2 * sizeof(void*) - 1) / sizeof(void*) * sizeof(void*)) /
    rekord;  // in an area

// The kernel's page, from which every mapping is made.
std::uintmax_t lap() {
  long p = sysconf(_SC_PAGE_SIZE);
  return p > 0 ? std::uintmax_t(p) : 4096;
}

// The least class whose slot holds b bytes behind its header.
int osztaly(std::uintmax_t b) {
  int c = 0;
  while (16u * meretek[c] < b + 4) {
    c++;
  }
  return c;
}

// What k slots of class c take with their groups; r counts the records.
std::uintmax_t szeletek(int c, std::uintmax_t k, std::uintmax_t& r) {
  std::uintmax_t s = 16u * meretek[c];
  std::uintmax_t d = c < 9 ? kisek[c] : kozepesek[c & 3];
  while (c >= 9 && s * d >= 65536 * 16) {
    d /= 2;  // a group's slots must be reached in 16-bit steps
  }
  std::uintmax_t g = k / d + (k % d != 0);
  r = osszeg(r, g);
  std::uintmax_t p = lap();
  if (s * d + 16 > p / 2) {
    return szorzat(g, (s * d + 16 + p - 1) / p * p);
  }
  return szeletek(osztaly(16 + d * s - 4), g, r);
}

std::uintmax_t sorok(std::uintmax_t n, std::uintmax_t b) {
  std::uintmax_t r = n;  // the records: each mapping's, else each group's
  std::uintmax_t p = lap();
  std::uintmax_t x;
  if (b >= 131052) {
    x = szorzat(n, (b + 20 + p - 1) / p * p);
  } else {
    r = 0;
    x = szeletek(osztaly(b), n, r);
  }
  return osszeg(x, szorzat(r / rekordok + (r % rekordok != 0), 4096));
}
void halom() {}
#else
// Any other heap is not known: it is assumed to be glibc's on a 64-bit
// processor, a size_t header in 16-byte steps, 32 bytes at least.
std::uintmax_t sorok(std::uintmax_t n, std::uintmax_t b) {
  return fejes(n, b, sizeof(std::size_t), 16, 32);
}
void halom() {}
#endif

std::uintmax_t memoria() {
  long p = sysconf(_SC_PHYS_PAGES);
  long s = sysconf(_SC_PAGE_SIZE);
  return p > 0 && s > 0 ? std::uintmax_t(p) * std::uintmax_t(s) : 0;
}
#endif

#ifdef __linux__
#include <cstring>

// The files are read through stdio, into buffers of fixed size: operator new
// may be what has run out. One that is missing or does not parse gives
// nothing.

// A limit's word as a whole number: "max", and cgroup v1's values from
// 9223372036854771712 up, the most that its page counter holds, mean none.
std::uintmax_t szam(const char* s) {
  std::uintmax_t x = 0;
  bool l = *s >= '0' && *s <= '9';
  while (l && *s != '\0' && *s != '\n') {
    l = *s >= '0' && *s <= '9' && x <= (nincs - 9) / 10;
    x = x * 10 + std::uintmax_t(*s - '0');
    s++;
  }
  return l && x < 9223372036854771712u ? x : nincs;
}

// The number after the word k on a line of file f, or on its first line
// where k is empty.
std::uintmax_t ertek(const char* f, const char* k = "") {
  std::FILE* p = std::fopen(f, "r");
  if (p == nullptr) {
    return nincs;
  }
  std::uintmax_t x = nincs;
  std::size_t h = std::strlen(k);
  char s[256];
  bool l = false;
  while (!l && std::fgets(s, sizeof s, p) != nullptr) {
    l = h == 0 || (std::strncmp(s, k, h) == 0 && s[h] == ' ');
    if (l) {
      x = szam(s + (h == 0 ? 0 : h + 1));
    }
  }
  std::fclose(p);
  return x;
}

// Whether w is an item of the list s, whose items end at c or a line end.
bool eleme(const char* s, const char* w, char c) {
  std::size_t h = std::strlen(w);
  bool l = false;
  while (!l && s != nullptr) {
    l = std::strncmp(s, w, h) == 0 &&
        (s[h] == c || s[h] == '\0' || s[h] == '\n');
    s = std::strchr(s, c);
    s = s != nullptr ? s + 1 : nullptr;
  }
  return l;
}

// What cgroup d leaves: its limit less its usage, of which its inactive file
// pages can be reclaimed. In v2 the kernel kills past memory.max and
// throttles past memory.high, where rows cannot be reclaimed without swap,
// so a run beyond either would not end; v1's memory.stat holds the least
// limit above d, a parent's that a container hides among them.
std::uintmax_t csoport(const char* d, bool v2) {
  char f[4352];
  auto ut = [&](const char* n) {
    std::snprintf(f, sizeof f, "%s/%s", d, n);
    return f;
  };
  std::uintmax_t g =
      v2 ? kisebb(ertek(ut("memory.max")), ertek(ut("memory.high")))
         : kisebb(ertek(ut("memory.limit_in_bytes")),
                  ertek(ut("memory.stat"), "hierarchical_memory_limit"));
  if (g == nincs) {
    return nincs;
  }
  std::uintmax_t u = ertek(ut(v2 ? "memory.current" : "memory.usage_in_bytes"));
  std::uintmax_t i =
      ertek(ut("memory.stat"), v2 ? "inactive_file" : "total_inactive_file");
  u = u == nincs ? 0 : u;
  i = i == nincs ? 0 : i;
  std::uintmax_t h = u > i ? u - i : 0;
  return g > h ? g - h : 0;
}

// The process's cgroup in the hierarchy that holds the memory controller, as
// /proc/self/cgroup names it, found under that hierarchy's mount in
// /proc/self/mountinfo less the mount's own root; then each cgroup above it
// up to the mount.
std::uintmax_t keret() {
  char e[4096] = "", k[4096] = "";  // its path in v1's memory hierarchy, v2's
  char* s = nullptr;
  std::size_t z = 0;
  std::FILE* p = std::fopen("/proc/self/cgroup", "r");
  while (p != nullptr && getline(&s, &z, p) > 0) {
    s[std::strcspn(s, "\n")] = '\0';
    char* a = std::strchr(s, ':');
    char* b = a != nullptr ? std::strchr(a + 1, ':') : nullptr;
    if (b != nullptr) {
      *b = '\0';
      if (eleme(a + 1, "memory", ',')) {
        std::snprintf(e, sizeof e, "%s", b + 1);
      } else if (a == s + 1 && s[0] == '0' && a[1] == '\0') {
        std::snprintf(k, sizeof k, "%s", b + 1);
      }
    }
  }
  if (p != nullptr) {
    std::fclose(p);
  }
  std::uintmax_t g = nincs;
  p = std::fopen("/proc/self/mountinfo", "r");
  bool l = false;
  while (!l && p != nullptr && getline(&s, &z, p) > 0) {
    char r[4096], m[4096], t[64], o[4096], d[8192];
    const char* x = std::strstr(s, " - ");
    if (x == nullptr ||
        std::sscanf(s, "%*s %*s %*s %4095s %4095s", r, m) != 2 ||
        std::sscanf(x + 3, "%63s %*s %4095s", t, o) != 2) {
      continue;
    }
    bool v2 = std::strcmp(t, "cgroup2") == 0;
    const char* u = "";
    if (std::strcmp(t, "cgroup") == 0 && eleme(o, "memory", ',')) {
      u = e;
    } else if (v2) {
      std::snprintf(d, sizeof d, "%s/cgroup.controllers", m);
      std::FILE* c = std::fopen(d, "r");
      if (c != nullptr && std::fgets(o, sizeof o, c) != nullptr &&
          eleme(o, "memory", ' ')) {
        u = k;
      }
      if (c != nullptr) {
        std::fclose(c);
      }
    }
    std::size_t h = std::strcmp(r, "/") == 0 ? 0 : std::strlen(r);
    l = u[0] == '/' && std::strncmp(u, r, h) == 0 &&
        (u[h] == '/' || u[h] == '\0');
    if (l) {
      std::snprintf(d, sizeof d, "%s%s", m,
                    std::strcmp(u + h, "/") == 0 ? "" : u + h);
      std::size_t n = std::strlen(m);
      bool f = true;
      while (f) {
        g = kisebb(g, csoport(d, v2));
        char* c = std::strrchr(d, '/');
        f = c != nullptr && std::size_t(c - d) >= n;
        if (f) {
          *c = '\0';
        }
      }
    }
  }
  if (p != nullptr) {
    std::fclose(p);
  }
  std::free(s);
  return g;
}
#else
// A Windows job's memory limit fails the allocation that passes it, which
// the program reports; macOS has no such limit.
std::uintmax_t keret() { return nincs; }
#endif
// ---- end of platform section ----

#include "fvk.h"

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

// Ends the run with status 1 and the line "hiba: " c s on standard error. The
// line is gathered in a buffer of its own and given out by one flush, so that
// no other writer cuts into it; nothing here needs the heap, which may be what
// ran out.
[[noreturn]] void hiba(const char* s, char c = '\0') {
  static char b[128];
  setvbuf(stderr, b, _IOFBF, sizeof b);
  fputs("hiba: ", stderr);
  if (c != '\0') {
    fputc(c, stderr);
  }
  fputs(s, stderr);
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

// Reads one dimension, named c in the messages.
int beolvas(char c) {
  int x = 0;
  cin >> x;
  // A failed read leaves 0, or the nearest end of the int range on overflow.
  if (cin.fail() && x == INT_MAX) {
    hiba(" tul nagy", c);
  }
  if (x < 0) {
    hiba(" nem lehet negativ", c);
  }
  if (cin.fail()) {
    hiba(" nem egesz szam", c);
  }
  return x;
}

// The heap that the matrix takes: the row table's vectors, and the blocks of
// the rows' cells, where an empty row asks for none.
uintmax_t igeny(int n, int m) {
  uintmax_t v = uintmax_t(n) * sizeof(vector<int>);
  return m == 0 ? v
                : osszeg(v, sorok(uintmax_t(n), uintmax_t(m) * sizeof(int)));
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
  uintmax_t h = igeny(n, m);
  uintmax_t f = memoria();  // 0: unknown, left to the allocator
  if (f != 0 && h > f) {
    return false;
  }
  uintmax_t k = keret();
  if (k == nincs) {
    return true;
  }
  // Within a cgroup the run's page tables count too: a 512th of what it
  // maps.
  uintmax_t s = sajat + kisebb(uintmax_t(n) * (2 * uintmax_t(m) + 1), piszkos);
  return h <= (k > s ? k - s : 0) / 513 * 512;
}

// Writes k bytes of b, text that needs no formatting, to standard output at
// once; output lost on a full device must stop the run there.
void kiir(const char* b, size_t k) {
  if (cout.rdbuf()->sputn(b, streamsize(k)) != streamsize(k)) {
    hiba("a kimenet nem irhato");
  }
}

void adatok() {
  // Standard output keeps no buffer: each piece goes out in the one write that
  // kiir makes of it, and a write that fails leaves nothing behind to be sent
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
  if (!elfer(n, m)) {
    hiba("a matrix nem fer el a memoriaban");
  }
  halom();  // every row a block of the heap, as the check counts it
  tartalek = malloc(1 << 16);
  set_new_handler(elfogyott);
  try {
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
  // A row's text is gathered in b and written at once: formatting each cell
  // through the stream would cost more than drawing it.
  static char b[1 << 16];
  for (int i = 0; i < n; i++) {
    int* r = t[i].data();  // a local: stores to b could reach t's own pointers
    size_t k = 0;
    for (int j = 0; j < m; j++) {
      r[j] = rand() % 10;
      b[k++] = static_cast<char>('0' + r[j]);
      b[k++] = ' ';
      if (k == sizeof b) {
        kiir(b, k);
        k = 0;
      }
    }
    b[k++] = '\n';
    kiir(b, k);  // out now: standard output keeps no buffer to flush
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
