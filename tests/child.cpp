#include "child.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "expected.h"

namespace {

// Whether a run has made no progress, no CPU used and no byte sent to the
// test, for `seconds`; asked at least once a second with what it has used and
// sent so far. cpu is -1 where it cannot be read.
class Stillness {
 public:
  explicit Stillness(int seconds) : seconds_(seconds) {}
  bool still(long long cpu, size_t bytes) {
    auto now = std::chrono::steady_clock::now();
    if (cpu != cpu_ || bytes != bytes_) {
      cpu_ = cpu;
      bytes_ = bytes;
      since_ = now;
    }
    return now - since_ >= std::chrono::seconds(seconds_);
  }

 private:
  int seconds_;
  long long cpu_ = -2;
  size_t bytes_ = 0;
  std::chrono::steady_clock::time_point since_;
};

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

Meter readMeter(const std::string& report) {
  Meter m;
  std::istringstream in(report);
  std::string name;
  long long value = 0;
  while (in >> name >> value) {
    if (name == "started") m.started = value == 1;
    if (name == "peak") m.peak = value;
    if (name == "largest") m.largest = value;
    if (name == "draws") m.draws = value;
    if (name == "out") m.out = value;
    if (name == "err") m.err = value;
    if (name == "errheld") m.errHeld = value;
    if (name == "heap") m.heap = value;
  }
  return m;
}

// s with its line ends shown, as a failure message quotes it.
std::string shown(const std::string& s) {
  std::string t;
  for (char c : s)
    t += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
  return t;
}

// The seconds without progress that end a run as waiting.
int stillOf(const Launch& how) { return how.still ? how.still : Child::kStill; }

// The test whose run hung last, and that run's input.
const ::testing::TestInfo* hungIn = nullptr;
std::string hungOn;

}  // namespace

// ---- Platform: a temporary file, and the program started on pipes ----
// Process starts PRIMSOR_PATH with standard input, output and error on pipes
// (standard output on a file when the launch names one), writes to its input,
// reads its output with a deadline and waits for its end.
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

std::string tempFolder() {
  char dir[MAX_PATH + 1];
  DWORD k = GetTempPathA(MAX_PATH + 1, dir);
  check(k > 0 && k < sizeof dir, "GetTempPath");
  return dir;
}

// GetTempFileName's names carry no process to tell a killed one's by.
void sweepLeftovers(const std::string&) {}

TempFile::TempFile() {
  char name[MAX_PATH + 1];
  check(GetTempFileNameA(tempFolder().c_str(), "pst", 0, name) != 0,
        "GetTempFileName");
  path_ = name;
}

namespace {

// A pipe: the end that the program inherits, and the test's own.
void openPipe(HANDLE& theirs, HANDLE& ours, bool forReading) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE r, w;
  check(CreatePipe(&r, &w, &sa, 0) != 0, "CreatePipe");
  theirs = forReading ? r : w;
  ours = forReading ? w : r;
  SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
}

// Appends what h has ready to `to`: 1 when it had some, 0 when none yet, -1
// at its end.
int drain(HANDLE h, std::string& to) {
  DWORD ready = 0;
  if (!PeekNamedPipe(h, nullptr, 0, nullptr, &ready, nullptr)) return -1;
  if (ready == 0) return 0;
  std::string b(ready, '\0');
  DWORD k = 0;
  if (!ReadFile(h, &b[0], ready, &k, nullptr) || k == 0) return -1;
  to.append(b, 0, k);
  return 1;
}

}  // namespace

