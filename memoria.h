#ifndef MEMORIA_H
#define MEMORIA_H

#include <cstdint>

// The machine's physical memory in bytes; 0 when it cannot be told.
std::uintmax_t memoria();

#endif
