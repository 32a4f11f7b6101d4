// The least a run can do: the same prompts, reads and draws, the digits into
// one flat array, one write per row. The benchmark measures primsor against it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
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

  size_t cells = static_cast<size_t>(n) * static_cast<size_t>(m);
  std::unique_ptr<int[]> a(new int[cells]);
  std::vector<char> line(2 * static_cast<size_t>(m) + 1, ' ');
  line.back() = '\n';
  for (size_t i = 0; i < static_cast<size_t>(n); i++) {
    for (size_t j = 0; j < static_cast<size_t>(m); j++) {
      int d = rand() % 10;
      a[i * m + j] = d;
      line[2 * j] = static_cast<char>('0' + d);
    }
    if (write(1, line.data(), line.size()) < 0) return 1;
  }
  // The answer is read from the array, as primsor reads it from its matrix.
  bool yes = false;
  for (size_t i = 0; i < static_cast<size_t>(n) && !yes; i++) {
    const int* row = a.get() + i * m;
    size_t j = 0;
    while (j < static_cast<size_t>(m) &&
           (row[j] == 2 || row[j] == 3 || row[j] == 5 || row[j] == 7))
      j++;
    yes = j == static_cast<size_t>(m);
  }
  fputs(yes ? "igen\n" : "nem\n", stdout);
  return 0;
}
