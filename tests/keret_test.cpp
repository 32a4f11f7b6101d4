// The room that the memory cgroups leave, read from made-up /proc/self files
// and cgroup folders: each layout a table row, its room to the byte.
#include "keret.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Typed as uintmax_t so that products such as 15 * MiB have the type of room and compare with it
// directly. The file texts spell the same amounts out in decimal: 16777216 is 16 MiB, 15728640 is
// 15 MiB.
constexpr std::uintmax_t MiB = 1 << 20;

// A layout as the program finds it: its /proc/self/cgroup and
// /proc/self/mountinfo, in which @ stands for the folder that holds the
// layout, and the files of its cgroups, by their paths under @.
struct Layout {
  // The name goes into the message of a failed expectation. An empty cgroup or mountinfo text
  // still makes a file, one of no bytes.
  std::string name, cgroup, mountinfo;
  // The texts here are written as they stand, with no @ replaced. A file that is not listed does
  // not exist for that layout, which is how a row leaves out a usage or a stat.
  std::vector<std::pair<std::string, std::string>> files;
  // The bytes expected from keret(), or nincs where no limit is to be found.
  std::uintmax_t room;
};

// Works on its own copy of s, so the shared constants such as v2Mount keep their @ for the next
// layout.
std::string at(std::string s, const std::string& dir) {
  for (size_t k = s.find('@'); k != std::string::npos; k = s.find('@', k))
    s.replace(k, 1, dir);
  return s;
}

// Makes the folders on the way, so a layout can list its files in any order and need not name a
// folder.
void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // keret() opens the file. Binary mode keeps each \n a single byte on every platform.
  std::ofstream(p, std::ios::binary) << text;
}

// Each test's layouts in a folder of its own in the build's, made anew at
// its start, so that a killed run's files go at the next, and removed at its
// end.
class Layouts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name keeps two tests from sharing a folder, even when they run at the
    // same time.
    dir_ = fs::path(KERET_FIXTURES) /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // This overload throws when something cannot be removed, so a test does not start on top of
    // old files; a folder that is not there is no error. The first put() makes the folder again.
    fs::remove_all(dir_);
  }
  void TearDown() override {
    // With an error code nothing is thrown: a cleanup that fails does not fail the test, and the
    // next SetUp() tries again.
    std::error_code e;
    fs::remove_all(dir_, e);
  }

  // The room that layout c leaves, each layout in a new folder.
  std::uintmax_t room(const Layout& c) {
    // Numbered 0, 1, 2 and so on, so that a file left by one layout cannot set a limit in the
    // next.
    fs::path d = dir_ / std::to_string(count_++);
    // Forward slashes on every platform, as in the paths of mountinfo.
    std::string s = d.generic_string();
    put(d / "cgroup", at(c.cgroup, s));
    // With the same folder put in for @ as the files are written under, the mount point @/cg and
    // the file cg/a/memory.max meet: cgroup /a is then found at the folder's cg/a.
    put(d / "mountinfo", at(c.mountinfo, s));
    for (const auto& [file, text] : c.files) put(d / file, text);
    // Called only after every file is in place. The temporary strings live until the call returns,
    // so the pointers stay valid throughout it.
    return keret((d / "cgroup").string().c_str(),
                 (d / "mountinfo").string().c_str());
  }

  // EXPECT_EQ lets the rows after a failed one run too, so one run shows each layout that is
  // wrong.
  void expectRooms(const std::vector<Layout>& layouts) {
    for (const Layout& c : layouts) EXPECT_EQ(room(c), c.room) << c.name;
  }

 private:
  fs::path dir_;
  // Starts from 0 in each test, since googletest makes a new fixture object for every one.
  int count_ = 0;
};

// The mount's root is /, so a cgroup's path is simply appended to the mount point: /a/b is at
// @/cg/a/b.
const std::string v2Mount = "30 1 0:26 / @/cg rw - cgroup2 cgroup2 rw\n";
// Names memory among the controllers. Without it a memory.max counts for nothing, as the row with
// no memory controller checks.
const std::pair<std::string, std::string> v2Memory = {
    "cg/cgroup.controllers", "cpuset cpu io memory pids\n"};
// Here the mount's root is /docker/c1, so that part of a cgroup's path is dropped: /docker/c1/run
// is at @/memory/run. The second line adds a version 2 mount beside it, as on a hybrid system.
const std::string v1Mount =
    "35 31 0:32 /docker/c1 @/memory rw,nosuid - cgroup cgroup rw,memory\n"
    "41 31 0:38 / @/unified rw - cgroup2 cgroup2 rw\n";
// 2^63 less 4096, the last multiple of a 4 KiB page below 2^63.
const std::string v1None = "9223372036854771712\n";

}  // namespace

