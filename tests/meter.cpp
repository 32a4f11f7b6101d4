// Preloaded into the program under test beside the fake time(): meters its
// heap and its draws, and writes them at exit to the file that METER_FILE
// names, one "name value" line each:
//   peak     the most heap bytes held at once through operator new
//   largest  the largest single request to operator new, granted or not
//   draws    the calls to rand()
// METER_CAP, in bytes, makes operator new fail past that much held. Once it
// has failed, memory counts as spent: new succeeds again only while the
// program holds under 1 MiB, as it does once it has given its matrix back.
#include <dlfcn.h>
#ifdef __APPLE__
#include <malloc/malloc.h>
#define malloc_usable_size malloc_size
#else
#include <malloc.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

size_t held, peak, largest;
unsigned long long draws;
bool spent;

size_t cap() {
  static size_t c = [] {
    const char* s = getenv("METER_CAP");
    return s ? static_cast<size_t>(strtoull(s, nullptr, 10)) : SIZE_MAX;
  }();
  return c;
}

void* take(size_t n) {
  if (n > largest) largest = n;
  void* p = malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  size_t u = malloc_usable_size(p);
  size_t limit = spent ? size_t(1) << 20 : cap();
  if (u > limit || held > limit - u) {
    free(p);
    spent = true;
    throw std::bad_alloc();
  }
  held += u;
  if (held > peak) peak = held;
  return p;
}

void give(void* p) {
  if (!p) return;
  held -= malloc_usable_size(p);
  free(p);
}

struct Report {
  ~Report() {
    const char* f = getenv("METER_FILE");
    if (FILE* h = f ? fopen(f, "w") : nullptr) {
      fprintf(h, "peak %zu\nlargest %zu\ndraws %llu\n", peak, largest, draws);
      fclose(h);
    }
  }
} report;

}  // namespace

void* operator new(size_t n) { return take(n); }
void* operator new[](size_t n) { return take(n); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, size_t) noexcept { give(p); }
void operator delete[](void* p, size_t) noexcept { give(p); }

extern "C" int rand() {
  static auto next = reinterpret_cast<int (*)()>(dlsym(RTLD_NEXT, "rand"));
  draws++;
  return next();
}