class Child::Process {
 public:
  Process(const Launch& how, const std::string&, const std::string&)
      : still_(stillOf(how)), commitCap_(how.commitCap) {
    HANDLE in, out, err;
    openPipe(in, in_, true);
    openPipe(out, out_, false);
    openPipe(err, err_, false);
    if (!how.stdoutPath.empty()) {
      SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
      CloseHandle(out);
      out = CreateFileA(how.stdoutPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                        &sa, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      check(out != INVALID_HANDLE_VALUE, "open stdout");
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    std::string command = "\"" PRIMSOR_PATH "\"";
    PROCESS_INFORMATION pi{};
    // Wine has failed a start under load, once in a CI run: a start is tried
    // three times before that is an error.
    BOOL ok = FALSE;
    for (int k = 0; k < 3 && !ok; k++) {
      if (k > 0) Sleep(200);
      ok = CreateProcessA(PRIMSOR_PATH, &command[0], nullptr, nullptr, TRUE, 0,
                          nullptr, nullptr, &si, &pi);
    }
    DWORD why = ok ? 0 : GetLastError();
    for (HANDLE h : {in, out, err}) CloseHandle(h);
    check(ok != 0, ("CreateProcess: error " + std::to_string(why)).c_str());
    process_ = pi.hProcess;
    thread_ = pi.hThread;
    if (how.noReader) close(out_);
  }

  ~Process() {
    if (process_) {
      TerminateProcess(process_, 1);
      WaitForSingleObject(process_, INFINITE);
    }
    for (HANDLE h : {process_, thread_, in_, out_, err_}) close(h);
  }

  void send(const std::string& s) {
    DWORD k = 0;
    size_t done = 0;
    while (done < s.size() &&
           WriteFile(in_, s.data() + done, static_cast<DWORD>(s.size() - done),
                     &k, nullptr))
      done += k;  // a failed write: the program has stopped reading
  }

  void closeInput() { close(in_); }

  // Appends standard output to `to` until `done` says so, the program ends
  // or it makes no progress for kStill seconds; a program that spins past its
  // CPU limit is ended.
  template <class Done>
  void readOut(std::string& to, Done done) {
    Stillness w(still_);
    while (!done() && out_ && !spun()) {
      int got = drain(out_, to);
      if (got < 0) close(out_);
      if (got == 0) {
        if (w.still(static_cast<long long>(used_), to.size())) return;
        Sleep(1);
      }
    }
  }

  // Reads both streams to their end, and the exit status; a program that
  // spins past its CPU limit, that makes no progress for kStill seconds or
  // that commits more than its cap, is ended.
  void finish(std::string& out, std::string& err, Outcome& o) {
    Stillness w(still_);
    bool waited = false;
    while ((out_ || err_) && !o.capped && !spun() && !waited) {
      o.capped = commitCap_ && committed() > commitCap_;
      int got = 0;
      for (auto [h, to] : {std::pair<HANDLE*, std::string*>{&out_, &out},
                           std::pair<HANDLE*, std::string*>{&err_, &err}}) {
        if (!*h) continue;
        int k = drain(*h, *to);
        if (k < 0) close(*h);
        got += k > 0;
      }
      if (!got) {
        waited =
            w.still(static_cast<long long>(used_), out.size() + err.size());
        Sleep(1);
      }
    }
    o.spun = spun_;
    o.hung = spun_ || waited;
    if (o.hung || o.capped) TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process_, &status);
    close(process_);
    o.status = o.hung || o.capped ? -1 : static_cast<int>(status);
    o.cpuUs = static_cast<long long>(used_ / 10);
  }

 private:
  // Whether the program has used up its CPU time, read every 100 ms into
  // used_; it is ended then. The time is that of its one thread: Wine answers
  // GetProcessTimes for another process with the caller's own times.
  bool spun() {
    auto now = std::chrono::steady_clock::now();
    if (spun_ || now < nextCpuCheck_) return spun_;
    nextCpuCheck_ = now + std::chrono::milliseconds(100);
    FILETIME created, ended, kernel, user;
    if (GetThreadTimes(thread_, &created, &ended, &kernel, &user))
      used_ = ticks(kernel) + ticks(user);
    spun_ = used_ > 10000000ull * kCpuLimit;
    if (spun_) TerminateProcess(process_, 1);
    return spun_;
  }

  static unsigned long long ticks(FILETIME t) {  // in 100 ns
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
           t.dwLowDateTime;
  }

  // The bytes that the program has committed, private and not shared; past
  // any cap when they cannot be read, so that the run is ended, not left to
  // grow.
  unsigned long long committed() const {
    PROCESS_MEMORY_COUNTERS c{};
    c.cb = sizeof c;
    return GetProcessMemoryInfo(process_, &c, sizeof c) ? c.PagefileUsage
                                                        : ULLONG_MAX;
  }

  static void close(HANDLE& h) {
    if (h) CloseHandle(h);
    h = nullptr;
  }

  int still_;
  unsigned long long commitCap_;
  HANDLE process_ = nullptr, thread_ = nullptr;
  HANDLE in_ = nullptr, out_ = nullptr, err_ = nullptr;
  bool spun_ = false;
  unsigned long long used_ = 0;  // CPU time, in 100 ns
  std::chrono::steady_clock::time_point nextCpuCheck_;
};

std::string procFilesRefused() { return "Windows has no memory cgroups"; }

#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __APPLE__
#include <libproc.h>
#endif
#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#endif
#include <cerrno>
#include <cstring>

extern char** environ;

std::string tempFolder() {
  const char* d = getenv("TMPDIR");
  return d != nullptr && *d != '\0' ? d : "/tmp";
}

void sweepLeftovers(const std::string& folder) {
  std::error_code e;
  for (const auto& f : std::filesystem::directory_iterator(folder, e)) {
    std::string name = f.path().filename().string();
    long pid =
        name.rfind("primsor-test-", 0) == 0 ? std::atol(name.c_str() + 13) : 0;
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      std::filesystem::remove_all(f.path(), e);
  }
}

// Named for the process, so that the files of one that was killed are told
// from those of one that runs, and swept by the next to make one.
TempFile::TempFile() {
  static bool swept = false;
  std::string folder = tempFolder();
  if (!swept) sweepLeftovers(folder);
  swept = true;
  std::string name =
      folder + "/primsor-test-" + std::to_string(getpid()) + "-XXXXXX";
  int fd = mkstemp(&name[0]);
  check(fd >= 0, "mkstemp");
  ::close(fd);
  path_ = name;
}

namespace {

// Both ends of a pipe, kept from the program's other descriptors.
void openPipe(int fds[2]) {
  check(pipe(fds) == 0, "pipe");
  for (int k = 0; k < 2; k++) fcntl(fds[k], F_SETFD, FD_CLOEXEC);
}

// Appends what fd has to `to`; false at its end.
bool drain(int fd, std::string& to) {
  char b[65536];
  ssize_t k = read(fd, b, sizeof b);
  if (k > 0) to.append(b, static_cast<size_t>(k));
  return k > 0;
}

// The CPU time that a running program has used so far, in any unit; -1 where
// it cannot be read.
long long cpuOf(pid_t pid) {
#if defined(__linux__)
  // Its time on the CPU, in ns: ticks would move too seldom at a small share.
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  return in >> ns ? ns : -1;
#elif defined(__APPLE__)
  rusage_info_v0 r{};
  if (proc_pid_rusage(pid, RUSAGE_INFO_V0,
                      reinterpret_cast<rusage_info_t*>(&r)) != 0)
    return -1;
  return static_cast<long long>(r.ri_user_time + r.ri_system_time);
#else
  (void)pid;
  return -1;
#endif
}

// Puts the process that is about to start the program where `how` says:
// into a cgroup, and into a mount namespace of its own whose /proc/self files
// are those of how.procFiles. False, with errno set and `failed` naming the
// step, when it cannot.
bool enter(const Launch& how, const char*& failed) {
#ifdef __linux__
  if (!how.cgroup.empty()) {
    failed = "joining the cgroup";
    std::ofstream procs(how.cgroup + "/cgroup.procs");
    if (!(procs << getpid() << std::flush)) return false;
  }
  if (how.procFiles.empty()) return true;
  // Unprivileged, the namespace needs a user namespace of its own too, in
  // which this user is root.
  uid_t uid = geteuid();
  gid_t gid = getegid();
  failed = "unshare";
  if (unshare(CLONE_NEWNS | (uid == 0 ? 0 : CLONE_NEWUSER)) != 0) return false;
  if (uid != 0) {
    failed = "mapping the user";
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream u("/proc/self/uid_map"), g("/proc/self/gid_map");
    if (!(u << "0 " << uid << " 1" << std::flush) ||
        !(g << "0 " << gid << " 1" << std::flush))
      return false;
  }
  failed = "making the mounts private";
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return false;
  for (const char* name : {"cgroup", "mountinfo"}) {
    failed = name;
    std::string from = how.procFiles + "/" + name;
    std::string to = std::string("/proc/self/") + name;
    if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0)
      return false;
  }
  return true;
#else
  // Nothing to join or bind here: a launch that asks for either fails.
  failed = "no memory cgroups on this system";
  errno = ENOSYS;
  return how.cgroup.empty() && how.procFiles.empty();
#endif
}

void limit(int resource, unsigned long long soft, unsigned long long hard = 0) {
  if (soft == 0) return;
  rlimit r{static_cast<rlim_t>(soft), static_cast<rlim_t>(hard ? hard : soft)};
  setrlimit(resource, &r);
}

}  // namespace

