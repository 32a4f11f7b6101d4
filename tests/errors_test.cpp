// Input that is not a dimension and output that cannot be written: one line on
// standard error and status 1.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "child.h"
#include "expected.h"

namespace {

struct Bad {
  std::string input, out, err;
};

// The error line is written at once, so that no other writer can cut into it.
void expectRefused(const Bad& b, const Launch& how = trapped(),
                   long long seconds = 5) {
  Outcome o = run(b.input, seconds, how);
  if (o.hung) return;
  EXPECT_EQ(o.out, b.out) << "input: " << b.input;
  EXPECT_EQ(o.err, line("hiba: " + b.err)) << "input: " << b.input;
  EXPECT_EQ(o.status, 1) << "input: " << b.input;
  if constexpr (kWriteTrap) {
    EXPECT_EQ(o.meter.err, 1) << "input: " << b.input;
  }
}

const std::string kN = "kerem n-t: ";
const std::string kUnwritable = "a kimenet nem irhato";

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

// A write fails once, as a pipe or device can fail it and then take the same
// bytes again: standard output holds the run's output up to where that write
// failed and nothing after it, not even what failed sent a second time.
TEST(Errors, StopsForGoodAtAFailedWrite) {
  if constexpr (!kWriteTrap) GTEST_SKIP() << "no write trap on this platform";
  struct Case {
    int n, m;
    WriteFault fault;
    size_t cut;
  };
  // Writes: each prompt, then a row, or each 64 KiB piece of a long row.
  const size_t piece = 65536;
  for (const Case& c : {
           Case{2, 3, {1, 0, EAGAIN}, 0},
           Case{2, 3, {2, 5, ENOSPC}, 16},
           Case{2, 3, {3, 0, EAGAIN}, 22},
           Case{2, 3, {3, 4, ENOSPC}, 26},
           Case{2, 3, {4, 0, EIO}, 29},
           Case{2, 3, {3, 0, 0}, 22},  // a write that takes no byte
           Case{1, 100000, {4, 1000, ENOSPC}, 22 + piece + 1000},
           Case{1, 100000, {6, 0, EAGAIN}, 22 + 3 * piece},
       }) {
    std::string want = output(draw(c.n, c.m, 5)).substr(0, c.cut);
    expectRefused({std::to_string(c.n) + " " + std::to_string(c.m) + "\n", want,
                   kUnwritable},
                  trapped(c.fault));
  }
}

// A prompt that cannot be written ends the run there: it does not wait for a
// number that no one was asked for. Input stays open, so a run that reads on
// waits, and is ended as such.
TEST(Errors, StopsAtAPromptThatCannotBeWritten) {
  if constexpr (!kWriteTrap) GTEST_SKIP() << "no write trap on this platform";
  struct Case {
    std::string sent;
    long long write;
    std::string out;
  };
  for (const Case& c : {Case{"", 1, ""}, Case{"2\n", 2, kN}}) {
    Clock clock(5);
    Child p(clock, trapped({c.write, 0, EIO}));
    p.send(c.sent);
    Outcome o = p.finish(false);
    if (o.hung) continue;  // each later case fails at once, naming it
    EXPECT_EQ(o.out, c.out) << "prompt " << c.write;
    EXPECT_EQ(o.err, line("hiba: " + kUnwritable)) << "prompt " << c.write;
    EXPECT_EQ(o.status, 1) << "prompt " << c.write;
  }
}

TEST(Errors, ReportsAVerdictThatCannotBeWritten) {
  if constexpr (!kWriteTrap) GTEST_SKIP() << "no write trap on this platform";
  for (bool yes : {true, false}) {
    unsigned seed = seedWhere(2, 3, [yes](const Matrix& a) {
      return (allPrime(a[0]) || allPrime(a[1])) == yes;
    });
    std::string full = output(draw(2, 3, seed));
    size_t verdict = yes ? 5 : 4;
    for (size_t after : {0, 2})
      expectRefused(
          {"2 3\n", full.substr(0, full.size() - verdict + after), kUnwritable},
          trapped({5, after, EIO}), seed);
  }
}

TEST(Errors, ReportsOutputThatCannotBeWritten) {
  if constexpr (!kDevFull) GTEST_SKIP() << "no /dev/full on this platform";
  for (const char* input : {"2 3\n", "", "0 0\n"}) {
    Outcome o = run(input, 5, {"/dev/full"});
    if (o.hung) continue;  // each later case fails at once, naming it
    EXPECT_EQ(o.err, line("hiba: " + kUnwritable)) << input;
    EXPECT_EQ(o.status, 1) << input;
  }
}

// A long row that fills the device stops at the piece that did not fit,
// instead of drawing the rest of the row first.
TEST(Errors, StopsAtTheFirstWriteThatFails) {
  if constexpr (!kLimits) GTEST_SKIP() << "no file-size limit on this platform";
  TempFile out;
  const unsigned long long limit = 100000;
  Outcome o = run("1 1000000\n", 5, {out.path(), 0, limit});
  if (o.hung) return;
  EXPECT_EQ(o.err, line("hiba: " + kUnwritable));
  EXPECT_EQ(o.status, 1);
  EXPECT_GE(o.meter.draws, 0) << "no report from the meter";
  EXPECT_LT(o.meter.draws, 100000);
  std::string written = out.read();
  EXPECT_EQ(written.size(), limit);
  EXPECT_TRUE(output(draw(1, 1000000, 5)).compare(0, limit, written) == 0);
}

// Each row goes out before the next is drawn: a file-size limit in row 10 of a
// tall matrix ends the run there, with exactly the bytes that fit.
TEST(Errors, WritesEachRowBeforeTheNext) {
  if constexpr (!kLimits) GTEST_SKIP() << "no file-size limit on this platform";
  TempFile out;
  const size_t limit = kPrompts.size() + 10 * 7 + 3;
  Outcome o = run("100000 3\n", 5, {out.path(), 0, limit});
  if (o.hung) return;
  EXPECT_EQ(o.err, line("hiba: " + kUnwritable));
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.meter.draws, 11 * 3);
  EXPECT_EQ(out.read(), output(draw(100000, 3, 5)).substr(0, limit));
}

// A reader that has gone: on POSIX systems the run ends by SIGPIPE, as any
// filter's does; on Windows the write fails, and the run ends with the error
// and nothing after it.
TEST(Errors, EndsWhenTheReaderHasGone) {
  Launch how;
  how.noReader = true;
  Outcome o = run("2 3\n", 5, how);
  if (o.hung) return;
  if constexpr (kPipeSignal != 0) {
    EXPECT_EQ(o.signal, kPipeSignal);
    EXPECT_EQ(o.err, "");
  } else {
    EXPECT_EQ(o.err, line("hiba: " + kUnwritable));
    EXPECT_EQ(o.status, 1);
  }
}
