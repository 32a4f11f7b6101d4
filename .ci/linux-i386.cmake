# 32-bit Linux build with Debian's i686 cross compiler (g++-i686-linux-gnu),
# run under qemu-user, which runs it whether or not the kernel runs 32-bit
# programs itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
# The guest's libraries from the sysroot: without LD_LIBRARY_PATH its loader
# reads the host's /etc/ld.so.cache, which names the host's own i386 libc
# (libc6:i386, which Wine's 32-bit half brings), and qemu-user opens that.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -L /usr/i686-linux-gnu
  -E LD_LIBRARY_PATH=/lib)
# The same with 1 GiB of guest address space, for an allocation that fails.
set(PRIMSOR_SMALL_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR} -R 0x40000000)
# The test programs are linked statically: under qemu-i386 10 the child of a
# dynamically linked program's fork() spins before it can exec.
set(PRIMSOR_STATIC_TESTS ON)
