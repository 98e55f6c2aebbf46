#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# windows-tests.sh [ctest arguments...]
# The Windows part of the tests: cross-builds the project for 32-bit Windows
# (MinGW-w64 i686) in build-win32/ and runs its CTest tests there, inside
# scripts/port-guard. CTest runs every Windows test program under 32-bit
# Wine, in a private prefix with its port map, and checks the DLL's export
# table and the import tables (cmake/WineTests.cmake); the window's tests
# draw on a private Xvfb display. Arguments go to ctest (for example
# -R lineio_dll or -L window). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-win32
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

configure=()
if [ ! -f "$build/CMakeCache.txt" ]; then
  configure+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
mkdir -p "$build"
cmake -S . -B "$build" "${configure[@]}" >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs"

status=0
scripts/port-guard ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 "$@" || status=1
if [ $status = 0 ]; then echo "windows-tests.sh: PASS"; else echo "windows-tests.sh: FAIL"; fi
exit $status
