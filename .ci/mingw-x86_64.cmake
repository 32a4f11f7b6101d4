set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
# Run under Wine; 4 GB of address space for an allocation that fails.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
set(PRIMSOR_SMALL_EMULATOR prlimit --as=4000000000 wine)