class Child::Process {
 public:
  Process(const Launch& how, const std::string& clockFile,
          const std::string& meterFile)
      : still_(stillOf(how)) {
    // The program may end before it reads what a test sends it.
    signal(SIGPIPE, SIG_IGN);

    int in[2], out[2], err[2];
    openPipe(in);
    openPipe(out);
    openPipe(err);
    int sink = out[1];
    if (!how.stdoutPath.empty()) {
      sink = open(how.stdoutPath.c_str(), O_WRONLY | O_CLOEXEC);
      check(sink >= 0, "open stdout");
    }

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "GLIBC_TUNABLES=", 15) != 0) env.emplace_back(*e);
    std::string preload = FAKE_TIME_LIB ":" METER_LIB;
    if (how.memory || how.memoryUnknown) {
      preload += ":" FAKE_MEMORY_LIB;
      env.push_back("FAKE_MEMORY=" + (how.memoryUnknown
                                          ? std::string("fail")
                                          : std::to_string(how.memory)));
      // A faked machine is the only limit, whatever container the test is
      // in, unless the test shows the run cgroups of its own.
      if (how.procFiles.empty()) env.push_back("FAKE_NO_CGROUP=1");
    }
    std::vector<std::string> args;
#if defined(PRIMSOR_EMULATOR)
    // Started as a guest of the emulator that runs this test program, through
    // qemu-user's options: the libraries are preloaded into the guest, not
    // into the emulator; the address space and the stack are the guest's
    // own, since the emulator ignores setrlimit() for those.
    const std::string emulator = PRIMSOR_EMULATOR;
    for (size_t at = 0, end = 0; end != std::string::npos; at = end + 1) {
      end = emulator.find('|', at);
      args.push_back(emulator.substr(at, end - at));
    }
    args.insert(args.end(), {"-E", "LD_PRELOAD=" + preload});
    if (how.addressSpace && *kNoGuestSpace == '\0')
      args.insert(args.end(), {"-R", std::to_string(how.addressSpace)});
    if (how.stack) args.insert(args.end(), {"-s", std::to_string(how.stack)});
