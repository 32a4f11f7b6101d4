// The least a run can do within primsor's own design: the same prompts, reads
// and draws, the matrix a vector of rows sized, every cell holding 0, before
// the first draw, and each row's text written by one write(2), long rows in
// 64 KiB pieces. The benchmark measures primsor against it beside the flat
// floor: what is left between primsor and this one is its own doing.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

int main() {
  int n = 0, m = 0;
  fputs("kerem n-t: ", stdout);
  fflush(stdout);
  if (scanf("%d", &n) != 1) return 1;
  fputs("kerem m-t: ", stdout);
  fflush(stdout);
  if (scanf("%d", &m) != 1) return 1;
  srand(static_cast<unsigned>(time(nullptr)));

  std::vector<std::vector<int>> t(static_cast<size_t>(n));
  for (auto& row : t) row = std::vector<int>(static_cast<size_t>(m));
  static char b[1 << 16];
  for (auto& row : t) {
    size_t k = 0;
    for (int& cell : row) {
      cell = rand() % 10;
      b[k++] = static_cast<char>('0' + cell);
      b[k++] = ' ';
      if (k == sizeof b) {
        if (write(1, b, k) < 0) return 1;
        k = 0;
      }
    }
    b[k++] = '\n';
    if (write(1, b, k) < 0) return 1;
  }
  bool yes = false;
  for (size_t i = 0; i < t.size() && !yes; i++) {
    size_t j = 0;
    while (j < t[i].size() &&
           (t[i][j] == 2 || t[i][j] == 3 || t[i][j] == 5 || t[i][j] == 7))
      j++;
    yes = j == t[i].size();
  }
  fputs(yes ? "igen\n" : "nem\n", stdout);
  return 0;
}
