// The harness itself: a run that hangs is ended and reported, and every later
// run of the same test fails at once, naming it, and starts nothing.
#include "child.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

TEST(Child, EndsAHangAndFailsEachLaterRunAtOnce) {
  // A run that waits for the second number, which never comes: it is ended
  // once it has made no progress for a while, here a second.
  Clock clock(5);
  Launch how;
  how.still = 1;
  EXPECT_NONFATAL_FAILURE(
      {
        Child c(clock, how);
        c.send("2\n");
        EXPECT_TRUE(c.finish(false).hung);
      },
      "the run waited: ended once it had used no CPU and written nothing for "
      "1 s");
  Outcome o;
  EXPECT_NONFATAL_FAILURE(
      o = run("1 1\n", 5),
      "not run, since the run on \"2\\n\" hung before it: \"1 1\\n\"");
  EXPECT_TRUE(o.hung);
  EXPECT_EQ(o.out, "") << "it was started";
  EXPECT_FALSE(o.meter.started) << "it was started";
}

// ---- Platform: a pid that no process has ----
#ifdef _WIN32
constexpr const char* kNoSweep = "GetTempFileName's names carry no process";
long gonePid() { return 0; }
long ownPid() { return 0; }
#else
#include <sys/wait.h>
#include <unistd.h>
constexpr const char* kNoSweep = "";
long gonePid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return static_cast<long>(pid);
}
long ownPid() { return static_cast<long>(getpid()); }
#endif
// ---- end of platform section ----

// What the tests of a killed process left is swept, files and folders, and
// that of a process that runs is kept.
TEST(Child, SweepsWhatAKilledTestLeft) {
  if constexpr (*kNoSweep != '\0') GTEST_SKIP() << kNoSweep;
  namespace fs = std::filesystem;
  const fs::path folder = tempFolder();
  const fs::path gone =
      folder / ("primsor-test-" + std::to_string(gonePid()) + "-left");
  const fs::path own =
      folder / ("primsor-test-" + std::to_string(ownPid()) + "-kept");
  fs::create_directories(gone / "d");
  std::ofstream(own).put('x');
  sweepLeftovers(folder.string());
  EXPECT_FALSE(fs::exists(gone)) << gone;
  EXPECT_TRUE(fs::exists(own)) << own;
  fs::remove(own);
}
