set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
# Run under Wine's 32-bit loader (Debian's wine32:i386), a 32-bit Linux program
# that this kernel starts through qemu-i386 registered with binfmt_misc. A
# matrix beyond the 2 GB address space fails part-way by itself.
set(wine wine)
if(EXISTS /usr/lib/wine/wine)
  set(wine /usr/lib/wine/wine)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${wine})
