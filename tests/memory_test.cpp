// Matrices measured against the machine: refused before t is sized when they
// cannot fit, sized when they can, and all memory given back when sizing
// fails. The preloaded meter tells what the program asked of operator new.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "child.h"
#include "expected.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

// The sanitizers own operator new and the address space; the costs measured
// are glibc's.
#if !defined(PRIMSOR_SANITIZE) && defined(__GLIBC__)

namespace {

constexpr unsigned long long MiB = 1 << 20;
const std::string kMemory = "hiba: a matrix nem fer el a memoriaban\n";

double physical() {
  return static_cast<double>(sysconf(_SC_PHYS_PAGES)) *
         static_cast<double>(sysconf(_SC_PAGE_SIZE));
}

// What a row of m cells really takes from this runtime's heap: its vector in
// the row table plus the block of its cells, measured on many rows at once.
double rowCost(int m) {
  auto used = [] {
    struct mallinfo2 i = mallinfo2();
    return static_cast<double>(i.uordblks + i.hblkhd);
  };
  const int rows = 100000;
  double before = used();
  std::vector<std::vector<int>> a(rows);
  for (auto& row : a) row.resize(m);
  return (used() - before) / rows;
}

std::string dims(long long n, long long m) {
  return std::to_string(n) + " " + std::to_string(m) + "\n";
}

}  // namespace

// A few percent beyond the machine is refused before any memory for t is asked
// for, under an address-space limit in case it is not.
TEST(Memory, RefusesWhatExceedsTheMachine) {
  for (int m : {0, 1, 6, 16, 1000}) {
    double n = 1.04 * physical() / rowCost(m);
    if (n > INT_MAX) continue;  // this machine holds every row count
    std::string input = dims(static_cast<long long>(n), m);
    Outcome o = run(input, 5, {"", 1024 * MiB});
    EXPECT_EQ(o.out, kPrompts) << input;
    EXPECT_EQ(o.err, kMemory) << input;
    EXPECT_EQ(o.status, 1) << input;
    EXPECT_GE(o.meter.largest, 0) << input << "no report from the meter";
    EXPECT_LT(o.meter.largest, 1 << 20) << input;
  }
  Outcome o = run(dims(INT_MAX, INT_MAX), 5, {"", 1024 * MiB});
  EXPECT_EQ(o.err, kMemory);
  EXPECT_GE(o.meter.largest, 0) << "no report from the meter";
  EXPECT_LT(o.meter.largest, 1 << 20);
}

// A few percent inside the machine passes the check: the program asks for its
// row table, which the capped heap then refuses.
TEST(Memory, SizesWhatFitsTheMachine) {
  for (int m : {0, 1, 6, 16, 1000}) {
    long long n = static_cast<long long>(0.97 * physical() / rowCost(m));
    if (n > INT_MAX) n = INT_MAX;
    std::string input = dims(n, m);
    Outcome o = run(input, 5, {"", 1024 * MiB, RLIM_INFINITY, 64 * MiB});
    EXPECT_EQ(o.err, kMemory) << input;
    EXPECT_EQ(o.status, 1) << input;
    EXPECT_EQ(o.meter.largest,
              n * static_cast<long long>(sizeof(std::vector<int>)))
        << input;
  }
}

// Many small rows use up the address space; what is left would not hold the
// message.
TEST(Memory, ReportsAnAllocationThatFails) {
  for (const char* input : {"20000 20000\n", "8000000 1\n"}) {
    Outcome o = run(input, 5, {"", 256 * MiB});
    EXPECT_EQ(o.out, kPrompts) << input;
    EXPECT_EQ(o.err, kMemory) << input;
    EXPECT_EQ(o.status, 1) << input;
  }
}

// The heap refuses the run's very first request: the message still comes, not
// an abort.
TEST(Memory, ReportsTheFirstAllocationThatFails) {
  Outcome o = run("2 3\n", 5, {"", RLIM_INFINITY, RLIM_INFINITY, 1});
  EXPECT_EQ(o.out, kPrompts);
  EXPECT_EQ(o.err, kMemory);
  EXPECT_EQ(o.status, 1);
}

// Under any address-space limit that lets the program start, it either runs
// or ends with the message. The one exception is the runtime's own: a limit so
// tight that it could not set aside its reserve for exceptions before the
// program started, so that the first failed allocation can only abort.
TEST(Memory, RunsOrReportsUnderAnyAddressSpaceLimit) {
  const std::string runtimeAbort =
      "terminate called without an active exception\n";
  struct Case {
    std::string input, whole;  // whole: the output of a run that fits
  };
  // A few cells fit once the program has started; 100 x 100000 never fits.
  for (const Case& c :
       {Case{"2 3\n", output(draw(2, 3, 5))}, Case{"100 100000\n", ""}}) {
    int ended = 0;
    for (rlim_t limit = 4 * MiB; limit < 12 * MiB; limit += 32 * 1024) {
      Outcome o = run(c.input, 5, {"", limit});
      if (o.status == 127 || (o.status == -1 && o.err == runtimeAbort))
        continue;  // not started, or the runtime's own abort
      ended++;
      if (o.status == 0 && !c.whole.empty()) {
        EXPECT_EQ(o.out, c.whole) << c.input << limit;
      } else {
        EXPECT_EQ(o.out, kPrompts) << c.input << limit;
        EXPECT_EQ(o.err, kMemory) << c.input << limit;
        EXPECT_EQ(o.status, 1) << c.input << limit;
      }
    }
    EXPECT_GT(ended, 0) << c.input << "no limit let the program start";
  }
}

// The row table is most of what the program holds when its rows run out of
// heap; the message can be written only once that is given back too.
TEST(Memory, GivesTheWholeMatrixBackBeforeTheMessage) {
  Outcome o = run("1000000 1\n", 5, {"", 1024 * MiB, RLIM_INFINITY, 32 * MiB});
  EXPECT_EQ(o.out, kPrompts);
  EXPECT_EQ(o.err, kMemory);
  EXPECT_EQ(o.status, 1);
  EXPECT_GT(o.meter.peak, 30 * static_cast<long long>(MiB));
}

// Output goes to a file, compared whole once the run has ended.
TEST(Memory, RunsLargeMatricesThatFit) {
  struct Case {
    int n, m;
  };
  for (Case c : {Case{1000000, 1}, Case{2000, 3000}, Case{0, INT_MAX}}) {
    TempFile out;
    Outcome o = run(dims(c.n, c.m), 77, {out.path(), 4096 * MiB});
    EXPECT_TRUE(out.read() == output(draw(c.n, c.m, 77)))
        << c.n << " x " << c.m;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
  }
}

#endif
