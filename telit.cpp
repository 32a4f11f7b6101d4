/*
 * Detects overflow before adding or multiplying.
 */
#include "telit.h"

std::uintmax_t osszeg(std::uintmax_t a, std::uintmax_t b) {
  return a > tele - b ? tele : a + b;
}

std::uintmax_t szorzat(std::uintmax_t a, std::uintmax_t b) {
  // b is tested first, since dividing by 0 is undefined.
  return b != 0 && a > tele / b ? tele : a * b;
}
