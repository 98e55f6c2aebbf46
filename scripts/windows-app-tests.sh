#!/usr/bin/env bash
# windows-app-tests.sh [--screenshot]
# The Windows tests of opgrid's window, under 32-bit Wine on a private Xvfb
# display: the window checked from inside its own process against the layout
# table, the device panel through the real device link against the recording
# lineio double, a missing library and a missing routine, the real
# lineio.dll opening COM1 on a pseudo-terminal, the window's layout once more
# at 144 DPI, and opgrid.exe started and closed as a user would. Each suite
# runs in a folder of its own with the lineio.dll it needs beside the program.
# --screenshot also writes docs/opgrid-windows.png.
#
# Called by scripts/windows-tests.sh after CTest; runs by hand as well, with
# OPGRID_WIN32_BUILD naming the cross-build folder (default build-win32,
# configured with cmake/mingw-i686.cmake when it is new). The prefix, its port
# map and COM1's pseudo-terminal are those of the CTest fixtures
# (scripts/lib/wine-common.sh, scripts/wine-fixture). Everything runs inside
# scripts/port-guard. Exits non-zero on any failure.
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
work=$build/win32-app-tests

started=$(date +%s.%N)
failures=()
passes=()
elapsed() { awk -v s="$started" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }'; }
step() { printf '\n--- %s [%s s]\n' "$*" "$(elapsed)"; }
# Prints the one PASS or FAIL line and ends the script.
finish() {
  if [ ${#failures[@]} -eq 0 ]; then
    echo "$script: PASS (${passes[*]}) in $(elapsed) s"
    exit 0
  fi
  echo "$script: FAIL (${failures[*]}${passes:+; passed: ${passes[*]}}) in $(elapsed) s"
  exit 1
}
# fail <what> [message]: records a failure that ends the run, and ends it.
fail() {
  [ $# -lt 2 ] || echo "$script: $2" >&2
  failures+=("$1")
  finish
}
# wait_until <seconds> <command...>: polls every 50 ms until the command
# succeeds or the time is up (status 1).
wait_until() {
  local tries=$(($1 * 20))
  shift
  until "$@"; do
    tries=$((tries - 1))
    [ $tries -gt 0 ] || return 1
    sleep 0.05
  done
}
for tool in i686-w64-mingw32-g++-posix wine wineserver Xvfb socat; do
  command -v "$tool" >/dev/null || fail "$tool" "$tool is missing (scripts/install-deps.sh windows installs it)"
done

# ---- Cross build ------------------------------------------------------------------
step "Cross build of opgrid.exe and its window tests in $build"
configure=()
if [ ! -f "$build/CMakeCache.txt" ]; then
  configure+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
mkdir -p "$build"
cmake -S . -B "$build" "${configure[@]}" >"$build/app-configure.log" 2>&1 ||
  { cat "$build/app-configure.log"; fail configure; }
targets=(opgrid opgrid_win32_tests opgrid_win32_screenshot lineio win32_lineio_double win32_lineio_without_txd)
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${targets[@]}" || fail build
exe=$build/opgrid/opgrid.exe
tests=$build/opgrid/window/win32/tests
real_dll=$build/lineio/lineio.dll

# ---- Wine session on a private display ------------------------------------------------
wine_settings "$build"
ensure_prefix
xvfb_pid=
ports_up=0
cleanup() {
  # Every Wine process ends while the display and the pseudo-terminals exist.
  end_wine_session
  rm -f "$wine_ports/display"
  [ $ports_up = 0 ] || "$root/scripts/wine-fixture" "$build" ports-down || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

step "Wine prefix $WINEPREFIX, COM1 on a pseudo-terminal"
ports_up=1
"$root/scripts/wine-fixture" "$build" ports-up || fail "pty for COM1"

# Xvfb picks a free display itself and writes its number when it is ready.
display_file=$build/app-xvfb.display
rm -f "$display_file"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >"$build/app-xvfb.log" 2>&1 &
xvfb_pid=$!
# Done when Xvfb has written its display number, or has ended without one.
xvfb_settled() { [ -n "$(tr -dc 0-9 <"$display_file")" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; }
wait_until 30 xvfb_settled || true
display=$(tr -dc 0-9 <"$display_file")
[ -n "$display" ] || { cat "$build/app-xvfb.log"; fail Xvfb "Xvfb gave no display within 30 s"; }
# The session that draws the windows starts on this display.
end_wine_session
echo "$display" >"$wine_ports/display"
wine_settings "$build"
start_wine_session
echo "Xvfb on $DISPLAY"

# The window is laid out at the system's DPI. Everything runs at 96, the
# layout's own pixels (a run that was cut short may have left another), and
# the layout checks once more at 144.
set_dpi() { timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null; }
set_dpi 96 || fail "wine registry" "could not set the system's DPI to 96"
defuse_links

# ---- Tests ------------------------------------------------------------------------------
# run_suite <name> <folder> <lineio.dll to place there, or -> <gtest filter>
run_suite() {
  local name=$1 folder=$work/$2 dll=$3 filter=$4
  step "$name under Wine"
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "$tests/opgrid_win32_tests.exe" "$folder/"
  [ "$dll" = - ] || cp "$dll" "$folder/lineio.dll"
  if (cd "$folder" && timeout 300 wine opgrid_win32_tests.exe --gtest_color=no --gtest_filter="$filter"); then
    passes+=("$name")
  else
    failures+=("$name")
  fi
}

# Every suite that needs no lineio.dll runs here, new ones included.
run_suite window window - '-WireTest.*:MissingRoutineTest.*:RealPortTest.*'
run_suite wire double "$tests/lineio_double/lineio.dll" 'WireTest.*'
run_suite "missing routine" without_txd "$tests/lineio_without_txd/lineio.dll" 'MissingRoutineTest.*'
run_suite "real port" real "$real_dll" 'RealPortTest.*'
if set_dpi 144; then
  OPGRID_TEST_DPI=144 run_suite "window at 144 dpi" window-144dpi - \
    'FormTest.LaysOutAtTheSystemDpi:FormTest.OpensCentred*:FormTest.ChildControls*:FormTest.ColumnDigits*'
else
  failures+=("window at 144 dpi")
fi
set_dpi 96 || fail "wine registry" "could not set the system's DPI back to 96"

# opgrid.exe itself with the real library: it must still be running after a
# few seconds, and end with status 0 when its window is asked to close. Its
# status is 0 only when the window existed and was closed.
step "opgrid.exe started and closed"
folder=$work/program
rm -rf "$folder"
mkdir -p "$folder"
cp "$exe" "$real_dll" "$folder/"
(cd "$folder" && exec timeout 60 wine opgrid.exe) &
program_pid=$!
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }
sleep 3  # how long it must keep running on its own
if program_ended; then
  echo "opgrid.exe ended by itself within 3 s"
  program_status=ended
else
  # taskkill asks the process's windows to close, and a request made before
  # the window exists is lost (a busy machine may take that long to show it):
  # asked again until the program has ended, at most until its timeout.
  until program_ended; do
    timeout 30 wine taskkill /im opgrid.exe >/dev/null 2>&1 || true
    wait_until 2 program_ended || true
  done
  program_status=0
fi
if [ "$program_status" = 0 ] && wait "$program_pid"; then
  passes+=(opgrid.exe)
else
  [ "$program_status" = ended ] || echo "opgrid.exe did not end with status 0 when its window was closed"
  failures+=(opgrid.exe)
fi

if [ $screenshot = 1 ]; then
  step "Screenshot docs/opgrid-windows.png"
  bmp=$work/opgrid-windows.bmp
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
    passes+=(screenshot)
  else
    failures+=(screenshot)
  fi
fi

finish
