// Runs the built program with its standard streams on pipes and its clock
// pinned by the preloaded fake time().
#ifndef CHILD_H
#define CHILD_H

#include <sys/resource.h>
#include <sys/types.h>

#include <string>

// A new empty file in /tmp, removed with the object.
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

// A file holding the seconds that the program's time() answers.
class Clock : public TempFile {
 public:
  explicit Clock(long long seconds) { set(seconds); }
  void set(long long seconds);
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

// Whether the preloaded meter can trap the program's writes here.
#if defined(__linux__) && defined(__x86_64__)
constexpr bool kWriteTrap = true;
#else
constexpr bool kWriteTrap = false;
#endif

struct Launch {
  std::string stdoutPath;               // empty: a pipe the test reads
  rlim_t addressSpace = RLIM_INFINITY;  // like `ulimit -v`, in bytes
  rlim_t fileSize = RLIM_INFINITY;      // like `ulimit -f`, in bytes
  unsigned long long heapCap = 0;       // operator new fails past it; 0: none
  bool trapWrites = false;              // count the writes, fail `fault`
  WriteFault fault = {};
};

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
};

struct Outcome {
  std::string out, err;
  int status = -1;  // exit status; -1 when ended by a signal
  Meter meter;
};

class Child {
 public:
  Child(const Clock& clock, const Launch& how = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void send(const std::string& s);
  // Standard output read since the last call, up to and including the first
  // `until`; stops short if the program ends or 10 seconds pass first.
  std::string readUntil(const std::string& until);
  // Closes standard input, reads both streams to their end and waits.
  Outcome finish();

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string pending_;
  TempFile meter_;
};

// One whole run on `input` with the clock at `seconds`.
Outcome run(const std::string& input, long long seconds,
            const Launch& how = {});

#endif
