// What primsor must print, from this toolchain's own srand() and rand() and
// with its own line ends, for the tests that run it under an emulator.
//   expect N M SECONDS   the whole output of a run seeded with SECONDS
//   expect N M FIRST LAST FILE
//                        the same for the first second from FIRST to LAST
//                        whose output begins with the text in FILE, or for
//                        FIRST when none does: the second that a run read its
//                        clock in, found with one start of the emulator
//   expect line TEXT     TEXT and a line end
//   expect bits          the width of a pointer
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "expected.h"

namespace {

unsigned seconds(const char* s) {
  return static_cast<unsigned>(strtoul(s, nullptr, 10));
}

}  // namespace

int main(int argc, char** argv) {
  std::string a = argc > 1 ? argv[1] : "";
  if (argc == 2 && a == "bits") {
    std::cout << sizeof(void*) * 8 << '\n';
  } else if (argc == 3 && a == "line") {
    std::cout << argv[2] << '\n';
  } else if (argc == 4) {
    // '\n' for each line end: the stream writes the toolchain's own.
    std::cout << output(draw(atoi(argv[1]), atoi(argv[2]), seconds(argv[3])),
                        "\n");
  } else if (argc == 6) {
    int n = atoi(argv[1]), m = atoi(argv[2]);
    // Read as text, as it was written; a device that filled up may have cut
    // a line end in two.
    std::ifstream in(argv[5]);
    std::string got(std::istreambuf_iterator<char>(in), {});
    if (!got.empty() && got.back() == '\r') got.pop_back();
    std::cout << outputIn(n, m, seconds(argv[3]), seconds(argv[4]), got, "\n");
  } else {
    std::cerr << "usage: expect N M SECONDS | N M FIRST LAST FILE | line TEXT "
                 "| bits\n";
    return 2;
  }
  return 0;
}
