// Matrices measured against the machine: refused before t is sized when they
// cannot fit, sized when they can, and all memory given back when sizing
// fails. The preloaded meter tells what the program asked of operator new;
// on Windows the test watches the program's commit instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "child.h"
#include "expected.h"

// ---- Platform: the machine's memory, and what a row of cells takes ----
// physical() is the machine's memory as the program queries it, in whole
// pages of page() bytes. A row of m cells takes its vector in the row table
// plus the block of its cells: glibc's blocks are measured (rowCost, in
// child.h) row by row, on every processor that it runs on here, emulated or
// not. Elsewhere a row's cost is not measured here: the Windows heap's layout
// is documented, and Wine's, which runs it here, is another; musl's is
// measured by its own build's halom_test and row_cost, and macOS's is not
// run. And the sanitizers own the heap:
// the meter sees no request there, and their shadow memory needs more than an
// address-space limit allows.
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

constexpr unsigned long long kHeader = 2 * sizeof(void*);

unsigned long long physical() {
  MEMORYSTATUSEX s{};
  s.dwLength = sizeof s;
  return GlobalMemoryStatusEx(&s) ? s.ullTotalPhys : 0;
}

unsigned long long page() {
  SYSTEM_INFO s;
  GetSystemInfo(&s);
  return s.dwPageSize;
}

constexpr const char* kUnmeasured =
    "the Windows heap's layout is documented, not measured here: Wine's heap "
    "is another";
#else
#include <unistd.h>

constexpr unsigned long long kHeader = sizeof(size_t);

unsigned long long page() {
  return static_cast<unsigned long long>(sysconf(_SC_PAGE_SIZE));
}

unsigned long long physical() {
  return static_cast<unsigned long long>(sysconf(_SC_PHYS_PAGES)) * page();
}

#ifdef PRIMSOR_SANITIZE
constexpr const char* kUnmeasured =
    "the sanitizers' allocator owns the heap, not glibc's, whose rows are "
    "measured";
#else
constexpr const char* kUnmeasured =
    "a row's cost is measured on glibc's heap only";
#endif
#endif

// Known to hold with glibc, natively or through the emulator's own limit on
// its guest, where it has one.
constexpr bool kAddressLimit = kMeasuredHeap && *kNoGuestSpace == '\0';

constexpr bool kHeapMetered = kMeteredNew;
#ifdef PRIMSOR_SANITIZE
constexpr const char* kNoRowCost = "the sanitizers own the heap";
constexpr const char* kNoAddressLimit =
    "the sanitizers' shadow memory needs more than an address-space limit "
    "allows";
#else
constexpr const char* kNoAddressLimit =
    kAddressLimit ? ""
    : *kNoGuestSpace != '\0'
        ? kNoGuestSpace
        : "an address-space limit is known to hold with glibc only";
constexpr const char* kNoRowCost =
    kHeapMetered || kCommitWatch
        ? ""
        : "nothing here shows whether the program went on to size t";
#endif

// The vectors of a 32-bit build index fewer rows, and fewer cells, than an
// int counts.
constexpr bool k32Bit = sizeof(size_t) < 8;
// ---- end of platform section ----

namespace {

constexpr unsigned long long MiB = 1 << 20;
const std::string kMemory = line("hiba: a matrix nem fer el a memoriaban");

// What the run of a matrix that passes the check may take before the test
// ends it, where the heap is not metered but the commit is watched.
constexpr unsigned long long kCommitCap = 256 * MiB;

// The block of m cells on a 64-bit heap, for rows too long to measure: a
// header, 16-byte steps, 32 bytes at least.
unsigned long long blockModel(unsigned long long m) {
  if (m == 0) return 0;
  unsigned long long b = (4 * m + kHeader + 15) / 16 * 16;
  return b < 32 ? 32 : b;
}

std::string dims(long long n, long long m) {
  return std::to_string(n) + " " + std::to_string(m) + "\n";
}

// Refused before any memory for t is asked for: under an address-space limit
// in case it is not, where there is one, and with the largest request that
// the meter saw or the commit that the test watched kept small. `memory`:
// the bytes that the machine seems to hold; 0: its own.
void expectRefusedAtOnce(const std::string& input,
                         unsigned long long memory = 0) {
  Launch how;
  how.memory = memory;
  if constexpr (kAddressLimit) how.addressSpace = 1024 * MiB;
  how.commitCap = kCommitCap;
  Outcome o = run(input, 5, how);
  if (o.hung) return;
  EXPECT_TRUE(sameBytes(o.out, kPrompts)) << input;
  EXPECT_EQ(o.err, kMemory) << input;
  EXPECT_EQ(o.status, 1) << input;
  EXPECT_FALSE(o.capped) << input << "it went on to size t";
  if constexpr (kHeapMetered) {
    EXPECT_GE(o.meter.largest, 0) << input << "no report from the meter";
    EXPECT_LT(o.meter.largest, 1 << 20) << input;
  }
}

// On a machine faked to `machine` bytes, n rows of m cells are the most that
// it holds: one row more is refused at once, and n run whole, to a file.
void expectTheBoundary(int n, int m, unsigned long long machine) {
  expectRefusedAtOnce(dims(n + 1ll, m), machine);
  TempFile out;
  Launch how;
  how.stdoutPath = out.path();
  how.memory = machine;
  Outcome o = run(dims(n, m), 31, how);
  if (o.hung) return;  // each later case fails at once, naming it
  std::string got = out.read();
  EXPECT_TRUE(sameBytes(got, printed(o, n, m, got))) << n << " x " << m;
  EXPECT_EQ(o.err, "") << n << " x " << m;
  EXPECT_EQ(o.status, 0) << n << " x " << m;
}

}  // namespace

