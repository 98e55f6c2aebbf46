#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# screenshot.sh
# Writes docs/opgrid.png, the window as it looks under X with a short program
# entered, and docs/opgrid-simulation.png, the same window with the
# simulation window beside it, both with their frames, for the README.
# Builds the screenshot tool in the linux preset's tree (build/) and runs it
# on a virtual X server (Xvfb), the second time with openbox as the window
# manager on a screen wide enough for both windows. Run it again whenever
# the windows change.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux
# shellcheck source=lib/presets.sh
. scripts/lib/presets.sh
build_preset linux opgrid_screenshot
mkdir -p docs
tool=build/opgrid/window/qt/tests/opgrid_screenshot
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" "$tool" docs/opgrid.png
echo "screenshot.sh: wrote docs/opgrid.png"
# shellcheck disable=SC2016
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24 -wr" sh -c \
  'openbox & wm=$!; sleep 1; "$1" --simulation "$2"; status=$?; kill $wm; exit $status' sh \
  "$tool" docs/opgrid-simulation.png
echo "screenshot.sh: wrote docs/opgrid-simulation.png"
