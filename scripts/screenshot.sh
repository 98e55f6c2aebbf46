#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# screenshot.sh
# Writes docs/opgrid.png, the window as it looks under X with a short program
# entered, for the README. Builds the screenshot tool in the linux preset's
# tree (build/) and runs it on a virtual X server (Xvfb). Run it again
# whenever the window changes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux
# shellcheck source=lib/presets.sh
. scripts/lib/presets.sh
build_preset linux opgrid_screenshot
mkdir -p docs
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" \
  build/opgrid/window/qt/tests/opgrid_screenshot docs/opgrid.png
echo "screenshot.sh: wrote docs/opgrid.png"