TEST(Memory, RefusesTheLargestDimensions) {
  expectRefusedAtOnce(dims(INT_MAX, INT_MAX));
}

// The vectors of a 32-bit build cannot index every int: one row or one cell
// beyond what they hold is refused, whatever the machine holds.
TEST(Memory, RefusesWhatTheVectorsCannotIndex) {
  if constexpr (!k32Bit)
    GTEST_SKIP() << "the vectors of a 64-bit build index every int";
  const size_t rows = std::vector<std::vector<int>>().max_size();
  const size_t cells = std::vector<int>().max_size();
  ASSERT_LT(rows, size_t(INT_MAX));
  ASSERT_LT(cells, size_t(INT_MAX));
  expectRefusedAtOnce(dims(static_cast<long long>(rows) + 1, 0));
  expectRefusedAtOnce(dims(1, static_cast<long long>(cells) + 1));
}

// The most rows of m cells that the machine holds is the boundary: one row
// more is refused at once, and that many pass the check, so that the program
// asks for its row table, which the capped heap then refuses, or goes on to
// size t until the test ends it. Where a library can be preloaded the machine
// is faked to 1 GiB, whose rows every build's vectors index. The column
// counts take the block's every rounding: none, the least block of 16 or 32
// bytes, m = 0, 1, 2 and 3 mod 4 above it; m = 5 tells 8-byte steps from 16,
// and a 16-byte header from an 8-byte one, m = 1003 an 8-byte header from a
// 4-byte one. Where a row's cost is measured, the machine is faked to just
// the bytes of the rows that it holds, which must pass; where not, the
// boundary is not checked, only what lies well to each side of it: rows that
// would not fit even with no header are refused at once, and rows that fill
// the machine with 64 bytes a block to spare pass.
TEST(Memory, RefusesExactlyOneRowBeyondTheMachine) {
  if constexpr (*kNoRowCost != '\0') GTEST_SKIP() << kNoRowCost;
  const unsigned long long memory = kPreload ? 1024 * MiB : 0;
  const unsigned long long machine = kPreload ? memory : physical();
  const size_t rows = std::vector<std::vector<int>>().max_size();
  for (int m : {0, 1, 5, 6, 7, 8, 9, 10, 16, 1000, 1001, 1002, 1003}) {
    unsigned long long cells = sizeof(std::vector<int>) + 4ull * m;
    unsigned long long over = machine / cells + 1, n = machine / (cells + 64);
    unsigned long long fake = memory;
    if constexpr (kMeasuredHeap) {
      const unsigned long long cost = rowCost(m);
      n = machine / cost;
      if (kPreload) {
        // Whole pages, as the program reads a machine, that n rows fill to
        // the byte.
        const unsigned long long k = page() / std::gcd(page(), cost);
        n = n / k * k;
        fake = n * cost;
      }
      over = n + 1;
    }
    if (over > INT_MAX || over > rows) continue;  // the machine holds every row
    if constexpr (kCommitWatch) {
      // Only a row table that can be committed, within half the machine and
      // an eighth of the address space, shows that it was asked for.
      unsigned long long table = n * sizeof(std::vector<int>);
      if (table > physical() / 2 || table > SIZE_MAX / 8) continue;
    }
    expectRefusedAtOnce(dims(static_cast<long long>(over), m), fake);
    std::string at = dims(static_cast<long long>(n), m);
    Launch how;
    how.memory = fake;
    how.addressSpace = 1024 * MiB;
    how.heapCap = 64 * MiB;
    how.commitCap = kCommitCap;
    Outcome o = run(at, 5, how);
    if (o.hung) continue;  // each later case fails at once, naming it
    if constexpr (kHeapMetered) {
      EXPECT_EQ(o.err, kMemory) << at;
      EXPECT_EQ(o.status, 1) << at;
      EXPECT_EQ(o.meter.largest,
                static_cast<long long>(n * sizeof(std::vector<int>)))
          << at;
    } else {
      EXPECT_TRUE(o.capped) << at << "refused, or no commit seen";
    }
  }
  if constexpr (!kMeasuredHeap)
    GTEST_SKIP() << "the boundary itself: " << kUnmeasured;
}

