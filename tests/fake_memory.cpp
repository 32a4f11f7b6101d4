// Preloaded into a cross-built program under qemu-user: answers
// sysconf(_SC_PHYS_PAGES) so that the machine seems to hold FAKE_MEMORY bytes,
// in pages of the real size. Every other query goes to the C library.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

extern "C" long sysconf(int name) {
  static auto next =
      reinterpret_cast<long (*)(int)>(dlsym(RTLD_NEXT, "sysconf"));
  const char* bytes = getenv("FAKE_MEMORY");
  if (name != _SC_PHYS_PAGES || !bytes) return next(name);
  return static_cast<long>(
      strtoull(bytes, nullptr, 10) /
      static_cast<unsigned long long>(next(_SC_PAGE_SIZE)));
}
