#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# windows-app-tests.sh [--screenshot]
# The Windows tests of opgrid's window alone: cross-builds the win32 preset's
# tree (build-win32/) and runs its CTest tests labelled `window` (each suite
# of opgrid_win32_tests in a folder of its own with the lineio.dll it needs,
# the layout once more at 144 DPI, and opgrid.exe started and closed as a
# user would; see cmake/WineTests.cmake), inside scripts/port-guard.
# --screenshot also writes docs/opgrid-windows.png and
# docs/opgrid-simulation-windows.png (the simulation window), drawn on the
# display of the wine fixture and converted by ImageMagick. Exits non-zero on any
# failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
wine_root=$root
script=windows-app-tests.sh
screenshot=0
for arg in "$@"; do
  case "$arg" in
    --screenshot) screenshot=1 ;;
    *) echo "$script: unknown argument '$arg'" >&2; exit 2 ;;
  esac
done
# shellcheck source=lib/wine-common.sh
. "$root/scripts/lib/wine-common.sh"
run_guarded "$root/scripts/$script" "$@"
groups=(windows)
[ $screenshot = 0 ] || groups+=(screenshot)
scripts/install-deps.sh "${groups[@]}"
# shellcheck source=lib/presets.sh
. "$root/scripts/lib/presets.sh"

build=$root/build-win32
build_preset win32
status=0
ctest --preset win32 -L window || status=1

if [ $screenshot = 1 ]; then
  echo "--- Screenshots docs/opgrid-windows.png, docs/opgrid-simulation-windows.png"
  "$root/scripts/wine-fixture" "$build" prefix >/dev/null
  trap '"$root/scripts/wine-fixture" "$build" end' EXIT
  wine_settings "$build"
  # The window, and the simulation window that it opens.
  for shot in "opgrid-windows" "opgrid-simulation-windows --simulation"; do
    read -r name option <<<"$shot"
    bmp=$build/$name.bmp
    # -strip: no time stamps, so an unchanged window gives the same file.
    # shellcheck disable=SC2086
    if bmp_path=$(timeout 60 winepath -w "$bmp") &&
      timeout 60 wine "$build/opgrid/window/win32/tests/opgrid_win32_screenshot.exe" $option "$bmp_path" &&
      convert "$bmp" -strip "$root/docs/$name.png"; then
      echo "$script: wrote docs/$name.png ($(identify -format '%w x %h' "$root/docs/$name.png"))"
    else
      status=1
    fi
  done
fi

if [ $status = 0 ]; then echo "$script: PASS"; else echo "$script: FAIL"; fi
exit $status
