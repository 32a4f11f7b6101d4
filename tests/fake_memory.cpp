// Preloaded into the program under test: answers sysconf(_SC_PHYS_PAGES) so
// that the machine seems to hold FAKE_MEMORY bytes, in pages of the real size,
// or, with FAKE_MEMORY=fail, fails it as a system that cannot tell does. Every
// other query goes to the C library. On Linux, with FAKE_NO_CGROUP set, the
// process seems to be in no cgroup: /proc/self/cgroup opens empty, so that a
// faked machine is the only limit even in a container.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long realSysconf(int name);

long fakeSysconf(int name) {
  const char* bytes = getenv("FAKE_MEMORY");
  if (name != _SC_PHYS_PAGES || !bytes) return realSysconf(name);
  if (strcmp(bytes, "fail") == 0) {
    errno = EINVAL;
    return -1;
  }
  return static_cast<long>(
      strtoull(bytes, nullptr, 10) /
      static_cast<unsigned long long>(realSysconf(_SC_PAGE_SIZE)));
}

}  // namespace

// ---- Platform: how it stands in for the C library's sysconf() ----
#ifdef __APPLE__
// dyld binds the program's sysconf() to the C library's own, so the stand-in
// replaces it through dyld's interposing section, and calls from this library
// itself reach the real one. Built for macOS in CI, not run here.
namespace {
long realSysconf(int name) { return sysconf(name); }
struct Interpose {
  const void* replacement;
  const void* replacee;
};
__attribute__((used, section("__DATA,__interpose")))
Interpose kSysconf = {reinterpret_cast<const void*>(&fakeSysconf),
                      reinterpret_cast<const void*>(&sysconf)};
}  // namespace
#else
// The dynamic linker takes the first sysconf() that it finds, this one.
namespace {
long realSysconf(int name) {
  static auto next =
      reinterpret_cast<long (*)(int)>(dlsym(RTLD_NEXT, "sysconf"));
  return next(name);
}
}  // namespace

extern "C" long sysconf(int name) { return fakeSysconf(name); }

#ifdef __linux__
namespace {
const char* shown(const char* path) {
  return getenv("FAKE_NO_CGROUP") && strcmp(path, "/proc/self/cgroup") == 0
             ? "/dev/null"
             : path;
}
}  // namespace

extern "C" FILE* fopen(const char* path, const char* mode) {
  static auto next = reinterpret_cast<FILE* (*)(const char*, const char*)>(
      dlsym(RTLD_NEXT, "fopen"));
  return next(shown(path), mode);
}

// What libstdc++'s file streams open with.
extern "C" FILE* fopen64(const char* path, const char* mode) {
  static auto next = reinterpret_cast<FILE* (*)(const char*, const char*)>(
      dlsym(RTLD_NEXT, "fopen64"));
  return next(shown(path), mode);
}
#endif
#endif
// ---- end of platform section ----
