// Runs the built program with its standard streams on pipes: its clock pinned
// by the preloaded fake time() where a library can be preloaded, the machine's
// own on Windows.
#ifndef CHILD_H
#define CHILD_H

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

// ---- Platform: what a test can make happen here ----
#ifdef _WIN32
// Nothing can be preloaded into a Windows program: its clock is the machine's,
// and nothing meters it or limits it.
constexpr bool kPreload = false;
constexpr bool kLimits = false;
// A write to a pipe whose reader has gone fails; no signal ends the run.
constexpr int kPipeSignal = 0;
// The committed memory of a running program can be read, as the test watches
// it (GetProcessMemoryInfo).
constexpr bool kCommitWatch = true;
#else
#include <csignal>
constexpr bool kCommitWatch = false;
constexpr bool kPreload = true;
constexpr bool kLimits = true;  // setrlimit()
constexpr int kPipeSignal = SIGPIPE;
#endif

// Whether the preloaded meter stands in for the program's operator new: the
// sanitizers own it.
#ifdef PRIMSOR_SANITIZE
constexpr bool kMeteredNew = false;
#else
constexpr bool kMeteredNew = kPreload;
#endif

// Whether the preloaded meter can trap the program's writes here.
#if defined(__linux__) && defined(__x86_64__)
constexpr bool kWriteTrap = true;
#else
constexpr bool kWriteTrap = false;
#endif

// Whether the test programs run under an emulator (qemu-user, for a Linux
// cross build), which starts the program too; and, where it cannot limit the
// guest's address space, why.
#ifdef PRIMSOR_EMULATOR
constexpr bool kEmulated = true;
#else
constexpr bool kEmulated = false;
#endif
#ifdef PRIMSOR_NO_GUEST_SPACE
constexpr const char* kNoGuestSpace = PRIMSOR_NO_GUEST_SPACE;
#else
constexpr const char* kNoGuestSpace = "";
#endif

// Whether there is a device that takes no byte, for a write that must fail;
// and memory cgroups, which a run can join (Launch::cgroup) or be shown in
// made-up layouts (Launch::procFiles).
#ifdef __linux__
constexpr bool kDevFull = true;
constexpr bool kCgroups = true;
#else
constexpr bool kDevFull = false;
constexpr bool kCgroups = false;
#endif

// Whether a row's cost can be measured on the heap that the program shares
// with the tests (rowCost): glibc's, natively or emulated; not under the
// sanitizers, which own the heap.
#if defined(__GLIBC__) && !defined(PRIMSOR_SANITIZE)
constexpr bool kMeasuredHeap = true;
#else
constexpr bool kMeasuredHeap = false;
#endif
// ---- end of platform section ----

// What a row of m cells takes, as the heap that the program shares with the
// tests lays it out (kMeasuredHeap): its vector, and the block that most rows
// take. Now and then a row costs more, where the heap grows, or less, where
// it reuses a block that it held already. 0 where it is not measured.
unsigned long long rowCost(int m);

// The temporary folder: TMPDIR's, or /tmp; on Windows, GetTempPath's.
std::string tempFolder();

// Removes what the tests of a process that is gone left in `folder`, its
// files and folders named primsor-test-PID-*; those of a test that was
// killed. POSIX only.
void sweepLeftovers(const std::string& folder);

// A new empty file in the temporary folder, removed with the object; the
// first one a process makes sweeps the folder first.
class TempFile {
 public:
  TempFile();
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }
  std::string read() const;

 private:
  std::string path_;
};

// A file holding the seconds that the program's time() answers, where it is
// preloaded (kPreload); elsewhere the program reads the machine's clock.
class Clock : public TempFile {
 public:
  explicit Clock(long long seconds) { set(seconds); }
  void set(long long seconds);
  long long seconds() const { return seconds_; }

 private:
  long long seconds_ = 0;
};

// A write to standard output that fails, as a pipe or device can fail it and
// then take the next one again: call `call` to write(), counted from 1, fails
// with `error`, after writing `after` bytes of it (a short write, so that the
// call after it is the one that fails).
struct WriteFault {
  long long call = 0;  // 0: none fails
  size_t after = 0;
  int error = 0;
};

struct Launch {
  std::string stdoutPath;               // empty: a pipe the test reads
  unsigned long long addressSpace = 0;  // like `ulimit -v`, in bytes; 0: none
  unsigned long long fileSize = 0;      // like `ulimit -f`, in bytes; 0: none
  unsigned long long heapCap = 0;       // operator new fails past it; 0: none
  bool trapWrites = false;              // count the writes, fail `fault`
  WriteFault fault = {};
  bool noReader = false;  // standard output a pipe whose reader has gone
  // Where the meter stands in for operator new (kMeteredNew): the seconds
  // that the pinned clock moves to at the program's first request; -1: it
  // stays.
  long long clockAtFirstNew = -1;
  // Where the commit is watched (kCommitWatch): the run is ended once its
  // committed memory passes this many bytes; 0: never.
  unsigned long long commitCap = 0;
  // Where a library can be preloaded: the machine seems to hold this many
  // bytes; 0: its own. Or its memory cannot be told.
  unsigned long long memory = 0;
  bool memoryUnknown = false;
  unsigned long long stack = 0;  // like `ulimit -s`, in bytes; 0: as it is
  // The seconds without progress that end a run as waiting; 0: Child::kStill.
  // Only for a run that waits by design, which any number of them tells.
  int still = 0;
  // Where there are cgroups (kCgroups): a cgroup's folder that the run joins
  // before it starts; empty: the test's own.
  std::string cgroup = {};
  // A folder whose files `cgroup` and `mountinfo` the run reads for its own
  // /proc/self/cgroup and /proc/self/mountinfo: they are bound over them in
  // a mount namespace of the run's own. Empty: its own.
  std::string procFiles = {};
};

