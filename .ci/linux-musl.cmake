# x86-64 Linux build on musl with Zig's C++ driver (.ci/zig): Zig's musl and
# LLVM's libc++, linked statically, so that it runs here natively, with no
# emulator; and no preload reaches it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(zig ${CMAKE_CURRENT_LIST_DIR}/zig)
set(CMAKE_C_COMPILER ${zig} cc -target x86_64-linux-musl)
set(CMAKE_CXX_COMPILER ${zig} c++ -target x86_64-linux-musl)
set(CMAKE_AR ${zig}-ar CACHE FILEPATH "Zig's archiver")
set(CMAKE_RANLIB ${zig}-ranlib CACHE FILEPATH "Zig's ranlib")
# Its programs run as they are: env starts them.
set(CMAKE_CROSSCOMPILING_EMULATOR env)
# With 1 GiB of address space, for an allocation that fails.
set(PRIMSOR_SMALL_EMULATOR prlimit --as=1073741824)
set(PRIMSOR_NO_PRELOAD "a static program takes no preload")
