# Cross build of the 32-bit Windows DLL with the posix-thread mingw compiler.
# The framework's Windows package installs this file beside its config
# (lib/cmake/Morvane/mingw-i686.cmake) for a driver's own build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages are looked for under the mingw root and in CMAKE_PREFIX_PATH as it
# is given, so find_package(Morvane) finds a prefix named there. (ONLY would
# look for it inside /usr/i686-w64-mingw32 alone.)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# Test programs run under Wine: with the runner of the source tree, or with
# the installed package's bin/wine-run.
foreach(runner "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run"
    "${CMAKE_CURRENT_LIST_DIR}/../../../bin/wine-run")
  if(EXISTS "${runner}")
    get_filename_component(CMAKE_CROSSCOMPILING_EMULATOR "${runner}" ABSOLUTE)
    break()
  endif()
endforeach()
