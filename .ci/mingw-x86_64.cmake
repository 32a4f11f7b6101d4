set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
# Run under Wine's 64-bit loader itself: once Wine's 32-bit half is installed,
# the `wine` command starts through the emulated 32-bit loader first. 4 GB of
# address space for an allocation that fails.
set(wine wine)
if(EXISTS /usr/lib/wine/wine64)
  set(wine /usr/lib/wine/wine64)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${wine})
set(PRIMSOR_SMALL_EMULATOR prlimit --as=4000000000 ${wine})
