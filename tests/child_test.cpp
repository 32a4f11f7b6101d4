// The harness itself: a run that hangs is ended and reported, and every later
// run of the same test fails at once, naming it, and starts nothing.
#include "child.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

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