// On a machine faked to 128 MiB, the most rows of a few cells that the heap
// holds there, each row as it really lays it out, run whole; one row more is
// refused at once. Rows of 1 and 3 cells take the least block on every heap
// here; of 4 and 5, on the 32-bit heaps, the block above it, one step of 8
// bytes more on 32-bit ARM and of 16 on i386.
TEST(Memory, RunsTheMostRowsThatTheMachineHolds) {
  if constexpr (!kMeasuredHeap) GTEST_SKIP() << kUnmeasured;
  const unsigned long long machine = 128 * MiB;
  for (int m : {1, 3, 4, 5}) {
    const int n = static_cast<int>(machine / rowCost(m));
    expectTheBoundary(n, m, machine);
  }
}

// Long rows, from glibc's mmap threshold up, are counted as the heap of the
// running program lays them out. A row's cost is measured inside primsor: the
// heap that it holds once it has sized 16 rows less that of 8, over 8, whose
// row tables round alike on every processor here. On a machine faked to
// 32 MiB the most rows of that cost run whole, and one row more is refused at
// once. m = 32763 is the least row whose block reaches the threshold of
// 128 KiB on a 64-bit processor, 33000 a little past it, 65536 twice it.
TEST(Memory, CountsLongRowsAsTheRunningHeapLaysThemOut) {
  if constexpr (!kMeasuredHeap) GTEST_SKIP() << kUnmeasured;
  const unsigned long long machine = 32 * MiB;
  for (int m : {32763, 33000, 65536}) {
    long long heap[2] = {};
    for (int k : {0, 1}) {
      Outcome o = run(dims(8 << k, m), 5);
      if (o.hung) return;  // each later case fails at once, naming it
      heap[k] = o.meter.heap;
    }
    ASSERT_GT(heap[0], 0) << m << ": no heap from the meter";
    ASSERT_GT(heap[1], heap[0]) << m;
    const unsigned long long cost =
        static_cast<unsigned long long>(heap[1] - heap[0]) / 8;
    const int n = static_cast<int>(machine / cost);
    expectTheBoundary(n, m, machine);
  }
}

// A matrix whose size in bytes is beyond what 64 bits can count must not pass
// for a small one: rows of the most cells, just enough of them that their
// blocks come to past 2^64, which a product would wrap to a few GB. Where a
// library can be preloaded the machine is faked to 4 EiB, which would hold
// the matrix of any such wrapped count.
TEST(Memory, RefusesAMatrixBeyondSixtyFourBits) {
  if constexpr (k32Bit)
    GTEST_SKIP() << "the vectors of a 32-bit build refuse such rows by "
                    "themselves";
  const unsigned long long m = INT_MAX;
  const unsigned long long n = UINT64_MAX / blockModel(m) + 1;
  ASSERT_LE(n, static_cast<unsigned long long>(INT_MAX));
  expectRefusedAtOnce(dims(static_cast<long long>(n), m),
                      kPreload ? 1ull << 62 : 0);
}

// Many small rows use up the address space; what is left would not hold the
// message.
TEST(Memory, ReportsAnAllocationThatFails) {
  if constexpr (!kAddressLimit) GTEST_SKIP() << kNoAddressLimit;
  // Rows of one cell, some 450 MB of them: 8 million on a 64-bit build, 16
  // million on a 32-bit one.
  const long long rows = 64000000 / sizeof(void*);
  for (const std::string& input : {dims(20000, 20000), dims(rows, 1)}) {
    Outcome o = run(input, 5, {"", 256 * MiB});
    if (o.hung) continue;  // each later case fails at once, naming it
    EXPECT_EQ(o.out, kPrompts) << input;
    EXPECT_EQ(o.err, kMemory) << input;
    EXPECT_EQ(o.status, 1) << input;
  }
}

// The heap refuses the run's very first request: the message still comes, not
// an abort.
TEST(Memory, ReportsTheFirstAllocationThatFails) {
  if constexpr (!kHeapMetered) GTEST_SKIP() << "no heap meter on this build";
  Outcome o = run("2 3\n", 5, {"", 0, 0, 1});
  if (o.hung) return;
  EXPECT_EQ(o.out, kPrompts);
  EXPECT_EQ(o.err, kMemory);
  EXPECT_EQ(o.status, 1);
}

