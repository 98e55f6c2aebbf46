#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# screenshot.sh [build-dir]
# Writes docs/opgrid.png, the window as it looks under X with a short program
# entered, for the README. Builds the screenshot tool in build-dir (default
# build/) and runs it on a virtual X server (Xvfb). Run it again whenever the
# window changes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scripts/install-deps.sh linux
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target opgrid_screenshot
mkdir -p docs
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/opgrid/window/qt/tests/opgrid_screenshot" docs/opgrid.png
echo "screenshot.sh: wrote docs/opgrid.png"