// Of what a cgroup holds, the kernel reclaims its clean file pages.
TEST_F(Layouts, VTwoLimitsLessWhatIsHeld) {
  // The room is the limit less the usage that cannot be reclaimed, and neither subtraction goes
  // below zero. In MiB, with active and dirty pages: 8 + 6 file pages less 2 dirty and 1 under
  // writeback are 11 clean, 15 - 11 = 4 stay held, and 16 - 4 = 12 are left. With 1 file page and
  // 2 dirty, nothing is clean, so 16 - 15 = 1. With usage 1 and 2 inactive, nothing is held, and
  // the room is the whole 16, not 17.
  expectRooms({
      {"a limit at the namespace's root, as in a container",
       "0::/\n",
       v2Mount,
       {v2Memory,
        {"cg/memory.max", "16777216\n"},
        {"cg/memory.current", "1048576\n"}},
       15 * MiB},
      {"no limit",
       "0::/\n",
       v2Mount,
       {v2Memory, {"cg/memory.max", "max\n"}, {"cg/memory.high", "max\n"}},
       nincs},
      {"memory.high below memory.max",
       "0::/a\n",
       v2Mount,
       {v2Memory,
        {"cg/a/memory.max", "16777216\n"},
        {"cg/a/memory.high", "8388608\n"}},
       8 * MiB},
      {"usage above memory.high leaves nothing",
       "0::/a\n",
       v2Mount,
       {v2Memory,
        {"cg/a/memory.high", "8388608\n"},
        {"cg/a/memory.current", "9437184\n"}},
       0},
      {"inactive file pages reclaimed",
       "0::/a\n",
       v2Mount,
       {v2Memory,
        {"cg/a/memory.max", "16777216\n"},
        {"cg/a/memory.current", "15728640\n"},
        {"cg/a/memory.stat",
         "anon 1048576\nfile 14680064\nactive_file 0\n"
         "inactive_file 14680064\n"}},
       15 * MiB},
      {"active file pages reclaimed too, less those dirty or under writeback",
       "0::/a\n",
       v2Mount,
       {v2Memory,
        {"cg/a/memory.max", "16777216\n"},
        {"cg/a/memory.current", "15728640\n"},
        {"cg/a/memory.stat",
         "anon 1048576\nactive_file 8388608\ninactive_file 6291456\n"
         "file_dirty 2097152\nfile_writeback 1048576\n"}},
       12 * MiB},
      {"more dirty file pages than file pages",
       "0::/a\n",
       v2Mount,
       {v2Memory,
        {"cg/a/memory.max", "16777216\n"},
        {"cg/a/memory.current", "15728640\n"},
        {"cg/a/memory.stat", "inactive_file 1048576\nfile_dirty 2097152\n"}},
       MiB},
      {"more inactive file pages than usage, which lags",
       "0::/a\n",
       v2Mount,
       {v2Memory,
        {"cg/a/memory.max", "16777216\n"},
        {"cg/a/memory.current", "1048576\n"},
        {"cg/a/memory.stat", "inactive_file 2097152\n"}},
       16 * MiB},
      {"no memory controller",
       "0::/a\n",
       v2Mount,
       {{"cg/cgroup.controllers", "cpu io pids\n"},
        {"cg/a/memory.max", "1048576\n"}},
       nincs},
  });
}

// From the process's own cgroup up to the mount, the least room counts, on
// the mount's own root too; a folder above the mount is never read.
TEST_F(Layouts, TakeTheLeastRoomUpToTheMount) {
  // Each level's limit is met in a different place, so neither the nearest nor the topmost one
  // will do: of 32, 8 and 16 MiB from the mount down, the middle one decides. In the last row the
  // 4 MiB file lies in cg, one folder above the mount point cg/sub, and must not be picked up.
  expectRooms({
      {"v2, a limited parent over an unlimited child",
       "0::/a/b\n",
       v2Mount,
       {v2Memory,
        {"cg/a/memory.max", "16777216\n"},
        {"cg/a/b/memory.max", "max\n"}},
       16 * MiB},
      {"v2, the middle of three the least",
       "0::/a/b\n",
       v2Mount,
       {v2Memory,
        {"cg/memory.max", "33554432\n"},
        {"cg/a/memory.max", "8388608\n"},
        {"cg/a/b/memory.max", "16777216\n"}},
       8 * MiB},
      {"v2, a limit on the mount's root over the process's cgroup",
       "0::/a/b\n",
       v2Mount,
       {v2Memory, {"cg/memory.max", "4194304\n"}},
       4 * MiB},
      {"v1, a limit on the mount's root, the process's cgroup below it",
       "4:memory:/docker/c1/run\n0::/\n",
       v1Mount,
       {{"memory/memory.limit_in_bytes", "16777216\n"},
        {"memory/run/memory.limit_in_bytes", v1None}},
       16 * MiB},
      {"v2, a limit above the mount point, out of view",
       "0::/a\n",
       "30 1 0:26 / @/cg/sub rw - cgroup2 cgroup2 rw\n",
       {{"cg/sub/cgroup.controllers", "memory\n"},
        {"cg/memory.max", "4194304\n"}},
       nincs},
  });
}

