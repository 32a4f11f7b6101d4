// The unit costs that a run's time is made of, measured on this machine:
// one draw, one heap row, one write, one fresh page and one start-up.
// Usage: units PRIMSOR
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds per step of `body`, run `count` times.
template <typename F>
double per(long count, F body) {
  auto start = Clock::now();
  for (long i = 0; i < count; i++) body(i);
  std::chrono::duration<double, std::nano> took = Clock::now() - start;
  return took.count() / static_cast<double>(count);
}

volatile int sink;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s PRIMSOR\n", argv[0]);
    return 2;
  }
  srand(1);
  printf("rand() %% 10           %8.1f ns\n",
         per(10000000, [](long) { sink = rand() % 10; }));

  {
    std::vector<std::vector<int>> rows(1000000);
    printf("a row of 1 cell        %8.1f ns (sized, then freed)\n",
           per(1000000, [&](long i) { rows[i] = std::vector<int>(1); }) +
               per(1000000, [&](long i) { rows[i] = std::vector<int>(); }));
  }  // freed, so that the start-up below forks a small process

  int null = open("/dev/null", O_WRONLY);
  char text[2] = {'7', '\n'};
  printf("write() to /dev/null   %8.1f ns\n", per(200000, [&](long) {
           if (write(null, text, sizeof text) < 0) exit(1);
         }));

  const long pages = 16384;
  char* fresh = static_cast<char*>(malloc(pages * 4096));
  printf("a fresh 4 KiB page     %8.1f ns\n",
         per(pages, [&](long i) { fresh[i * 4096] = 1; }));
  free(fresh);

  printf("start-up of primsor    %8.2f ms (on \"0 0\")\n",
         1e-6 * per(50, [&](long) {
           int in[2];
           if (pipe(in) != 0) exit(1);
           pid_t pid = fork();
           if (pid == 0) {
             dup2(in[0], 0);
             dup2(null, 1);
             close(in[1]);
             execl(argv[1], argv[1], static_cast<char*>(nullptr));
             _exit(127);
           }
           close(in[0]);
           if (write(in[1], "0 0\n", 4) < 0) exit(1);
           close(in[1]);
           waitpid(pid, nullptr, 0);
         }));
  return 0;
}
