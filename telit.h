#ifndef TELIT_H
#define TELIT_H

#include <cstdint>

// Byte counts that stop at tele, the top of uintmax_t, instead of wrapping:
// a count past 2^64 bytes comes to tele, more than any machine holds.
const std::uintmax_t tele = UINTMAX_MAX;

std::uintmax_t osszeg(std::uintmax_t a, std::uintmax_t b);   // a + b
std::uintmax_t szorzat(std::uintmax_t a, std::uintmax_t b);  // a * b

#endif
