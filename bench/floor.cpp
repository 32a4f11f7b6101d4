// The least a run can do: the same prompts, reads and draws, the digits into
// one flat array, one write per row and one per 64 KiB of a long row. The
// benchmark measures primsor against it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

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
  // Every cell exists, holding 0, before the first draw, as in primsor.
  std::unique_ptr<int[]> a(new int[cells]());
  // Long rows go out in pieces of a bounded buffer, as primsor's do.
  static char b[1 << 16];
  for (size_t k = 1; k < sizeof b; k += 2) b[k] = ' ';
  for (size_t i = 0; i < static_cast<size_t>(n); i++) {
    size_t k = 0;
    for (size_t j = 0; j < static_cast<size_t>(m); j++) {
      int d = rand() % 10;
      a[i * m + j] = d;
      b[k] = static_cast<char>('0' + d);
      k += 2;
      if (k == sizeof b) {
        if (write(1, b, k) < 0) return 1;
        k = 0;
      }
    }
    b[k++] = '\n';
    if (write(1, b, k) < 0) return 1;
    b[k - 1] = ' ';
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
