#include "halom.h"

#include <algorithm>
#include <cstddef>

#include "telit.h"

// Which heap lays the rows out is the C library's choice: glibc's, musl's,
// macOS's libmalloc, or the Windows heap. Each model is taken from its
// source or documentation.

#if defined(_WIN32) || defined(__GLIBC__)
// n blocks of b bytes on a heap that puts a header of h bytes before each,
// rounds the two up to its step s, and gives no block less than k.
static std::uintmax_t fejes(std::uintmax_t n, std::uintmax_t b,
                            std::uintmax_t h, std::uintmax_t s,
                            std::uintmax_t k) {
  std::uintmax_t x = (b + h + s - 1) / s * s;
  return szorzat(n, x < k ? k : x);
}
#endif

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The Windows heap aligns its blocks to MEMORY_ALLOCATION_ALIGNMENT, as
// HeapAlloc documents: 8 bytes in a 32-bit process, 16 in a 64-bit one. Its
// header is documented nowhere; it is taken to be two pointers, one step, so
// that the least block is two steps. Modelled, not measured: Wine's heap is
// another.
const std::uintmax_t fejlec = 2 * sizeof(void*);
const std::uintmax_t lepes = MEMORY_ALLOCATION_ALIGNMENT;

std::uintmax_t foglal(std::uintmax_t n, std::uintmax_t b) {
  return fejes(n, b, fejlec, lepes, 2 * lepes);
}

void halom() {}

#elif defined(__GLIBC__)
#include <malloc.h>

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

std::uintmax_t foglal(std::uintmax_t n, std::uintmax_t b) {
  return fejes(n, b, fejlec, lepes, legkisebb);
}

// From its mmap threshold up, 128 KiB unless a tunable says otherwise, glibc
// gives a block a mapping of its own, rounded up to the kernel's page, which
// may be 4, 16 or 64 KiB; up to its cap of mappings, past which blocks come
// from the heap again. With no mappings allowed every row is a chunk of the
// heap, as foglal counts it, whatever the page size and the tunables say.
void halom() { mallopt(M_MMAP_MAX, 0); }

#elif defined(__APPLE__)
#include <malloc/malloc.h>

// libmalloc-792.41.1's magazines: malloc_good_size() tells the size that a
// request is given, in 16-byte quanta up to 1,008 bytes (the nano and tiny
// zones), in 512-byte quanta up to 32 KiB (small; up to 127 KiB in older
// releases), then in 32 KiB quanta (medium, on machines of 32 GiB or more) or
// whole pages. A tiny region of 1 MiB holds 64,520 quanta (64,504 on arm64)
// and a small one of 8 MiB 16,319 (thresholds.h), the rest being their
// headers and bitmaps: a 63rd (a 62nd) and a 251st more, which covers nano's
// too.
static std::uintmax_t magazinok(std::uintmax_t n, std::uintmax_t b) {
  std::uintmax_t g = malloc_good_size(b);
  std::uintmax_t x = szorzat(n, g);
  if (g <= 1008) {
#if defined(__aarch64__)
    return osszeg(x, x / 62 + 1);
#else
    return osszeg(x, x / 63 + 1);
#endif
  }
  return g <= 127 * 1024 ? osszeg(x, x / 251 + 1) : x;
}

#if defined(__aarch64__)
// On arm64 the xzone allocator runs instead, by default, unless nano is
// engaged (malloc.c), and which of the two runs rests on the system's feature
// flags, which the source does not hold: so the worse of the two is counted.
// xzone gives a request a block of its bin (_xzm_bin): 16-byte steps up to
// 128 bytes, then four bins a doubling. A chunk holds whole blocks only, of
// 16 KiB up to blocks of 4 KiB, of 64 or 128 KiB up to 32 KiB (the worse,
// 64, is counted); a larger block is whole slices of 16 KiB. Each slice has
// a record of 48 bytes beside it.
static std::uintmax_t xzonak(std::uintmax_t n, std::uintmax_t b) {
  const std::uintmax_t szelet = 16384;
  std::uintmax_t x;
  if (b > 32768) {
    x = szorzat(n, (b + szelet - 1) / szelet * szelet);
  } else {
    std::uintmax_t blokk = (b + 15) / 16 * 16;
    if (b > 128) {
      int h = 0;  // the highest bit of b - 1
      while ((b - 1) >> (h + 1) != 0) {
        h++;
      }
      std::uintmax_t negyed = std::uintmax_t(1) << (h - 2);
      blokk =
          (std::uintmax_t(1) << h) + (((b - 1) >> (h - 2) & 3) + 1) * negyed;
    }
    std::uintmax_t darab = blokk <= 4096 ? 16384 : 65536;  // a chunk's bytes
    std::uintmax_t fer = darab / blokk;                    // its blocks
    x = szorzat(n / fer + (n % fer != 0), darab);
  }
  return osszeg(x, szorzat(x / szelet + 1, 48));
}
#endif