#elif defined(__APPLE__)
    // Each library replaces its functions through its interposing section.
    env.push_back("DYLD_INSERT_LIBRARIES=" + preload);
#else
    env.push_back("LD_PRELOAD=" + preload);
#endif
    args.push_back(PRIMSOR_PATH);
    env.push_back("FAKE_TIME_FILE=" + clockFile);
    env.push_back("METER_FILE=" + meterFile);
    // The meter reads glibc's chunks in use, among which glibc counts the
    // freed ones that it caches for the next request of their size: with no
    // cache, a row's cost is the same whatever was freed before the rows.
    const char* tunables = getenv("GLIBC_TUNABLES");
    env.push_back(std::string("GLIBC_TUNABLES=") +
                  (tunables != nullptr ? std::string(tunables) + ":" : "") +
                  "glibc.malloc.tcache_count=0");
    if (how.heapCap) env.push_back("METER_CAP=" + std::to_string(how.heapCap));
    if (how.clockAtFirstNew >= 0)
      env.push_back("METER_CLOCK=" + std::to_string(how.clockAtFirstNew));
    if (how.trapWrites)
      env.push_back("METER_WRITES=" + std::to_string(how.fault.call) + " " +
                    std::to_string(how.fault.after) + " " +
                    std::to_string(how.fault.error));
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    pid_ = fork();
    check(pid_ >= 0, "fork");
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(sink, 1);
      dup2(err[1], 2);
      signal(SIGPIPE, SIG_DFL);
      // SIGXCPU at the CPU limit, and no core: it takes seconds to write.
      limit(RLIMIT_CPU, kCpuLimit, kCpuLimit + 5);
      rlimit none{0, 0};
      setrlimit(RLIMIT_CORE, &none);
      if (!kEmulated) {
        limit(RLIMIT_AS, how.addressSpace);
        limit(RLIMIT_STACK, how.stack);
      }
      if (how.fileSize) {
        limit(RLIMIT_FSIZE, how.fileSize);
        signal(SIGXFSZ, SIG_IGN);  // a write past it fails instead
      }
      const char* failed = "";
      if (!enter(how, failed)) {
        // Said on the run's standard error, which the test compares.
        std::string why =
            std::string("child: ") + failed + ": " + strerror(errno) + "\n";
        (void)!write(2, why.data(), why.size());
        _exit(126);
      }
