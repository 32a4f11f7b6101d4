// Preloaded into the program under test: answers time() with the number of
// seconds held in the file that FAKE_TIME_FILE names, read afresh at each call
// so that a test can move the clock while the program waits for input.
#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" time_t time(time_t* p) {
  long long s = -1;
  if (const char* f = getenv("FAKE_TIME_FILE")) {
    if (FILE* h = fopen(f, "r")) {
      if (fscanf(h, "%lld", &s) != 1) s = -1;
      fclose(h);
    }
  }
  if (s < 0)
    abort();  // a test that forgot its clock must not pass on the real one
  if (p) *p = static_cast<time_t>(s);
  return static_cast<time_t>(s);
}