// Under any address-space limit that lets the program start, it either runs
// or ends with the message. Below that, the loader fails by itself, with a
// message or, setting up thread storage, a crash. The one exception past it
// is the runtime's own: a limit so tight that it could not set aside its
// reserve for exceptions before the program started, so that the first failed
// allocation can only abort.
TEST(Memory, RunsOrReportsUnderAnyAddressSpaceLimit) {
  if constexpr (!kAddressLimit) GTEST_SKIP() << kNoAddressLimit;
  const std::string runtimeAbort =
      "terminate called without an active exception\n";
  struct Case {
    std::string input, whole;  // whole: the output of a run that fits
  };
  // A few cells fit once the program has started; 100 x 100000 never fits.
  for (const Case& c :
       {Case{"2 3\n", output(draw(2, 3, 5))}, Case{"100 100000\n", ""}}) {
    int ended = 0;
    bool hung = false;
    for (unsigned long long limit = 4 * MiB; limit < 12 * MiB;
         limit += 32 * 1024) {
      Launch how{"", limit};
      // Under qemu-user the guest's stack is part of its address space, 8
      // MiB unless told; with 1 MiB the program can start within the scan.
      if constexpr (kEmulated) how.stack = MiB;
      Outcome o = run(c.input, 5, how);
      if (o.hung) {
        hung = true;  // the hang is reported; the scan stops there
        break;
      }
      // The loader failed, or the runtime aborted, which qemu-user follows
      // with a line of its own.
      if (!o.meter.started ||
          (o.status == -1 &&
           o.err.compare(0, runtimeAbort.size(), runtimeAbort) == 0))
        continue;
      ended++;
      if (o.status == 0 && !c.whole.empty()) {
        EXPECT_EQ(o.out, c.whole) << c.input << limit;
      } else {
        EXPECT_EQ(o.out, kPrompts) << c.input << limit;
        EXPECT_EQ(o.err, kMemory) << c.input << limit;
        EXPECT_EQ(o.status, 1) << c.input << limit;
      }
    }
    if (!hung) {
      EXPECT_GT(ended, 0) << c.input << "no limit let the program start";
    }
  }
}

// The row table is most of what the program holds when its rows run out of
// heap; the message can be written only once that is given back too, so
// almost nothing is held by the time it is written.
TEST(Memory, GivesTheWholeMatrixBackBeforeTheMessage) {
  if constexpr (!kHeapMetered) GTEST_SKIP() << "no heap meter on this build";
  Launch how = trapped();
  how.addressSpace = 1024 * MiB;
  how.heapCap = 32 * MiB;
  // A row table of 24 MB, within the cap, whose rows take as much again.
  const std::string input = dims(24000000 / sizeof(std::vector<int>), 1);
  Outcome o = run(input, 5, how);
  if (o.hung) return;
  EXPECT_EQ(o.out, kPrompts);
  EXPECT_EQ(o.err, kMemory);
  EXPECT_EQ(o.status, 1);
  EXPECT_GT(o.meter.peak, 30 * static_cast<long long>(MiB));
  if constexpr (kWriteTrap) {  // the meter sees the message's write only
                               // through it
    EXPECT_GE(o.meter.errHeld, 0) << "no write to standard error seen";
    EXPECT_LT(o.meter.errHeld, static_cast<long long>(MiB));
  }
}

// Output goes to a file, compared whole once the run has ended.
TEST(Memory, RunsLargeMatricesThatFit) {
  struct Case {
    int n, m;
  };
  // No rows of the longest that the vectors allow.
  const int longest = static_cast<int>(
      std::min<size_t>(INT_MAX, std::vector<int>().max_size()));
  for (Case c : {Case{1000000, 1}, Case{2000, 3000}, Case{0, longest}}) {
    TempFile out;
    Launch how;
    how.stdoutPath = out.path();
    if constexpr (kAddressLimit) how.addressSpace = 4096 * MiB;
    how.commitCap = 4096 * MiB;
    Outcome o = run(dims(c.n, c.m), 77, how);
    if (o.hung) continue;  // each later case fails at once, naming it
    std::string got = out.read();
    EXPECT_TRUE(sameBytes(got, printed(o, c.n, c.m, got)))
        << c.n << " x " << c.m;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
  }
}

// Where the machine's memory cannot be told, nothing is refused for it: the
// matrix is left to the allocator, and one that fits runs whole.
TEST(Memory, RunsWhereTheMachineCannotBeTold) {
  if constexpr (!kPreload)
    GTEST_SKIP() << "the memory query cannot be failed without a preload";
  Launch how;
  how.memoryUnknown = true;
  for (auto [n, m] : {std::pair{2, 3}, std::pair{1000, 1000}}) {
    Outcome o = run(dims(n, m), 12, how);
    if (o.hung) continue;  // each later case fails at once, naming it
    EXPECT_TRUE(sameBytes(o.out, printed(o, n, m))) << n << " x " << m;
    EXPECT_EQ(o.err, "") << n << " x " << m;
    EXPECT_EQ(o.status, 0) << n << " x " << m;
  }
}
