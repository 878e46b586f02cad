# A mingw toolchain file of a driver's own, as such files are often written:
# packages are looked for under the roots of CMAKE_FIND_ROOT_PATH only, so
# CMAKE_PREFIX_PATH alone does not find the Morvane prefix. Adding the
# prefix to the roots does (-DMORVANE_PREFIX=PREFIX here; in a file of
# one's own, the prefix's path itself).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_FIND_ROOT_PATH "${MORVANE_PREFIX}")
