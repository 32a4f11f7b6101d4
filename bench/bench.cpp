// Times primsor beside the two floor programs on a few shapes, alternating
// runs of the three, and prints the median wall time of each, primsor's ratio
// to each floor and the peak memory of each.
// Usage: bench PRIMSOR FLOOR ROWFLOOR [ROUNDS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sample {
  double seconds;
  long maxRssKiB;
};

// One run of `path` on "n m", standard output to /dev/null.
Sample once(const char* path, const std::string& input) {
  int in[2];
  if (pipe(in) != 0) {
    perror("pipe");
    exit(2);
  }
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(in[0], 0);
    dup2(null, 1);
    close(in[0]);
    close(in[1]);
    execl(path, path, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  if (write(in[1], input.data(), input.size()) < 0) perror("write");
  close(in[1]);
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "%s failed on %s", path, input.c_str());
    exit(2);
  }
  return {took.count(), u.ru_maxrss};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t k = v.size() / 2;
  return v.size() % 2 ? v[k] : (v[k - 1] + v[k]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s PRIMSOR FLOOR ROWFLOOR [ROUNDS]\n", argv[0]);
    return 2;
  }
  int rounds = argc > 4 ? atoi(argv[4]) : 21;
  struct Shape {
    int n, m;
  };
  printf("%-15s %10s %10s %7s %10s %7s %12s %12s %12s\n", "shape", "primsor s",
         "floor s", "ratio", "rows s", "ratio", "primsor KiB", "floor KiB",
         "rows KiB");
  for (Shape s : {Shape{5000, 5000}, Shape{1000, 1000}, Shape{1000000, 1},
                  Shape{100000, 10}, Shape{1, 25000000}}) {
    std::string input = std::to_string(s.n) + " " + std::to_string(s.m) + "\n";
    std::vector<double> wall[3];
    long rss[3] = {0, 0, 0};
    // Each round turns which runs first: a run pays for the pages that the
    // one before it gave back.
    for (int r = 0; r < rounds; r++)
      for (int q = 0; q < 3; q++) {
        int k = (q + r) % 3;
        Sample x = once(argv[1 + k], input);
        wall[k].push_back(x.seconds);
        rss[k] = std::max(rss[k], x.maxRssKiB);
      }
    double p = median(wall[0]), f = median(wall[1]), v = median(wall[2]);
    std::string shape = std::to_string(s.n) + " x " + std::to_string(s.m);
    printf("%-15s %10.4f %10.4f %7.3f %10.4f %7.3f %12ld %12ld %12ld\n",
           shape.c_str(), p, f, p / f, v, p / v, rss[0], rss[1], rss[2]);
    fflush(stdout);
  }
  return 0;
}