// Modelled from the source, not run here.
std::uintmax_t foglal(std::uintmax_t n, std::uintmax_t b) {
#if defined(__aarch64__)
  return std::max(magazinok(n, b), xzonak(n, b));
#else
  return magazinok(n, b);
#endif
}

void halom() {}

#else
#include <unistd.h>

// Linux without glibc: musl, which names itself by no macro. Its mallocng
// (src/malloc/mallocng, musl 1.2.4) gives a request of b bytes from 131,052
// up a mapping of its own, b + 20 bytes in whole pages; any less a slot of
// the least size class that holds it behind a 4-byte header. A class's slots
// come in groups behind a 16-byte header: a group of more than half a page is
// a mapping of whole pages, a smaller one is itself a slot of a larger class.
// Each mapping and group has a record of five words, 40 bytes in a 64-bit
// process, 24 in a 32-bit one, in areas of 4 KiB after a 24- or 16-byte
// header.

// The classes' slot sizes, in 16-byte units (size_classes[]).
const std::uint16_t meretek[48] = {
    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   12,   15,
    18,   20,   25,   31,   36,   42,   50,   63,   72,   84,   102,  127,
    146,  170,  204,  255,  292,  340,  409,  511,  584,  682,  818,  1023,
    1169, 1364, 1637, 2047, 2340, 2730, 3276, 4095, 4680, 5460, 6552, 8191};
// The slots of a group once its class is in use, past its first few groups,
// which are smaller and differ by a few pages: for the nine small classes
// each its own (small_cnt_tab's first column), for the others by the class's
// number modulo 4 (med_cnt_tab).
const std::uint8_t kisek[9] = {30, 31, 20, 31, 25, 21, 18, 31, 28};
const std::uint8_t kozepesek[4] = {28, 24, 20, 32};
const std::uintmax_t rekord = 4 * sizeof(void*) + 8;
const std::uintmax_t rekordok =
    (4096 - (12 + 2 * sizeof(void*) - 1) / sizeof(void*) * sizeof(void*)) /
    rekord;  // in an area

// The kernel's page, from which every mapping is made.
static std::uintmax_t lap() {
  long p = sysconf(_SC_PAGE_SIZE);
  return p > 0 ? std::uintmax_t(p) : 4096;
}

// The least class whose slot holds b bytes behind its header.
static int osztaly(std::uintmax_t b) {
  int c = 0;
  while (16u * meretek[c] < b + 4) {
    c++;
  }
  return c;
}

// What k slots of class c take with their groups; csoportok counts the
// groups' records.
static std::uintmax_t szeletek(int c, std::uintmax_t k,
                               std::uintmax_t& csoportok) {
  std::uintmax_t s = 16u * meretek[c];
  std::uintmax_t d = c < 9 ? kisek[c] : kozepesek[c & 3];
  while (c >= 9 && s * d >= 65536 * 16) {
    d /= 2;  // a group's slots must be reached in 16-bit steps
  }
  std::uintmax_t g = k / d + (k % d != 0);
  csoportok = osszeg(csoportok, g);
  std::uintmax_t p = lap();
  if (s * d + 16 > p / 2) {
    return szorzat(g, (s * d + 16 + p - 1) / p * p);
  }
  // A smaller group is itself a slot, asked for as alloc_group asks: its
  // 16-byte header and its slots, less the 4-byte header that osztaly adds.
  return szeletek(osztaly(16 + d * s - 4), g, csoportok);
}

std::uintmax_t foglal(std::uintmax_t n, std::uintmax_t b) {
  std::uintmax_t p = lap();
  std::uintmax_t x;
  std::uintmax_t r;  // the records: each mapping's, else each group's
  if (b >= 131052) {
    x = szorzat(n, (b + 20 + p - 1) / p * p);
    r = n;
  } else {
    r = 0;
    x = szeletek(osztaly(b), n, r);
  }
  return osszeg(x, szorzat(r / rekordok + (r % rekordok != 0), 4096));
}

void halom() {}
#endif
