# 32-bit Linux build (g++-multilib), run under qemu-user: this kernel runs no
# 32-bit program itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)
# The same with 1 GiB of guest address space, for an allocation that fails.
set(PRIMSOR_SMALL_EMULATOR qemu-i386 -R 0x40000000)
