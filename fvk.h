#ifndef FVK_H
#define FVK_H

#include <cmath>

using namespace std;

// True when p is a prime number; any int may be passed.
bool Prime(int p);

#endif
