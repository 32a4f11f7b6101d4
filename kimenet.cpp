#include "kimenet.h"

// On POSIX systems straight to descriptor 1, each piece in as few write(2)
// calls as short writes allow, with no stream's buffer or lock between; on
// Windows through the stream, whose text mode gives each line end as CR LF,
// as a Windows console program's are.
#ifdef _WIN32
#include <iostream>

bool kiad(const char* szoveg, std::size_t hossz) {
  std::streamsize k = static_cast<std::streamsize>(hossz);
  return std::cout.rdbuf()->sputn(szoveg, k) == k;
}
#else
#include <unistd.h>

#include <cerrno>

bool kiad(const char* szoveg, std::size_t hossz) {
  bool l = true;
  while (l && hossz > 0) {
    ssize_t k = write(1, szoveg, hossz);
    l = k > 0 || (k < 0 && errno == EINTR);  // a signal came before a byte
    if (k > 0) {
      szoveg += k;
      hossz -= static_cast<std::size_t>(k);
    }
  }
  return l;
}
#endif
