// Matrices held against the memory cgroups that a run is in, a container's
// limit among them: refused at once beyond the room that they leave, run
// whole within it, and never ended by the kernel's OOM killer. Layouts of
// cgroup v1 and v2 are shown to the program through made-up /proc/self files
// in a mount namespace of its own; a real cgroup is made where the test may.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child.h"
#include "expected.h"

// ---- Platform: where a real cgroup can be made, and what shows it ----
// Under qemu-user the emulator's own memory is charged to the cgroup too,
// beyond what the program can count; the sanitizers' allocator lays rows out
// otherwise than the program counts them.
#if defined(PRIMSOR_SANITIZE)
constexpr const char* kNoRealCgroup =
    "the sanitizers' allocator lays rows out otherwise";
#elif defined(PRIMSOR_EMULATOR)
constexpr const char* kNoRealCgroup =
    "the emulator's own memory is charged to the cgroup too";
#elif defined(__linux__)
constexpr const char* kNoRealCgroup = "";
#else
constexpr const char* kNoRealCgroup = "this system has no memory cgroups";
#endif

#ifdef __linux__
#include <signal.h>
#include <sys/vfs.h>
#include <unistd.h>

// Whether the folder at `path` is on tmpfs, whose pages are memory that the
// kernel cannot write out.
bool onTmpfs(const std::string& path) {
  struct statfs s {};
  return statfs(path.c_str(), &s) == 0 && s.f_type == 0x01021994;
}
bool alive(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0; }
void end(long pid) { kill(static_cast<pid_t>(pid), SIGKILL); }
long ownPid() { return static_cast<long>(getpid()); }
#else
bool onTmpfs(const std::string&) { return false; }
bool alive(long) { return false; }
void end(long) {}
long ownPid() { return 0; }
#endif
// ---- end of platform section ----

