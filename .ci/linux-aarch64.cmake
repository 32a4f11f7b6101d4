# 64-bit ARM Linux build with Debian's cross compiler (g++-aarch64-linux-gnu),
# run under qemu-user. char is unsigned there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
# The same with 1 GiB of guest address space, for an allocation that fails.
set(PRIMSOR_SMALL_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu -R 0x40000000)