#ifdef PRIMSOR_EMULATOR
      // The emulator is named as its toolchain names it, found on PATH.
      execvpe(argv[0], argv.data(), envp.data());
#else
      execve(argv[0], argv.data(), envp.data());
#endif
      _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (sink != out[1]) ::close(sink);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    if (how.noReader) close(out_);
  }

  ~Process() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int* fd : {&in_, &out_, &err_}) close(*fd);
  }

  void send(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      ssize_t k = write(in_, s.data() + done, s.size() - done);
      if (k <= 0) return;  // the program has stopped reading
      done += static_cast<size_t>(k);
    }
  }

  void closeInput() { close(in_); }

  // As on Windows: `to` grows until `done`, the end of the output, or no
  // progress for kStill seconds.
  template <class Done>
  void readOut(std::string& to, Done done) {
    Stillness w(still_);
    while (!done() && out_ >= 0) {
      pollfd p{out_, POLLIN, 0};
      int k = poll(&p, 1, 1000);
      if (k > 0 && !drain(out_, to)) close(out_);
      if (k == 0 && w.still(cpuOf(pid_), to.size())) return;
    }
  }

  void finish(std::string& out, std::string& err, Outcome& o) {
    pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    Stillness w(still_);
    bool waited = false;
    while ((p[0].fd >= 0 || p[1].fd >= 0) && !waited) {
      int k = poll(p, 2, 1000);
      std::string* to[2] = {&out, &err};
      for (int i = 0; i < 2 && k > 0; i++)
        if (p[i].revents && !drain(p[i].fd, *to[i])) p[i].fd = -1;
      waited = w.still(cpuOf(pid_), out.size() + err.size());
    }
    if (waited) kill(pid_, SIGKILL);

    int status = 0;
    rusage used{};
    wait4(pid_, &status, 0, &used);
    pid_ = -1;
    o.cpuUs = (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1000000ll +
              used.ru_utime.tv_usec + used.ru_stime.tv_usec;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.signal = WIFSIGNALED(status) && !waited ? WTERMSIG(status) : 0;
    // The CPU limit: SIGXCPU, which nothing else sends, or SIGKILL at its
    // hard end, which comes only past its soft one.
    o.spun = o.signal == SIGXCPU ||
             (o.signal == SIGKILL && o.cpuUs >= kCpuLimit * 1000000ll);
    o.hung = o.spun || waited;
    if (o.hung) o.signal = 0;
  }

 private:
  static void close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  int still_;
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
};

