# A mingw toolchain file of a driver's own, as such files are often written:
# packages are looked for under the roots of CMAKE_FIND_ROOT_PATH only, so
# CMAKE_PREFIX_PATH alone does not find the Morvane prefix. Adding the
# prefix to the roots does (-DMORVANE_PREFIX=PREFIX here; in a file of
# one's own, the prefix's path itself).
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/mingw-i686.cmake")
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_FIND_ROOT_PATH "${MORVANE_PREFIX}")
