// Runs the built program with its standard streams on pipes and its clock
// pinned by the preloaded fake time().
#ifndef CHILD_H
#define CHILD_H

#include <sys/resource.h>
#include <sys/types.h>

#include <string>

// A file holding the seconds that the program's time() answers.
class Clock {
 public:
  explicit Clock(long long seconds);
  ~Clock();
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  void set(long long seconds);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Launch {
  std::string stdoutPath;               // empty: a pipe the test reads
  rlim_t addressSpace = RLIM_INFINITY;  // like `ulimit -v`, in bytes
};

struct Outcome {
  std::string out, err;
  int status = -1;  // exit status; -1 when ended by a signal
  long maxRssKiB = 0;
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
};

// One whole run on `input` with the clock at `seconds`.
Outcome run(const std::string& input, long long seconds,
            const Launch& how = {});

#endif
