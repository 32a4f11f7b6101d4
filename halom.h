#ifndef HALOM_H
#define HALOM_H

#include <cstdint>

// The bytes of heap that n blocks of b bytes each take as this C library's
// heap lays them out, headers, rounding and bookkeeping included; tele (see
// telit.h) when past 2^64.
std::uintmax_t foglal(std::uintmax_t n, std::uintmax_t b);

// Sets the heap up so that every block, long ones too, is laid out as foglal
// counts it; called once, before the rows are allocated.
void halom();

#endif
