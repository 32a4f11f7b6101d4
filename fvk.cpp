#include "fvk.h"

#include <cmath>

bool Prime(int p) {
  // The flag is tested first, so no square root is taken of p <= 1.
  bool l = p > 1;
  int i = 2;
  while (l && i <= sqrt(p)) {
    l = p % i != 0;
    i++;
  }
  return l;
}
