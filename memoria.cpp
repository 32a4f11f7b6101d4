#include "memoria.h"

// Standard C++ has no call for it: each system's own.
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

std::uintmax_t memoria() {
  MEMORYSTATUSEX s;
  s.dwLength = sizeof s;
  return GlobalMemoryStatusEx(&s) ? s.ullTotalPhys : 0;
}
#else
#include <unistd.h>

std::uintmax_t memoria() {
  long p = sysconf(_SC_PHYS_PAGES);
  long s = sysconf(_SC_PAGE_SIZE);
  return p > 0 && s > 0 ? std::uintmax_t(p) * std::uintmax_t(s) : 0;
}
#endif