std::string procFilesRefused() {
  if constexpr (!kCgroups) return "this system has no memory cgroups";
  // Tried in a process of its own, with empty files.
  TempFile cgroup, mountinfo;
  std::string dir = cgroup.path() + ".d";
  check(mkdir(dir.c_str(), 0700) == 0, "mkdir");
  check(rename(cgroup.path().c_str(), (dir + "/cgroup").c_str()) == 0 &&
            rename(mountinfo.path().c_str(), (dir + "/mountinfo").c_str()) == 0,
        "rename");
  int fds[2];
  openPipe(fds);
  pid_t pid = fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    Launch how;
    how.procFiles = dir;
    const char* failed = "";
    std::string why;
    if (!enter(how, failed)) why = std::string(failed) + ": " + strerror(errno);
    (void)!write(fds[1], why.data(), why.size());
    _exit(0);
  }
  ::close(fds[1]);
  std::string why;
  while (drain(fds[0], why)) {
  }
  ::close(fds[0]);
  waitpid(pid, nullptr, 0);
  for (const char* name : {"/cgroup", "/mountinfo"})
    unlink((dir + name).c_str());
  rmdir(dir.c_str());
  return why.empty() ? "" : "a mount namespace cannot be made here: " + why;
}

#endif
// ---- end of platform section ----

#if defined(__GLIBC__) && !defined(PRIMSOR_SANITIZE)
#include <malloc.h>

namespace {
size_t heapUsed() {
  struct mallinfo2 i = mallinfo2();
  return i.uordblks + i.hblkhd;
}
}  // namespace
#else
namespace {
size_t heapUsed() { return 0; }
}  // namespace
#endif

unsigned long long rowCost(int m) {
  if constexpr (!kMeasuredHeap) return 0;
  std::map<size_t, int> seen;
  std::vector<std::vector<int>> a(1000);
  for (auto& row : a) {
    size_t before = heapUsed();
    row.resize(static_cast<size_t>(m));
    seen[heapUsed() - before]++;
  }
  auto most = std::max_element(seen.begin(), seen.end(), [](auto& x, auto& y) {
    return x.second < y.second;
  });
  return sizeof(std::vector<int>) + most->first;
}

TempFile::~TempFile() { std::remove(path_.c_str()); }

