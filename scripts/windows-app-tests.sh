#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# windows-app-tests.sh [--screenshot]
# The Windows tests of opgrid's window alone: cross-builds build-win32/ (or
# OPGRID_WIN32_BUILD) and runs its CTest tests labelled `window` (each suite
# of opgrid_win32_tests in a folder of its own with the lineio.dll it needs,
# the layout once more at 144 DPI, and opgrid.exe started and closed as a
# user would; see cmake/WineTests.cmake), inside scripts/port-guard.
# --screenshot also writes docs/opgrid-windows.png, drawn on the display of
# the wine fixture. Exits non-zero on any failure.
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

build=$(realpath -m "${OPGRID_WIN32_BUILD:-$root/build-win32}")
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
configure=()
if [ ! -f "$build/CMakeCache.txt" ]; then
  configure+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
mkdir -p "$build"
cmake -S . -B "$build" "${configure[@]}" >"$build/app-configure.log" 2>&1 || { cat "$build/app-configure.log"; exit 1; }
cmake --build "$build" -j "$jobs"
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 -L window || status=1

if [ $screenshot = 1 ]; then
  echo "--- Screenshot docs/opgrid-windows.png"
  tests=$build/opgrid/window/win32/tests
  bmp=$build/opgrid-windows.bmp
  "$root/scripts/wine-fixture" "$build" prefix >/dev/null
  trap '"$root/scripts/wine-fixture" "$build" end' EXIT
  wine_settings "$build"
  if bmp_path=$(timeout 60 winepath -w "$bmp") && timeout 60 wine "$tests/opgrid_win32_screenshot.exe" "$bmp_path" &&
    python3 - "$bmp" "$root/docs/opgrid-windows.png" <<'PY'; then
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
offset, = struct.unpack_from("<I", data, 10)
width, height, planes, bits = struct.unpack_from("<iiHH", data, 18)
assert bits == 24 and height > 0
stride = (width * 3 + 3) & ~3
rows = []
for y in range(height - 1, -1, -1):  # BMP rows run bottom-up
    row = data[offset + y * stride: offset + y * stride + width * 3]
    rgb = bytearray(row)
    rgb[0::3], rgb[2::3] = row[2::3], row[0::3]
    rows.append(b"\0" + bytes(rgb))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
print("%s: %d x %d" % (sys.argv[2], width, height))
PY
    echo "$script: wrote docs/opgrid-windows.png"
  else
    status=1
  fi
fi

if [ $status = 0 ]; then echo "$script: PASS"; else echo "$script: FAIL"; fi
exit $status
