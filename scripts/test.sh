#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# test.sh [--linux-only]
# Installs what is missing, builds, and runs the whole test suite: the Linux
# build, the same tests again with AddressSanitizer and UndefinedBehaviorSanitizer,
# and the 32-bit Windows build under Wine (scripts/windows-tests.sh: the cross
# build in build-win32/ and its CTest tests). --linux-only (or
# OPGRID_LINUX_ONLY=1) skips the Windows part. CMAKE_BUILD_PARALLEL_LEVEL sets
# the number of parallel jobs (default: the number of cores). Exits non-zero
# on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
linux_only=${OPGRID_LINUX_ONLY:-0}
for arg in "$@"; do
  case "$arg" in
    --linux-only) linux_only=1 ;;
    *) echo "test.sh: unknown argument '$arg'" >&2; exit 2 ;;
  esac
done
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

if [ "$linux_only" = 1 ]; then
  scripts/install-deps.sh linux package
else
  scripts/install-deps.sh linux package windows
fi

step() { printf '\n=== %s\n' "$*"; }

# Every test that opens a port maps it to a pseudo-terminal first; port-guard
# additionally covers /dev/ttyS* so that a fault can never reach a real port.
step "Linux build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
step "Linux tests"
scripts/port-guard ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

step "Sanitizer build (ASan + UBSan)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DOPGRID_SANITIZE=ON -DOPGRID_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j "$jobs"
step "Sanitizer tests"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  scripts/port-guard ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600

step "Debian packages (dist/)"
scripts/package-linux.sh

if [ "$linux_only" != 1 ]; then
  step "32-bit Windows build and tests under Wine"
  CMAKE_BUILD_PARALLEL_LEVEL=$jobs scripts/windows-tests.sh
  step "32-bit Windows hand-out (dist/)"
  scripts/package-windows.sh
fi
echo
echo "test.sh: all tests passed"
