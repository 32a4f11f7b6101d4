// Input that is not a dimension, matrices that do not fit, and output that
// cannot be written: one line on standard error and status 1.
#include <gtest/gtest.h>

#include <string>

#include "child.h"
#include "expected.h"

namespace {

struct Bad {
  std::string input, out, err;
};

void expectRefused(const Bad& b, const Launch& how = {}) {
  Outcome o = run(b.input, 5, how);
  EXPECT_EQ(o.out, b.out) << "input: " << b.input;
  EXPECT_EQ(o.err, "hiba: " + b.err + "\n") << "input: " << b.input;
  EXPECT_EQ(o.status, 1) << "input: " << b.input;
}

const std::string kN = "kerem n-t: ";
const std::string kMemory = "a matrix nem fer el a memoriaban";

}  // namespace

TEST(Errors, RejectsWhatIsNotADimension) {
  for (const Bad& b : {
           Bad{"", kN, "n nem egesz szam"},
           Bad{"  \n", kN, "n nem egesz szam"},
           Bad{"abc\n", kN, "n nem egesz szam"},
           Bad{"- 3\n", kN, "n nem egesz szam"},
           Bad{"+\n", kN, "n nem egesz szam"},
           Bad{"-1\n", kN, "n nem lehet negativ"},
           Bad{"-2147483648\n", kN, "n nem lehet negativ"},
           Bad{"-2147483649\n", kN, "n nem lehet negativ"},
           Bad{"2147483648\n", kN, "n tul nagy"},
           Bad{"99999999999999999999\n", kN, "n tul nagy"},
           Bad{"3\n", kPrompts, "m nem egesz szam"},
           Bad{"3x\n", kPrompts, "m nem egesz szam"},
           Bad{"+3 -7\n", kPrompts, "m nem lehet negativ"},
           Bad{"0 -2147483649\n", kPrompts, "m nem lehet negativ"},
           Bad{"0 4294967296\n", kPrompts, "m tul nagy"},
       })
    expectRefused(b);
}

#ifndef PRIMSOR_SANITIZE  // the sanitizers reserve address space of their own

constexpr rlim_t MiB = 1 << 20;

// Refused before t is sized: the run stays small even where the address
// space would let it grow.
TEST(Errors, RefusesAMatrixLargerThanTheMachine) {
  for (const char* input :
       {"2147483647 2147483647\n", "2147483647 0\n", "100000 100000\n"}) {
    Outcome o = run(input, 5, {"", 1024 * MiB});
    EXPECT_EQ(o.out, kPrompts) << input;
    EXPECT_EQ(o.err, "hiba: " + kMemory + "\n") << input;
    EXPECT_EQ(o.status, 1) << input;
    EXPECT_LT(o.maxRssKiB, 64 * 1024) << input;
  }
}

// Fits the machine but not the address space; many small rows leave no room
// to spare for the message itself.
TEST(Errors, ReportsAnAllocationThatFails) {
  for (const char* input : {"20000 20000\n", "8000000 1\n"})
    expectRefused({input, kPrompts, kMemory}, {"", 256 * MiB});
}

#endif

TEST(Errors, ReportsOutputThatCannotBeWritten) {
  for (const char* input : {"2 3\n", "", "0 0\n"}) {
    Outcome o = run(input, 5, {"/dev/full"});
    EXPECT_EQ(o.err, "hiba: a kimenet nem irhato\n") << input;
    EXPECT_EQ(o.status, 1) << input;
  }
}
