# macOS build with Zig's C++ driver for CMAKE_SYSTEM_PROCESSOR, set by the
# includer: clang 16 with LLVM's libc++ and the macOS system headers and
# libSystem stubs that Zig ships. Built and inspected here, never run.
set(CMAKE_SYSTEM_NAME Darwin)
set(triple ${CMAKE_SYSTEM_PROCESSOR}-macos)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL arm64)
  set(triple aarch64-macos)
endif()
set(zig ${CMAKE_CURRENT_LIST_DIR}/zig)
set(CMAKE_C_COMPILER ${zig} cc -target ${triple})
set(CMAKE_CXX_COMPILER ${zig} c++ -target ${triple})
set(CMAKE_AR ${zig}-ar CACHE FILEPATH "Zig's archiver")
set(CMAKE_RANLIB ${zig}-ranlib CACHE FILEPATH "Zig's ranlib")
# Wanted by CMake for a macOS build, used only by an install of it: LLVM's,
# which Debian keeps in a folder of each version.
file(GLOB llvm_bins /usr/lib/llvm-*/bin)
find_program(CMAKE_INSTALL_NAME_TOOL NAMES install_name_tool
  llvm-install-name-tool HINTS ${llvm_bins} REQUIRED)
# Zig 0.11's linker crashes when it strips unused sections from fake_time
# and fake_memory, as it does when optimizing; so shared libraries keep
# them.
set(CMAKE_SHARED_LINKER_FLAGS_INIT -Wl,--no-gc-sections)
