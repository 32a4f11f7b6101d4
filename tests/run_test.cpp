// The built program end to end, through its standard streams, byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "child.h"
#include "expected.h"

namespace {

void expectRun(const std::string& input, long long seconds,
               const std::string& out) {
  Outcome o = run(input, seconds);
  if (o.hung) return;
  EXPECT_EQ(o.out, out) << "input: " << input;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

std::string dims(int n, int m) {
  return std::to_string(n) + "\n" + std::to_string(m) + "\n";
}

// A run of n by m with the clock pinned at `seconds`, or on the machine's
// where it cannot be pinned: the matrix of the second that it used, and its
// verdict.
void expectWhole(int n, int m, long long seconds) {
  Outcome o = run(dims(n, m), seconds);
  if (o.hung) return;
  EXPECT_TRUE(sameBytes(o.out, printed(o, n, m))) << n << " x " << m;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

}  // namespace

TEST(Run, PrintsTheDrawnMatrixAndItsVerdict) {
  struct Case {
    int n, m;
    long long seconds;
  };
  for (Case c : {Case{2, 3, 1765843200}, Case{1, 1, 7}, Case{4, 7, 123456789},
                 Case{30, 12, 1000000000}, Case{3, 40, 4294967295}})
    expectWhole(c.n, c.m, c.seconds);
}

TEST(Run, AnswersIgenExactlyForAPrimeDigit) {
  if constexpr (!kPreload)
    GTEST_SKIP() << "the clock cannot be pinned without a preload";
  for (int d = 0; d <= 9; d++) {
    unsigned seed =
        seedWhere(1, 1, [d](const Matrix& a) { return a[0][0] == d; });
    std::string verdict = primeDigit(d) ? "igen" : "nem";
    expectRun("1 1\n", seed,
              kPrompts + line(std::to_string(d) + " ") + line(verdict));
  }
}

TEST(Run, FindsAnAllPrimeRowWhereverItIs) {
  if constexpr (!kPreload)
    GTEST_SKIP() << "the clock cannot be pinned without a preload";
  auto onlyRow = [](size_t k) {
    return [k](const Matrix& a) {
      for (size_t i = 0; i < a.size(); i++)
        if (allPrime(a[i]) != (i == k)) return false;
      return true;
    };
  };
  auto none = [](const Matrix& a) {
    for (const auto& row : a)
      if (allPrime(row)) return false;
    return true;
  };
  struct Case {
    std::function<bool(const Matrix&)> want;
    std::string verdict;
  };
  for (const Case& c :
       {Case{onlyRow(0), line("igen")}, Case{onlyRow(4), line("igen")},
        Case{none, line("nem")}}) {
    unsigned seed = seedWhere(5, 2, c.want);
    std::string out = output(draw(5, 2, seed));
    ASSERT_EQ(out.substr(out.size() - c.verdict.size()), c.verdict);
    expectRun(dims(5, 2), seed, out);
  }
}

TEST(Run, NoRowsMeansNem) {
  expectRun("0\n5\n", 42, kPrompts + line("nem"));
  expectRun("0 0\n", 42, kPrompts + line("nem"));
}

TEST(Run, EmptyRowsMeanIgen) {
  expectRun("3\n0\n", 42,
            kPrompts + line("") + line("") + line("") + line("igen"));
}

TEST(Run, AcceptsSignsAndBlanksAroundTheNumbers) {
  expectRun("  \n\t+2\n\n  -0x\n", 9,
            kPrompts + line("") + line("") + line("igen"));
}

// Each prompt is out before the program waits for its number.
TEST(Run, PromptsBeforeEachRead) {
  Clock clock(1000);
  Child c(clock);
  EXPECT_EQ(c.readUntil(": "), "kerem n-t: ");
  c.send("2\n");
  EXPECT_EQ(c.readUntil(": "), "kerem m-t: ");
  c.send("3\n");
  Outcome o = c.finish();
  if (o.hung) return;
  EXPECT_EQ(kPrompts + o.out, printed(o, 2, 3, kPrompts + o.out));
  EXPECT_EQ(o.status, 0);
}

// The clock is read once both numbers are in, and before t is sized: it moves
// between the two reads, and again as the program first asks for memory.
TEST(Run, SeedsOnceBothNumbersAreIn) {
  if constexpr (!kPreload)
    GTEST_SKIP() << "the clock cannot be moved without a preload";
  Clock clock(1000);
  Launch how;
  if constexpr (kMeteredNew) how.clockAtFirstNew = 3000;
  Child c(clock, how);
  EXPECT_EQ(c.readUntil(": "), "kerem n-t: ");
  c.send("2\n");
  EXPECT_EQ(c.readUntil(": "), "kerem m-t: ");
  clock.set(2000);
  c.send("3\n");
  Outcome o = c.finish();
  if (o.hung) return;
  EXPECT_EQ(kPrompts + o.out, output(draw(2, 3, 2000)));
  EXPECT_EQ(o.status, 0);
  if constexpr (kMeteredNew) {
    EXPECT_EQ(clock.read(), "3000")
        << "the clock did not move at the first new";
  }
}

// Input stays open: the run must finish on what it has.
TEST(Run, TakesBothNumbersFromOneLine) {
  Clock clock(77);
  Child c(clock);
  EXPECT_EQ(c.readUntil(": "), "kerem n-t: ");
  c.send("2 3\n");
  Outcome o = c.finish(false);
  if (o.hung) return;
  std::string whole = "kerem n-t: " + o.out;
  EXPECT_EQ(whole, printed(o, 2, 3, whole));
  EXPECT_EQ(o.status, 0);
}

// Rows longer than one write of the program's row text.
TEST(Run, PrintsLongRowsWhole) {
  for (int m : {32767, 32768, 32769, 100000}) expectWhole(2, m, 31);
}

// Each prompt, each row (each 64 KiB piece of a long row) and the answer goes
// out in one write of its own, so that no other writer cuts into it.
TEST(Run, WritesEachPieceInOneWrite) {
  if constexpr (!kWriteTrap) GTEST_SKIP() << "no write trap on this platform";
  struct Case {
    int n, m;
    long long writes;
  };
  for (Case c : {Case{2, 3, 2 + 2 + 1}, Case{0, 5, 2 + 1},
                 Case{3, 0, 2 + 3 + 1}, Case{1, 32767, 2 + 1 + 1},
                 Case{1, 32768, 2 + 2 + 1}, Case{2, 100000, 2 + 2 * 4 + 1}}) {
    Outcome o = run(dims(c.n, c.m), 3, trapped());
    if (o.hung) continue;  // each later case fails at once, naming it
    EXPECT_EQ(o.out, output(draw(c.n, c.m, 3))) << c.n << " x " << c.m;
    EXPECT_EQ(o.meter.out, c.writes) << c.n << " x " << c.m;
    EXPECT_EQ(o.meter.err, 0) << c.n << " x " << c.m;
    EXPECT_EQ(o.status, 0) << c.n << " x " << c.m;
  }
}

// A write that takes only part of a row is followed by one for the rest, as
// a pipe or a signal can cut a write short, and one that a signal stopped
// before its first byte is made again: the output whole, in one write more.
TEST(Run, WritesTheRestOfAShortWrite) {
  if constexpr (!kWriteTrap) GTEST_SKIP() << "no write trap on this platform";
  struct Case {
    int n, m;
    WriteFault fault;
    long long writes;
  };
  for (Case c : {Case{2, 3, {3, 4, 0}, 2 + 3 + 1}, Case{2, 3, {4, 1, 0}, 6},
                 Case{2, 3, {3, 0, EINTR}, 6},
                 Case{1, 100000, {4, 65535, 0}, 2 + 5 + 1}}) {
    Outcome o = run(dims(c.n, c.m), 3, trapped(c.fault));
    if (o.hung) continue;  // each later case fails at once, naming it
    std::string what = std::to_string(c.n) + " x " + std::to_string(c.m) +
                       ", write " + std::to_string(c.fault.call);
    EXPECT_EQ(o.out, output(draw(c.n, c.m, 3))) << what;
    EXPECT_EQ(o.err, "") << what;
    EXPECT_EQ(o.status, 0) << what;
    EXPECT_EQ(o.meter.out, c.writes) << what;
  }
}

// A row's text is gathered in a buffer that is not on the stack: under a
// stack of 64 KiB, rows longer than the buffer still print whole.
TEST(Run, PrintsLongRowsInASmallStack) {
  if constexpr (!kLimits) GTEST_SKIP() << "no stack limit on this platform";
  Launch how;
  how.stack = 64 * 1024;
  for (int m : {3, 40000}) {
    Outcome o = run(dims(2, m), 8, how);
    if (o.hung) continue;  // each later case fails at once, naming it
    EXPECT_TRUE(sameBytes(o.out, printed(o, 2, m))) << "2 x " << m;
    EXPECT_EQ(o.signal, 0) << "2 x " << m;
    EXPECT_EQ(o.status, 0) << "2 x " << m;
  }
}
