// The heap's count against the running heap: n blocks of b bytes, asked for
// as the rows are, take what foglal says, on every size that a row's cells
// can come to, from one cell to the mapped rows.
#include "halom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace {

// Blocks of b bytes, asked for as a row's cells are, into a table that is
// sized before the heap is measured; unused where it is not measured.
[[maybe_unused]] void ask(std::vector<void*>& blocks, std::uintmax_t b) {
  for (void*& p : blocks) p = ::operator new(b);
}

}  // namespace

// ---- Platform: what n blocks of b bytes add to the heap, measured ----
#if defined(PRIMSOR_SANITIZE)
constexpr const char* kNoMeasure =
    "the sanitizers' allocator stands in for the C library's heap";
long long measured(std::uintmax_t, std::uintmax_t) { return 0; }
#elif defined(__GLIBC__)
#include <malloc.h>
constexpr const char* kNoMeasure = "";

// The bytes of the chunks in use, headers and rounding included.
long long measured(std::uintmax_t n, std::uintmax_t b) {
  std::vector<void*> blocks(n);
  long long before = static_cast<long long>(mallinfo2().uordblks);
  ask(blocks, b);
  long long after = static_cast<long long>(mallinfo2().uordblks);
  for (void* p : blocks) ::operator delete(p);
  return after - before;
}
#elif defined(__linux__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
constexpr const char* kNoMeasure = "";

// The bytes of the process's mappings that can be read or written: musl's
// heap maps its groups and its areas of records in whole pages, and keeps
// the areas it reserves ahead unreadable.
long long mapped() {
  std::ifstream maps("/proc/self/maps");
  long long sum = 0;
  for (std::string line; std::getline(maps, line);) {
    std::istringstream in(line);
    unsigned long long from = 0, to = 0;
    char dash = 0;
    std::string mode;
    in >> std::hex >> from >> dash >> to >> mode;
    if (mode.compare(0, 2, "--") != 0) sum += static_cast<long long>(to - from);
  }
  return sum;
}

// What a run's rows add, measured in a child as new as a run: musl keeps the
// records of blocks given back, for the next blocks. A child that spins is
// ended by its CPU time; -1 for one that fails.
long long measured(std::uintmax_t n, std::uintmax_t b) {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    rlimit cpu{60, 60};
    setrlimit(RLIMIT_CPU, &cpu);
    std::vector<void*> blocks(n);
    long long before = mapped();
    ask(blocks, b);
    long long growth = mapped() - before;
    _exit(write(fd[1], &growth, sizeof growth) == sizeof growth ? 0 : 1);
  }
  close(fd[1]);
  long long growth = -1;
  if (pid < 0 || read(fd[0], &growth, sizeof growth) != sizeof growth)
    growth = -1;
  close(fd[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return growth;
}
#else
constexpr const char* kNoMeasure = "this system's heap is not measured here";
long long measured(std::uintmax_t, std::uintmax_t) { return 0; }
#endif
// ---- end of platform section ----

// Each length's blocks hold 16 MiB of cells, from 512 to 262,144 blocks, so
// that the heap's first groups, which are smaller, count for little, and the
// test's own heap stays small. What is counted may be
// up to 2.5% more than what is measured, a little room refused, and no more
// than 1% less, which the run's own slack covers.
TEST(Heap, CountsRowsOfEveryLengthAsTheHeapLaysThemOut) {
  if constexpr (*kNoMeasure != '\0') GTEST_SKIP() << kNoMeasure;
  halom();
  std::vector<std::uintmax_t> cells;
  for (std::uintmax_t m = 1; m < 64; m++) cells.push_back(m);
  for (std::uintmax_t m = 64; m < 70000; m = m * 108 / 100) cells.push_back(m);
  for (std::uintmax_t m : cells) {
    std::uintmax_t b = m * sizeof(int);
    std::uintmax_t n =
        std::clamp<std::uintmax_t>((16u << 20) / b, 512, 1u << 18);
    double got = static_cast<double>(measured(n, b));
    double counted = static_cast<double>(foglal(n, b));
    EXPECT_GE(counted, got * 0.99) << n << " rows of " << m << " cells";
    EXPECT_LE(counted, got * 1.025) << n << " rows of " << m << " cells";
  }
}
