// What primsor must print, from this toolchain's own srand() and rand() and
// with its own line ends, for the tests that run it under an emulator.
//   expect N M SECONDS   the whole output of a run seeded with SECONDS
//   expect line TEXT     TEXT and a line end
//   expect bits          the width of a pointer
#include <cstdlib>
#include <iostream>
#include <string>

#include "expected.h"

int main(int argc, char** argv) {
  std::string a = argc > 1 ? argv[1] : "";
  if (argc == 2 && a == "bits") {
    std::cout << sizeof(void*) * 8 << '\n';
  } else if (argc == 3 && a == "line") {
    std::cout << argv[2] << '\n';
  } else if (argc == 4) {
    std::cout << output(
        draw(atoi(argv[1]), atoi(argv[2]),
             static_cast<unsigned>(strtoul(argv[3], nullptr, 10))));
  } else {
    std::cerr << "usage: expect N M SECONDS | line TEXT | bits\n";
    return 2;
  }
  return 0;
}
