#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# test.sh [--linux-only]
# Installs what is missing, then runs the workflows of CMakePresets.json, each
# of which configures and builds its tree and runs its tests: linux (build/),
# asan (build-asan/: the same tests with AddressSanitizer and
# UndefinedBehaviorSanitizer), package (the packaging tests of build/ and the
# Debian packages, which scripts/package-linux.sh copies into dist/) and win32
# (build-win32/: the 32-bit Windows build and its tests under Wine), then makes
# the Windows hand-out from build-win32/ (scripts/package-windows.sh).
# --linux-only (or OPGRID_LINUX_ONLY=1) leaves the Windows part out.
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of parallel jobs of the builds
# and the tests (default: the number of cores). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
linux_only=${OPGRID_LINUX_ONLY:-0}
for arg in "$@"; do
  case "$arg" in
    --linux-only) linux_only=1 ;;
    *) echo "test.sh: unknown argument '$arg'" >&2; exit 2 ;;
  esac
done
groups=(linux package)
[ "$linux_only" = 1 ] || groups+=(windows)
scripts/install-deps.sh "${groups[@]}"
# shellcheck source=lib/presets.sh
. scripts/lib/presets.sh

step() { printf '\n=== %s\n' "$*"; }

# Every test that opens a port maps it to a pseudo-terminal first; port-guard
# additionally covers /dev/ttyS* so that a fault can never reach a real port.
step "Linux (build/)"
scripts/port-guard cmake --workflow --preset linux
step "Sanitizers: ASan + UBSan (build-asan/)"
scripts/port-guard cmake --workflow --preset asan
step "Debian packages (dist/)"
scripts/package-linux.sh

if [ "$linux_only" != 1 ]; then
  step "32-bit Windows under Wine (build-win32/)"
  scripts/port-guard cmake --workflow --preset win32
  step "32-bit Windows hand-out (dist/)"
  scripts/package-windows.sh
fi
echo
echo "test.sh: all tests passed"