namespace {

namespace fs = std::filesystem;

constexpr unsigned long long MiB = 1 << 20;
const std::string kMemory = line("hiba: a matrix nem fer el a memoriaban");

std::string dims(long long n, long long m) {
  return std::to_string(n) + " " + std::to_string(m) + "\n";
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// A new empty folder, removed with all it holds with the object.
class TempDir {
 public:
  TempDir() {
    TempFile f;
    path_ = f.path() + ".d";
    fs::create_directory(path_);
  }
  ~TempDir() {
    std::error_code e;
    fs::remove_all(path_, e);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Refused before any memory for t is asked for.
void expectRefusedAtOnce(const Outcome& o, const std::string& what) {
  EXPECT_TRUE(sameBytes(o.out, kPrompts)) << what;
  EXPECT_EQ(o.err, kMemory) << what;
  EXPECT_EQ(o.status, 1) << what;
  EXPECT_EQ(o.signal, 0) << what;
  if constexpr (kMeteredNew) {
    EXPECT_GE(o.meter.largest, 0) << what << "no report from the meter";
    EXPECT_LT(o.meter.largest, 1 << 20) << what;
  }
}

// A layout of cgroups as the program finds it: its /proc/self/cgroup and
// /proc/self/mountinfo, in which @ stands for the folder that holds the
// layout, and the files of its cgroups, by their paths under @. `refused`
// must be refused at once, and `runs` must run whole.
struct Layout {
  std::string name, cgroup, mountinfo;
  std::vector<std::pair<std::string, std::string>> files;
  std::string refused, runs;
};

std::string at(std::string s, const std::string& dir) {
  for (size_t k = s.find('@'); k != std::string::npos; k = s.find('@', k))
    s.replace(k, 1, dir);
  return s;
}

// A cgroup of the test's own under its memory cgroup, limited to `limit`
// bytes, swap included, and removed with the object: whatever runs in it is
// ended first. Children that a test which was itself killed left behind are
// removed first. `refused` says why none can be made.
class Cgroup {
 public:
  explicit Cgroup(unsigned long long limit) {
    std::string own = ownFolder();
    if (own.empty()) return;
    sweep(own);
    path_ = own + "/primsor-test-" + std::to_string(ownPid());
    std::error_code e;
    if (!fs::create_directory(path_, e)) {
      refused_ = "no cgroup can be made in " + own + ": " + e.message();
      path_.clear();
      return;
    }
    bool ok = v2_ ? write("memory.max", limit) &&
                        (!fs::exists(path_ + "/memory.swap.max") ||
                         write("memory.swap.max", 0))
                  : write("memory.limit_in_bytes", limit) &&
                        (!fs::exists(path_ + "/memory.memsw.limit_in_bytes") ||
                         write("memory.memsw.limit_in_bytes", limit));
    if (!ok) refused_ = "the limit of " + path_ + " cannot be set";
  }
  ~Cgroup() {
    if (!path_.empty()) remove(path_);
  }
  Cgroup(const Cgroup&) = delete;
  Cgroup& operator=(const Cgroup&) = delete;

  const std::string& path() const { return path_; }
  const std::string& refused() const { return refused_; }

  // The runs in it that the OOM killer has ended.
  long long oomKills() const {
    std::istringstream in(
        slurp(path_ + (v2_ ? "/memory.events" : "/memory.oom_control")));
    std::string k;
    long long v = 0;
    while (in >> k >> v)
      if (k == "oom_kill") return v;
    return -1;
  }

 private:
  // The test's own memory cgroup, as it lies under the mount of the
  // hierarchy that holds the memory controller.
  std::string ownFolder() {
    std::istringstream cg(slurp("/proc/self/cgroup"));
    std::string v1Path, v2Path, l;
    while (std::getline(cg, l)) {
      size_t a = l.find(':'), b = l.find(':', a + 1);
      if (b == std::string::npos) continue;
      if (("," + l.substr(a + 1, b - a - 1) + ",").find(",memory,") !=
          std::string::npos)
        v1Path = l.substr(b + 1);
      else if (l.compare(0, b + 1, "0::") == 0)
        v2Path = l.substr(b + 1);
    }
    std::istringstream mi(slurp("/proc/self/mountinfo"));
    while (std::getline(mi, l)) {
      std::istringstream f(l);
      std::string x, root, mount, type, options;
      f >> x >> x >> x >> root >> mount;
      while (f >> x && x != "-") {
      }
      f >> type >> x >> options;
      std::string path;
      if (type == "cgroup" &&
          ("," + options + ",").find(",memory,") != std::string::npos) {
        path = v1Path;
      } else if (type == "cgroup2" &&
                 listsMemory(mount + "/cgroup.controllers")) {
        path = v2Path;
        v2_ = true;
      } else {
        continue;
      }
      if (path.empty() ||
          (root != "/" && path.compare(0, root.size(), root) != 0))
        continue;
      std::string own = mount + path.substr(root == "/" ? 0 : root.size());
      if (v2_ && !listsMemory(own + "/cgroup.subtree_control")) {
        refused_ =
            "cgroup v2 does not give the memory controller to the "
            "cgroups below the test's own, " +
            own;
        return "";
      }
      return own;
    }
    refused_ =
        "no memory cgroup of the test's own: no cgroup v1 memory hierarchy, "
        "nor a cgroup v2 one with the memory controller";
    return "";
  }

  static bool listsMemory(const std::string& file) {
    return (" " + slurp(file) + " ").find(" memory") != std::string::npos;
  }

  bool write(const char* file, unsigned long long value) {
    std::ofstream out(path_ + "/" + file);
    return static_cast<bool>(out << value << std::flush);
  }

  // Ends what runs in `path` and removes it; the kernel lets a cgroup go
  // only once its last process has been reaped, so rmdir is tried again.
  static void remove(const std::string& path) {
    std::error_code e;
    for (int k = 0; k < 100; k++) {
      std::istringstream procs(slurp(path + "/cgroup.procs"));
      for (long pid = 0; procs >> pid;) end(pid);
      if (fs::remove(path, e) || !fs::exists(path)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << path << " could not be removed: " << e.message();
  }

  static void sweep(const std::string& own) {
    std::error_code e;
    for (const auto& d : fs::directory_iterator(own, e)) {
      std::string name = d.path().filename().string();
      if (name.rfind("primsor-test-", 0) == 0 &&
          !alive(std::atol(name.c_str() + 13)))
        remove(d.path().string());
    }
  }

  std::string path_, refused_;
  bool v2_ = false;
};

}  // namespace

// Each layout's room, well to each side of it: rows of 1000 cells, about
// 4 KB a row, against cgroups of 16 MiB.
TEST(Cgroup, HoldsTheRowsAgainstEachLayoutsRoom) {
  if constexpr (!kCgroups) GTEST_SKIP() << "this system has no memory cgroups";
  std::string refused = procFilesRefused();
  if (!refused.empty()) GTEST_SKIP() << refused;
  const std::string v2Mount = "30 1 0:26 / @/cg rw - cgroup2 cgroup2 rw\n";
  const std::string v2Memory = "cpuset cpu io memory pids\n";
  const std::string limit = "16777216\n";  // 16 MiB
  const std::string none = "9223372036854771712\n";
  const std::string v1Mount =
      "35 31 0:32 /docker/c1 @/memory rw - cgroup cgroup rw,memory\n"
      "41 31 0:38 / @/unified rw - cgroup2 cgroup2 rw\n";
  const std::string v1Cgroup = "5:cpu:/docker/c1\n4:memory:/docker/c1\n0::/\n";
  const std::string big = dims(6000, 1000), fits = dims(2000, 1000);
  for (const Layout& c : std::vector<Layout>{
           {"v2, a limit at the namespace's root, as in a container",
            "0::/\n",
            v2Mount,
            {{"cg/cgroup.controllers", v2Memory},
             {"cg/memory.max", limit},
             {"cg/memory.current", "1048576\n"}},
            big,
            fits},
           {"v2, no limit",
            "0::/\n",
            v2Mount,
            {{"cg/cgroup.controllers", v2Memory},
             {"cg/memory.max", "max\n"},
             {"cg/memory.high", "max\n"}},
            "",
            big},
           {"v2, a limited parent over an unlimited child",
            "0::/a/b\n",
            v2Mount,
            {{"cg/cgroup.controllers", v2Memory},
             {"cg/a/memory.max", limit},
             {"cg/a/b/memory.max", "max\n"}},
            big,
            fits},
           {"v2, throttled past memory.high",
            "0::/a\n",
            v2Mount,
            {{"cg/cgroup.controllers", v2Memory},
             {"cg/a/memory.max", "max\n"},
             {"cg/a/memory.high", limit}},
            big,
            fits},
           {"v2, 10 MiB of the 16 held",
            "0::/a\n",
            v2Mount,
            {{"cg/cgroup.controllers", v2Memory},
             {"cg/a/memory.max", limit},
             {"cg/a/memory.current", "10485760\n"},
             {"cg/a/memory.stat", "anon 10485760\ninactive_file 0\n"}},
            fits,
            dims(200, 1000)},
           {"v2, 15 MiB of the 16 held, 14 of them inactive file pages",
            "0::/a\n",
            v2Mount,
            {{"cg/cgroup.controllers", v2Memory},
             {"cg/a/memory.max", limit},
             {"cg/a/memory.current", "15728640\n"},
             {"cg/a/memory.stat",
              "anon 1048576\nfile 14680064\nactive_file 0\n"
              "inactive_file 14680064\n"}},
            big,
            fits},
           {"v2 without the memory controller",
            "0::/a\n",
            v2Mount,
            {{"cg/cgroup.controllers", "cpu io pids\n"},
             {"cg/a/memory.max", "1048576\n"}},
            "",
            big},
           {"v2, a limit that does not parse",
            "0::/a\n",
            v2Mount,
            {{"cg/cgroup.controllers", v2Memory}, {"cg/a/memory.max", "16M\n"}},
            "",
            big},
           {"v2, a usage that does not parse",
            "0::/a\n",
            v2Mount,
            {{"cg/cgroup.controllers", v2Memory},
             {"cg/a/memory.max", limit},
             {"cg/a/memory.current", "-1\n"},
             {"cg/a/memory.stat", "inactive_file x\n"}},
            big,
            fits},
           {"v1, a hidden parent's limit, in a container",
            v1Cgroup,
            v1Mount,
            {{"unified/cgroup.controllers", "\n"},
             {"memory/memory.limit_in_bytes", none},
             {"memory/memory.usage_in_bytes", "1048576\n"},
             {"memory/memory.stat",
              "cache 0\nrss 1048576\nhierarchical_memory_limit 16777216\n"
              "hierarchical_memsw_limit 9223372036854771712\n"
              "total_inactive_file 0\n"}},
            big,
            fits},
           {"v1, the process's cgroup below the mount's root",
            "4:memory:/docker/c1/run\n0::/\n",
            v1Mount,
            {{"memory/memory.limit_in_bytes", none},
             {"memory/run/memory.limit_in_bytes", limit},
             {"memory/run/memory.stat", "total_inactive_file 0\n"}},
            big,
            fits},
           {"v1, no limit",
            v1Cgroup,
            v1Mount,
            {{"memory/memory.limit_in_bytes", none},
             {"memory/memory.stat",
              "hierarchical_memory_limit 9223372036854771712\n"}},
            "",
            big},
           {"files that do not parse",
            "memory\n4:\n",
            "35 31 0:32 / @/memory rw cgroup rw,memory\n\n- cgroup\n",
            {{"memory/memory.limit_in_bytes", limit}},
            "",
            big},
       }) {
    TempDir d;
    put(d.path() + "/proc/cgroup", at(c.cgroup, d.path()));
    put(d.path() + "/proc/mountinfo", at(c.mountinfo, d.path()));
    for (const auto& [file, text] : c.files) put(d.path() + "/" + file, text);
    Launch how;
    how.procFiles = d.path() + "/proc";
    if (!c.refused.empty()) {
      Outcome o = run(c.refused, 5, how);
      if (o.hung) return;  // each later case fails at once, naming it
      expectRefusedAtOnce(o, c.name + ": " + c.refused);
    }
    Outcome o = run(c.runs, 5, how);
    if (o.hung) return;
    int n = 0, m = 0;
    std::istringstream(c.runs) >> n >> m;
    EXPECT_TRUE(sameBytes(o.out, printed(o, n, m))) << c.name;
    EXPECT_EQ(o.err, "") << c.name;
    EXPECT_EQ(o.status, 0) << c.name;
  }
}

// Within a cgroup a run keeps room beside its rows, as the manual says: a
// 512th more for the page tables, 1 MiB for its own pages, and its output,
// n rows of 2 m + 1 bytes, up to 3 MiB, for an output file's dirty pages.
// A v2 layout whose room is just that, for rows whose cost is measured, runs
// whole; a byte less is refused at once. And a room below the slack refuses
// even a matrix of one cell.
TEST(Cgroup, KeepsTheRunsSlackToTheByte) {
  if constexpr (!kCgroups) GTEST_SKIP() << "this system has no memory cgroups";
  if constexpr (!kMeasuredHeap)
    GTEST_SKIP() << "a row's cost is measured on glibc's heap only";
  std::string refused = procFilesRefused();
  if (!refused.empty()) GTEST_SKIP() << refused;
  struct Case {
    long long n;
    int m;
  };
  // Output of 1.5 MiB, under the 3 MiB; of 8 MiB, over it.
  for (Case c : {Case{786, 1000}, Case{4000, 1000}}) {
    const unsigned long long rows = c.n * rowCost(c.m);
    const unsigned long long output = c.n * (2ull * c.m + 1);
    const unsigned long long room =
        MiB + std::min(output, 3 * MiB) + (rows + 511) / 512 * 513;
    for (unsigned long long limit : {room, room - 1}) {
      TempDir d;
      put(d.path() + "/proc/cgroup", "0::/\n");
      put(d.path() + "/proc/mountinfo",
          at("30 1 0:26 / @/cg rw - cgroup2 cgroup2 rw\n", d.path()));
      put(d.path() + "/cg/cgroup.controllers", "memory\n");
      put(d.path() + "/cg/memory.max", std::to_string(limit) + "\n");
      Launch how;
      how.procFiles = d.path() + "/proc";
      std::string input = dims(c.n, c.m);
      Outcome o = run(input, 5, how);
      if (o.hung) return;
      std::string what = input + "in " + std::to_string(limit) + " bytes";
      if (limit == room) {
        EXPECT_TRUE(sameBytes(o.out, printed(o, static_cast<int>(c.n), c.m)))
            << what;
        EXPECT_EQ(o.status, 0) << what;
      } else {
        expectRefusedAtOnce(o, what);
      }
    }
  }
  TempDir d;
  put(d.path() + "/proc/cgroup", "0::/\n");
  put(d.path() + "/proc/mountinfo",
      at("30 1 0:26 / @/cg rw - cgroup2 cgroup2 rw\n", d.path()));
  put(d.path() + "/cg/cgroup.controllers", "memory\n");
  put(d.path() + "/cg/memory.max", std::to_string(MiB / 2) + "\n");
  Launch how;
  how.procFiles = d.path() + "/proc";
  Outcome o = run("1 1\n", 5, how);
  if (o.hung) return;
  expectRefusedAtOnce(o, "1 x 1 in half a MiB");
}

// cgroup v1's unlimited value, the most that its page counter holds, limits
// nothing: on a machine faked to 16 EiB, a matrix of 12 EiB that the machine
// would hold passes the check and goes on to ask for its row table, which the
// capped heap then refuses.
TEST(Cgroup, TakesVOnesUnlimitedValueForNoLimit) {
  if constexpr (!kCgroups || !kMeteredNew || sizeof(size_t) < 8)
    GTEST_SKIP() << "needs cgroups, a heap meter and a 64-bit build";
  std::string refused = procFilesRefused();
  if (!refused.empty()) GTEST_SKIP() << refused;
  TempDir d;
  put(d.path() + "/proc/cgroup", "4:memory:/\n");
  put(d.path() + "/proc/mountinfo",
      at("35 31 0:32 / @/memory rw - cgroup cgroup rw,memory\n", d.path()));
  put(d.path() + "/memory/memory.limit_in_bytes", "9223372036854771712\n");
  put(d.path() + "/memory/memory.stat",
      "hierarchical_memory_limit 9223372036854771712\n");
  Launch how;
  how.procFiles = d.path() + "/proc";
  how.memory = ~0ull;
  how.heapCap = 64 * MiB;
  const long long n = 1500000000, m = 2147483647;
  Outcome o = run(dims(n, m), 5, how);
  if (o.hung) return;
  EXPECT_EQ(o.out, kPrompts);
  EXPECT_EQ(o.err, kMemory);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.meter.largest,
            static_cast<long long>(n * sizeof(std::vector<int>)));
}

// In a real cgroup: a matrix beyond it is refused at once; and between a
// matrix that fits and one refused, the rows are halved until one row more is
// refused than runs whole, each run either of the two, to a disk file, and
// none ended by the OOM killer. Rows of 1000 cells in 64 MiB, of which the
// rows let through hold 90% at least; and of 1 cell, the most rows and the
// most page tables for their bytes, in 16 MiB.
TEST(Cgroup, RunsWhatARealCgroupHoldsAndRefusesOneRowMore) {
  if constexpr (*kNoRealCgroup != '\0') GTEST_SKIP() << kNoRealCgroup;
  // On a disk: a file on tmpfs would be charged as memory that the kernel
  // cannot write out. The temporary folder where it is on one, else the
  // build's; a killed run's file is swept by the next.
  std::string folder = tempFolder();
  if (onTmpfs(folder)) folder = BUILD_FOLDER;
  if (onTmpfs(folder))
    GTEST_SKIP() << tempFolder() << " and " << folder << " are on tmpfs";
  sweepLeftovers(folder);
  std::string out =
      folder + "/primsor-test-" + std::to_string(ownPid()) + "-cgroup.out";
  struct Cleanup {
    std::string path;
    ~Cleanup() { std::remove(path.c_str()); }
  } cleanup{out};
  // Whether n rows of m cells run whole (1) or are refused at once (0), as
  // the one program in a new cgroup of `limit` bytes; -1 for neither, which
  // fails, or where no cgroup can be made.
  std::string refused;
  auto tried = [&](unsigned long long limit, long long n, int m) {
    Cgroup cg(limit);
    refused = cg.refused();
    if (!refused.empty()) return -1;
    Launch how;
    how.cgroup = cg.path();
    how.stdoutPath = out;
    std::ofstream(out, std::ios::trunc).close();
    Outcome o = run(dims(n, m), 7, how);
    if (o.hung) return -1;
    std::string got = slurp(out);
    std::string what = std::to_string(n) + " x " + std::to_string(m);
    EXPECT_EQ(cg.oomKills(), 0) << what;
    if (o.status == 0) {
      EXPECT_TRUE(sameBytes(got, printed(o, static_cast<int>(n), m, got)))
          << what;
      EXPECT_EQ(o.err, "") << what;
      return 1;
    }
    o.out = got;
    expectRefusedAtOnce(o, what + ", ");
    return o.status == 1 && o.err == kMemory ? 0 : -1;
  };

  int k = tried(64 * MiB, 5000, 5000);
  if (!refused.empty()) GTEST_SKIP() << refused;
  EXPECT_EQ(k, 0);
  for (auto [limit, m] : {std::pair{64 * MiB, 1000}, std::pair{16 * MiB, 1}}) {
    long long fits = 0, over = static_cast<long long>(limit / (4ull * m));
    k = tried(limit, over, m);
    ASSERT_EQ(k, 0) << over << " x " << m << " must be refused";
    while (over - fits > 1 && k >= 0) {
      long long n = (fits + over) / 2;
      k = tried(limit, n, m);
      (k == 1 ? fits : over) = n;
    }
    EXPECT_EQ(over - fits, 1) << m;
    if (m == 1000) {
      EXPECT_GE(static_cast<unsigned long long>(fits) * 4 * m, limit / 10 * 9)
          << fits << " rows";
    }
  }
}
