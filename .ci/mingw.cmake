# Windows build with MinGW-w64 for CMAKE_SYSTEM_PROCESSOR, set by the includer
# (Debian's g++-mingw-w64-x86-64 and g++-mingw-w64-i686). The -posix compilers
# have std::mutex, which GoogleTest needs, as MSYS2's do; GoogleTest's project
# also needs a C compiler.
set(CMAKE_SYSTEM_NAME Windows)
set(triple ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