std::string TempFile::read() const {
  std::ifstream in(path_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Clock::set(long long seconds) {
  seconds_ = seconds;
  std::ofstream(path(), std::ios::trunc) << seconds << '\n';
}

namespace {

// The limits that `how` starts a run under here, for the line that reports a
// hang: those that this platform applies.
std::string limitsOf(const Launch& how) {
  std::string s;
  auto add = [&s](const char* what, unsigned long long bytes) {
    if (bytes == 0) return;
    s += (s.empty() ? "; under " : ", ") + std::string(what) + " of " +
         std::to_string(bytes) + " bytes";
  };
  if constexpr (kLimits) {
    if (*kNoGuestSpace == '\0') add("an address-space limit", how.addressSpace);
    add("a file-size limit", how.fileSize);
    add("a stack limit", how.stack);
  }
  if constexpr (kMeteredNew) add("a heap cap", how.heapCap);
  if constexpr (kCommitWatch) add("a commit cap", how.commitCap);
  return s;
}

}  // namespace

Child::Child(const Clock& clock, const Launch& how)
    : clock_(clock), still_(stillOf(how)), limits_(limitsOf(how)) {
  started_ = static_cast<long long>(std::time(nullptr));
  startedAt_ = std::chrono::steady_clock::now();
  p_ = std::make_unique<Process>(how, clock.path(), meter_.path());
}

Child::~Child() = default;

void Child::send(const std::string& s) {
  sent_ += s;
  p_->send(s);
}

std::string Child::readUntil(const std::string& until) {
  p_->readOut(pending_,
              [&] { return pending_.find(until) != std::string::npos; });
  size_t at = pending_.find(until);
  size_t end = at == std::string::npos ? pending_.size() : at + until.size();
  std::string got = pending_.substr(0, end);
  pending_.erase(0, end);
  return got;
}

// With CHILD_LOG naming a file, each finished run adds a line to it: the
// test, the run's CPU in microseconds and its wall time in milliseconds, and
// its input; so the most that correct runs take can be measured.
void Child::logRun(const Outcome& o) const {
  const char* path = std::getenv("CHILD_LOG");
  if (path == nullptr) return;
  auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - startedAt_);
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::ofstream(path, std::ios::app)
      << (test ? std::string(test->test_suite_name()) + "." + test->name()
               : std::string("-"))
      << ' ' << o.cpuUs << ' ' << wall.count() << ' ' << shown(sent_) << '\n';
}

Outcome Child::finish(bool closeInput) {
  if (closeInput) p_->closeInput();
  Outcome o;
  o.out = std::move(pending_);
  p_->finish(o.out, o.err, o);
  if (o.spun)
    ADD_FAILURE() << "the run spun: ended by its CPU limit of " << kCpuLimit
                  << " s, having used " << o.cpuUs / 1000 << " ms" << limits_
                  << "; its input: \"" << shown(sent_) << "\"";
  else if (o.hung)
    ADD_FAILURE() << "the run waited: ended once it had used no CPU and "
                     "written nothing for "
                  << still_ << " s" << limits_ << "; its input: \""
                  << shown(sent_) << "\"";
  if (o.hung) {
    hungIn = ::testing::UnitTest::GetInstance()->current_test_info();
    hungOn = sent_;
  }
  o.meter = readMeter(meter_.read());
  logRun(o);
  if constexpr (kPreload) {
    o.first = o.last = clock_.seconds();
  } else {
    o.first = started_;
    o.last = static_cast<long long>(std::time(nullptr));
  }
  return o;
}

Outcome run(const std::string& input, long long seconds, const Launch& how) {
  // A test stops at its first hang: a later case would most likely hang the
  // same way, and each costs minutes.
  if (hungIn != nullptr &&
      hungIn == ::testing::UnitTest::GetInstance()->current_test_info()) {
    ADD_FAILURE() << "not run, since the run on \"" << shown(hungOn)
                  << "\" hung before it: \"" << shown(input) << "\"";
    Outcome o;
    o.hung = true;
    return o;
  }
  Clock clock(seconds);
  Child c(clock, how);
  c.send(input);
  return c.finish();
}

std::string printed(const Outcome& o, int n, int m, const std::string& got) {
  return outputIn(n, m, static_cast<unsigned>(o.first),
                  static_cast<unsigned>(o.last), got);
}

std::string printed(const Outcome& o, int n, int m) {
  return printed(o, n, m, o.out);
}

::testing::AssertionResult sameBytes(const std::string& got,
                                     const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) at++;
  size_t from = at < 20 ? 0 : at - 20;
  auto around = [from](const std::string& s) {
    return shown(s.substr(from, 40));
  };
  return ::testing::AssertionFailure()
         << got.size() << " bytes where " << want.size()
         << " were due; the first difference at byte " << at << ": got \""
         << around(got) << "\", due \"" << around(want) << "\"";
}
