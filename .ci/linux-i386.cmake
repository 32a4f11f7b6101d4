# 32-bit Linux build with Debian's i686 cross compiler (g++-i686-linux-gnu),
# run under qemu-user, which runs it whether or not the kernel runs 32-bit
# programs itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -L /usr/i686-linux-gnu)
# The same with 1 GiB of guest address space, for an allocation that fails.
set(PRIMSOR_SMALL_EMULATOR qemu-i386 -L /usr/i686-linux-gnu -R 0x40000000)
# The test programs are linked statically: under qemu-i386 10 the child of a
# dynamically linked program's fork() spins before it can exec.
set(PRIMSOR_STATIC_TESTS ON)
