// Input that is not a dimension and output that cannot be written: one line on
// standard error and status 1.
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

TEST(Errors, ReportsOutputThatCannotBeWritten) {
  for (const char* input : {"2 3\n", "", "0 0\n"}) {
    Outcome o = run(input, 5, {"/dev/full"});
    EXPECT_EQ(o.err, "hiba: a kimenet nem irhato\n") << input;
    EXPECT_EQ(o.status, 1) << input;
  }
}

// A long row that fills the device stops at the piece that did not fit,
// instead of drawing the rest of the row first.
TEST(Errors, StopsAtTheFirstWriteThatFails) {
  TempFile out;
  const rlim_t limit = 100000;
  Outcome o = run("1 1000000\n", 5, {out.path(), RLIM_INFINITY, limit});
  EXPECT_EQ(o.err, "hiba: a kimenet nem irhato\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_GE(o.meter.draws, 0) << "no report from the meter";
  EXPECT_LT(o.meter.draws, 100000);
  std::string written = out.read();
  EXPECT_EQ(written.size(), limit);
  EXPECT_TRUE(output(draw(1, 1000000, 5)).compare(0, limit, written) == 0);
}
