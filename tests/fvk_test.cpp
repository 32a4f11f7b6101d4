#include "fvk.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

// -5 and -17 read as unsigned are the primes 4294967291 and 4294967279.
TEST(Prime, IsFalseBelowTwo) {
  for (int p : {INT_MIN, INT_MIN + 1, -1000, -17, -7, -5, -4, -2, -1, 0, 1})
    EXPECT_FALSE(Prime(p)) << p;
}

TEST(Prime, SortsTheDigits) {
  for (int p : {2, 3, 5, 7}) EXPECT_TRUE(Prime(p)) << p;
  for (int p : {0, 1, 4, 6, 8, 9}) EXPECT_FALSE(Prime(p)) << p;
}

// The divisor equal to the square root must be tried.
TEST(Prime, IsFalseForPerfectSquares) {
  for (int p : {4, 9, 25, 49, 121, 169, 2147395600, 46337 * 46337})
    EXPECT_FALSE(Prime(p)) << p;
}

TEST(Prime, IsExactAtTheTopOfTheRange) {
  for (int p : {INT_MAX, 2147483629}) EXPECT_TRUE(Prime(p)) << p;
  for (int p : {INT_MAX - 1, 2147483643, 2147483645, 46327 * 46337})
    EXPECT_FALSE(Prime(p)) << p;
}

TEST(Prime, AgreesWithASieve) {
  const int top = 1 << 17;
  std::vector<bool> composite(top, false);
  for (int i = 2; i * i < top; i++)
    if (!composite[i])
      for (int k = i * i; k < top; k += i) composite[k] = true;
  for (int p = 2; p < top; p++) ASSERT_EQ(Prime(p), !composite[p]) << p;
}
