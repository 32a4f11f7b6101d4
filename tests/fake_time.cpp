// Preloaded into the program under test: answers time() with the number of
// seconds held in the file that FAKE_TIME_FILE names, read afresh at each call
// so that a test can move the clock while the program waits for input. It
// reads without the heap, which a test may have left nothing of.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace {

time_t fakeTime(time_t* p) {
  long long s = -1;
  char b[32] = {};
  const char* f = getenv("FAKE_TIME_FILE");
  int fd = f ? open(f, O_RDONLY | O_CLOEXEC) : -1;
  if (fd >= 0) {
    if (read(fd, b, sizeof b - 1) > 0) {
      char* end = nullptr;
      s = strtoll(b, &end, 10);
      if (end == b) s = -1;
    }
    close(fd);
  }
  if (s < 0)
    abort();  // a test that forgot its clock must not pass on the real one
  if (p) *p = static_cast<time_t>(s);
  return static_cast<time_t>(s);
}

}  // namespace

// ---- Platform: how it stands in for the C library's time() ----
#ifdef __APPLE__
// dyld binds the program's time() to the C library's own, so the stand-in
// replaces it through dyld's interposing section: pairs of the replacement
// and the function that it replaces. Built for macOS in CI, not run here.
namespace {
struct Interpose {
  const void* replacement;
  const void* replacee;
};
__attribute__((used, section("__DATA,__interpose")))
Interpose kTime = {reinterpret_cast<const void*>(&fakeTime),
                   reinterpret_cast<const void*>(&time)};
}  // namespace
#else
// The dynamic linker takes the first time() that it finds, this one.
extern "C" time_t time(time_t* p) { return fakeTime(p); }
#endif
// ---- end of platform section ----