// Why a run cannot be shown made-up /proc files here (Launch::procFiles), or
// empty when it can.
std::string procFilesRefused();

// Writes counted, and the one that `fault` names failed.
inline Launch trapped(WriteFault fault = {}) {
  Launch how;
  how.trapWrites = true;
  how.fault = fault;
  return how;
}

// What the preloaded meter saw; all -1 when the program wrote no report.
// out and err count the calls to write() on standard output and error, when
// the writes were trapped, and errHeld the heap bytes held through operator
// new at the first write to standard error. started is false when the loader
// failed before the program could start.
struct Meter {
  bool started = false;
  long long peak = -1, largest = -1, draws = -1, out = -1, err = -1;
  long long errHeld = -1;
  long long heap = -1;  // with glibc, the heap in use at the first draw
};

struct Outcome {
  std::string out, err;
  int status = -1;      // exit status; -1 when ended by a signal or by the test
  int signal = 0;       // the signal that ended it
  bool hung = false;    // ended at a limit below, and reported as a failure:
                        // the test compares nothing more of it
  bool spun = false;    // that limit was its CPU time; else it waited
  bool capped = false;  // ended for passing Launch::commitCap
  long long cpuUs = -1;  // the CPU it used, in microseconds, where told
  Meter meter;
  // The seconds that the program's clock can have read: the pinned one, or
  // those from just before the start to just after the end.
  long long first = 0, last = 0;
};

class Child {
 public:
  Child(const Clock& clock, const Launch& how = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void send(const std::string& s);
  // Standard output read since the last call, up to and including the first
  // `until`; stops short if the program ends, or makes no progress for kStill
  // seconds, which a failed expectation on the result then shows.
  std::string readUntil(const std::string& until);
  // Reads both streams to their end and waits; standard input is closed first
  // unless `closeInput` is false. A run that hangs is ended, and reported as
  // a test failure that says how it hung and what it was sent.
  Outcome finish(bool closeInput = true);

  // A hang either spins or waits, and each is told by what it does, never by
  // the time it took. One that spins is ended once it has used kCpuLimit
  // seconds of CPU: the most that a correct run used, on a machine loaded to
  // twice as many busy loops as cores, was 5.4 s (the sanitizer build;
  // docs/measurements.md), so a correct run keeps a margin of ten times, and
  // a spin costs a minute of CPU. Under qemu-user a run costs the emulator's
  // CPU, many times the native: the most was 23.7 s, a matrix of 4,793,490
  // rows on linux-i386 at a load of up to 11, so there the limit is 180 s,
  // the shell suite's, a margin of over seven times. One that waits, for
  // input or for a reader, uses no CPU and writes nothing: it is ended once
  // it has used no CPU and sent the test no byte for kStill seconds. No busy
  // machine keeps a runnable process off the CPU that long: each gets a turn
  // within the scheduler's period, well under a second at a load of dozens, and
  // a CPU quota runs its group in every period. Where a running program's CPU
  // time cannot be read (a POSIX system other than Linux and macOS), only its
  // output counts as progress.
  static constexpr int kCpuLimit = kEmulated ? 180 : 60;
  static constexpr int kStill = 60;

 private:
  class Process;  // the platform's own
  void logRun(const Outcome& o) const;

  const Clock& clock_;
  long long started_ = 0;
  std::chrono::steady_clock::time_point startedAt_;
  std::unique_ptr<Process> p_;
  std::string pending_;
  std::string sent_;
  int still_;           // the seconds without progress that end it as waiting
  std::string limits_;  // those that the run was started under, for a hang
  TempFile meter_;
};

// One whole run on `input` with the clock at `seconds`.
Outcome run(const std::string& input, long long seconds,
            const Launch& how = {});

// What a run of n by m cells that printed o.out, or `got`, must print: the
// output for the second that it read its clock in.
std::string printed(const Outcome& o, int n, int m);
std::string printed(const Outcome& o, int n, int m, const std::string& got);

// Whether `got` is `want` byte for byte. Where it is not, the failure gives
// both lengths and the first byte that differs, with a little of each around
// it, in place of a long output whole.
::testing::AssertionResult sameBytes(const std::string& got,
                                     const std::string& want);

#endif
