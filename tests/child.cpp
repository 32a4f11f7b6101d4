#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace {

using Deadline = std::chrono::steady_clock::time_point;

Deadline after(int seconds) {
  return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

int msLeft(Deadline d) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      d - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// Appends what fd has to `to`; false at its end.
bool drain(int fd, std::string& to) {
  char b[65536];
  ssize_t k = read(fd, b, sizeof b);
  if (k > 0) to.append(b, static_cast<size_t>(k));
  return k > 0;
}

// Both ends of a pipe, kept from the program's other descriptors.
void openPipe(int fds[2]) {
  check(pipe(fds) == 0, "pipe");
  for (int k = 0; k < 2; k++) fcntl(fds[k], F_SETFD, FD_CLOEXEC);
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
  }
  return m;
}

}  // namespace

TempFile::TempFile() {
  char name[] = "/tmp/primsor-test-XXXXXX";
  int fd = mkstemp(name);
  check(fd >= 0, "mkstemp");
  close(fd);
  path_ = name;
}

TempFile::~TempFile() { unlink(path_.c_str()); }

std::string TempFile::read() const {
  std::ifstream in(path_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Clock::set(long long seconds) {
  std::ofstream(path(), std::ios::trunc) << seconds << '\n';
}

Child::Child(const Clock& clock, const Launch& how) {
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
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
#ifdef __APPLE__
  env.push_back("DYLD_INSERT_LIBRARIES=" FAKE_TIME_LIB ":" METER_LIB);
  env.push_back("DYLD_FORCE_FLAT_NAMESPACE=1");
#else
  env.push_back("LD_PRELOAD=" FAKE_TIME_LIB " " METER_LIB);
#endif
  env.push_back("FAKE_TIME_FILE=" + clock.path());
  env.push_back("METER_FILE=" + meter_.path());
  if (how.heapCap) env.push_back("METER_CAP=" + std::to_string(how.heapCap));
  if (how.trapWrites)
    env.push_back("METER_WRITES=" + std::to_string(how.fault.call) + " " +
                  std::to_string(how.fault.after) + " " +
                  std::to_string(how.fault.error));
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(PRIMSOR_PATH), nullptr};

  pid_ = fork();
  check(pid_ >= 0, "fork");
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(sink, 1);
    dup2(err[1], 2);
    signal(SIGPIPE, SIG_DFL);
    if (how.addressSpace != RLIM_INFINITY) {
      rlimit r{how.addressSpace, how.addressSpace};
      setrlimit(RLIMIT_AS, &r);
    }
    if (how.fileSize != RLIM_INFINITY) {
      rlimit r{how.fileSize, how.fileSize};
      setrlimit(RLIMIT_FSIZE, &r);
      signal(SIGXFSZ, SIG_IGN);  // a write past it fails instead
    }
    execve(PRIMSOR_PATH, argv, envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (sink != out[1]) close(sink);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
}

Child::~Child() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {in_, out_, err_})
    if (fd >= 0) close(fd);
}

void Child::send(const std::string& s) {
  check(in_ >= 0, "input already closed");
  size_t done = 0;
  while (done < s.size()) {
    ssize_t k = write(in_, s.data() + done, s.size() - done);
    if (k <= 0) return;  // the program has stopped reading
    done += static_cast<size_t>(k);
  }
}

std::string Child::readUntil(const std::string& until) {
  Deadline d = after(10);
  while (pending_.find(until) == std::string::npos) {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, msLeft(d)) <= 0 || !drain(out_, pending_)) break;
  }
  size_t at = pending_.find(until);
  size_t end = at == std::string::npos ? pending_.size() : at + until.size();
  std::string got = pending_.substr(0, end);
  pending_.erase(0, end);
  return got;
}

Outcome Child::finish() {
  close(in_);
  in_ = -1;
  Outcome o;
  o.out = std::move(pending_);
  Deadline d = after(60);
  pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  while ((p[0].fd >= 0 || p[1].fd >= 0) && poll(p, 2, msLeft(d)) > 0) {
    std::string* to[2] = {&o.out, &o.err};
    for (int k = 0; k < 2; k++)
      if (p[k].revents && !drain(p[k].fd, *to[k])) p[k].fd = -1;
  }
  if (p[0].fd >= 0 || p[1].fd >= 0) kill(pid_, SIGKILL);  // hung

  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.meter = readMeter(meter_.read());
  return o;
}

Outcome run(const std::string& input, long long seconds, const Launch& how) {
  Clock clock(seconds);
  Child c(clock, how);
  c.send(input);
  return c.finish();
}
