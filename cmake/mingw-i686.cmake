# SPDX-License-Identifier: MIT
# Toolchain for 32-bit Windows with MinGW-w64 (Debian's g++-mingw-w64-i686):
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
#
# The compilers of the posix thread model: GoogleTest needs std::mutex, which
# GCC 12's win32 model lacks. That model's runtime (libgcc, libstdc++,
# winpthread) is linked statically into every program and DLL of the build,
# so they import from the system's own DLLs only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(OPGRID_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${OPGRID_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OPGRID_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${OPGRID_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${OPGRID_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
