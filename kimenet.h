#ifndef KIMENET_H
#define KIMENET_H

#include <cstddef>

// Hands hossz bytes of szoveg to standard output now, nothing kept back:
// true once all of them are out, false at the first write that fails or
// takes none, the bytes before it being out and none after.
bool kiad(const char* szoveg, std::size_t hossz);

#endif
