#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# windows-tests.sh [ctest arguments...]
# The Windows part of the tests: cross-builds the project for 32-bit Windows
# (MinGW-w64 i686; the win32 preset's tree, build-win32/) and runs its CTest
# tests there, inside scripts/port-guard. CTest runs every Windows test
# program under 32-bit Wine, in a private prefix with its port map, and checks
# the DLL's export table and the import tables (cmake/WineTests.cmake); the
# window's tests draw on a private Xvfb display. Arguments go to ctest (for
# example -R lineio_dll or -L window). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
# shellcheck source=lib/presets.sh
. scripts/lib/presets.sh
build_preset win32

status=0
scripts/port-guard ctest --preset win32 "$@" || status=1
if [ $status = 0 ]; then echo "windows-tests.sh: PASS"; else echo "windows-tests.sh: FAIL"; fi
exit $status