// A parent outside the mount shows only through hierarchical_memory_limit in memory.stat: 16 MiB
// there less 1 MiB of usage gives 15, though the cgroup's own limit is none. The page counts must
// come from the total_ lines. The plain ones are 0 in these rows, and taking them would leave 16 -
// 15 = 1 MiB instead of 15 or 12.
TEST_F(Layouts, VOneLimitsAndItsHierarchy) {
  expectRooms({
      {"a hidden parent's limit, in a container",
       "5:cpu:/docker/c1\n4:memory:/docker/c1\n0::/\n",
       v1Mount,
       {{"unified/cgroup.controllers", "\n"},
        {"memory/memory.limit_in_bytes", v1None},
        {"memory/memory.usage_in_bytes", "1048576\n"},
        {"memory/memory.stat",
         "cache 0\nrss 1048576\nhierarchical_memory_limit 16777216\n"
         "hierarchical_memsw_limit 9223372036854771712\n"
         "total_inactive_file 0\n"}},
       15 * MiB},
      {"the process's cgroup below the mount's root",
       "4:memory:/docker/c1/run\n0::/\n",
       v1Mount,
       {{"memory/memory.limit_in_bytes", v1None},
        {"memory/run/memory.limit_in_bytes", "16777216\n"}},
       16 * MiB},
      {"the inactive file pages of the cgroup and its children",
       "4:memory:/docker/c1\n",
       v1Mount,
       {{"memory/memory.limit_in_bytes", "16777216\n"},
        {"memory/memory.usage_in_bytes", "15728640\n"},
        {"memory/memory.stat",
         "inactive_file 0\ntotal_inactive_file 14680064\n"}},
       15 * MiB},
      {"the clean file pages of the cgroup and its children",
       "4:memory:/docker/c1\n",
       v1Mount,
       {{"memory/memory.limit_in_bytes", "16777216\n"},
        {"memory/memory.usage_in_bytes", "15728640\n"},
        {"memory/memory.stat",
         "dirty 0\nwriteback 0\ninactive_file 0\nactive_file 0\n"
         "total_dirty 2097152\ntotal_writeback 1048576\n"
         "total_inactive_file 6291456\ntotal_active_file 8388608\n"}},
       12 * MiB},
      {"memory among other controllers",
       "7:cpu,memory,pids:/docker/c1\n",
       v1Mount,
       {{"memory/memory.limit_in_bytes", "16777216\n"}},
       16 * MiB},
      {"the most a page counter holds, no limit",
       "4:memory:/docker/c1\n",
       v1Mount,
       {{"memory/memory.limit_in_bytes", v1None},
        {"memory/memory.stat",
         "hierarchical_memory_limit 9223372036854771712\n"}},
       nincs},
      {"a page less, a limit",
       "4:memory:/docker/c1\n",
       v1Mount,
       {{"memory/memory.limit_in_bytes", "9223372036854767616\n"}},
       9223372036854767616u},
  });
}

// A cgroup is found under a mount only where the mount's root is its path or
// a folder above it: c1's mount does not show c10.
TEST_F(Layouts, FindTheMountThatShowsTheCgroup) {
  // The text /docker/c1 also begins /docker/c10, and its mount comes first. A match that did not
  // stop at a slash or the path's end would take the first mount and answer 4 MiB where 8 is
  // right.
  const std::string two =
      "35 31 0:32 /docker/c1 @/first rw - cgroup cgroup rw,memory\n"
      "36 31 0:32 /docker/c10 @/second rw - cgroup cgroup rw,memory\n";
  // Followed literally from cg/a/b/c, the path /../../.. would arrive at cg and its 4 MiB limit,
  // so a step of two dots has to mean out of view. Only a whole component counts as such a step:
  // ..a is an ordinary name, and its limit holds.
  expectRooms({
      {"c10 beside c1",
       "4:memory:/docker/c10\n",
       two,
       {{"first/memory.limit_in_bytes", "4194304\n"},
        {"second/memory.limit_in_bytes", "8388608\n"}},
       8 * MiB},
      {"c1 itself",
       "4:memory:/docker/c1\n",
       two,
       {{"first/memory.limit_in_bytes", "4194304\n"}},
       4 * MiB},
      {"a cgroup under no mount",
       "4:memory:/other\n",
       two,
       {{"first/memory.limit_in_bytes", "4194304\n"}},
       nincs},
      {"a cgroup above the namespace's root, out of view",
       "0::/../../..\n",
       "30 1 0:26 / @/cg/a/b/c rw - cgroup2 cgroup2 rw\n",
       {{"cg/a/b/c/cgroup.controllers", "memory\n"},
        {"cg/memory.max", "4194304\n"}},
       nincs},
      {"a name that only begins with two dots",
       "0::/..a\n",
       v2Mount,
       {v2Memory, {"cg/..a/memory.max", "4194304\n"}},
       4 * MiB},
      {"a mount that does not hold memory",
       "4:memory:/\n",
       "35 31 0:32 / @/cpu rw - cgroup cgroup rw,cpu\n",
       {{"cpu/memory.limit_in_bytes", "4194304\n"}},
       nincs},
  });
}

