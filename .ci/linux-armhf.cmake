# 32-bit ARM Linux build (armhf: Raspberry Pi OS 32-bit) with Debian's cross
# compiler (g++-arm-linux-gnueabihf), run under qemu-user. char is unsigned
# there, and glibc's heap steps 8 bytes.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf)
# No guest address space of a chosen size: qemu-arm 10 aborts on any -R
# (page_set_flags: Assertion 'last <= GUEST_ADDR_MAX' failed).
set(PRIMSOR_NO_GUEST_SPACE "qemu-arm aborts on any limit of its guest's address space (-R)")