// mountinfo escapes a space and a backslash in a path as octal digits;
// /proc/self/cgroup names the cgroup as it is.
TEST_F(Layouts, ReadMountinfosPathsUnescaped) {
  // The doubled backslashes are C++ escapes, so the file holds \040, octal for 32, a space, and
  // \134, octal for 92, a backslash. The root /bars\134x2dbox-1 thus becomes /bars\x2dbox-1, which
  // equals the cgroup's path only if the \x2d in it is left alone. \04 has one digit too few and
  // stays as it is on both sides.
  expectRooms({
      {"a space in the mount point and the root",
       "4:memory:/docker/bars sp-1/run\n",
       "35 31 0:32 /docker/bars\\040sp-1 @/mem\\040ory rw - cgroup cgroup "
       "rw,memory\n",
       {{"mem ory/memory.limit_in_bytes", "8388608\n"},
        {"mem ory/run/memory.limit_in_bytes", "16777216\n"}},
       8 * MiB},
      {"a backslash in the root, as systemd's names have",
       "0::/bars\\x2dbox-1\n",
       "30 1 0:26 /bars\\134x2dbox-1 @/cg rw - cgroup2 cgroup2 rw\n",
       {v2Memory, {"cg/memory.max", "4194304\n"}},
       4 * MiB},
      {"an escape cut short, kept as it stands",
       "0::/a\\04\n",
       "30 1 0:26 /a\\04 @/cg rw - cgroup2 cgroup2 rw\n",
       {v2Memory, {"cg/memory.max", "4194304\n"}},
       4 * MiB},
  });
}

// A file that is missing, empty or not a number sets no limit, and a usage
// that cannot be read counts as none.
TEST_F(Layouts, ReadWhatDoesNotParseAsNothing) {
  // A number counts only when the whole text is one in range: 16M is not 16 bytes, and a value
  // past 2^64 is not cut to the largest. A usage of -1 read as unsigned would wrap to a huge
  // number and leave no room, where the full 16 MiB is expected. The malformed lines include a
  // mountinfo line without its lone dash, and the last row gives keret() two empty files.
  expectRooms({
      {"a limit with a unit",
       "0::/a\n",
       v2Mount,
       {v2Memory, {"cg/a/memory.max", "16M\n"}},
       nincs},
      {"an empty limit",
       "0::/a\n",
       v2Mount,
       {v2Memory, {"cg/a/memory.max", "\n"}},
       nincs},
      {"an empty file",
       "0::/a\n",
       v2Mount,
       {v2Memory, {"cg/a/memory.max", ""}},
       nincs},
      {"a limit past 2^64",
       "0::/a\n",
       v2Mount,
       {v2Memory, {"cg/a/memory.max", "99999999999999999999999\n"}},
       nincs},
      {"a usage and a stat that do not parse",
       "0::/a\n",
       v2Mount,
       {v2Memory,
        {"cg/a/memory.max", "16777216\n"},
        {"cg/a/memory.current", "-1\n"},
        {"cg/a/memory.stat", "inactive_file x\n"}},
       16 * MiB},
      {"an empty usage",
       "0::/a\n",
       v2Mount,
       {v2Memory,
        {"cg/a/memory.max", "16777216\n"},
        {"cg/a/memory.current", "\n"}},
       16 * MiB},
      {"lines that do not parse",
       "memory\n4:\n",
       "35 31 0:32 / @/memory rw cgroup rw,memory\n\n- cgroup\n",
       {{"memory/memory.limit_in_bytes", "16777216\n"}},
       nincs},
      {"no files", "", "", {}, nincs},
  });
}
