#!/usr/bin/env bash
# windows-app-tests.sh [--screenshot]
# The Windows tests of opgrid.exe, under 32-bit Wine on a private Xvfb
# display: the editor's and the layout's tests built for Windows, the window
# checked from inside its own process against the layout table, the device
# panel through the real device link against the recording lineio double,
# a missing library and a missing routine, the real lineio.dll opening COM1 on
# a pseudo-terminal, the window's layout once more at 144 DPI, opgrid.exe
# started and closed as a user would, and the window during a transfer on the
# real lineio.dll seen from outside under a window manager (it answers
# _NET_WM_PING, repaints, shows its progress dialog, stops on Esc, ends when
# closed), when openbox and python3-xlib are there.
# --screenshot also writes docs/opgrid-windows.png.
#
# Called by scripts/windows-tests.sh after its own tests, with its build
# folder and Wine prefix; runs by hand as well:
#   OPGRID_WIN32_BUILD  the cross-build folder (default build-win32), which is
#                       configured with cmake/mingw-i686.cmake when it is new
#   WINEPREFIX          the 32-bit prefix (default <build>/wineprefix). A
#                       prefix without a port map gets one first, as
#                       windows-tests.sh makes it: COM1 and COM2 on
#                       <build>/wine-ports/com1 and com2, COM3 to COM9 on a
#                       path that does not exist.
# If nothing is at COM1's path, a pseudo-terminal is linked there for the run.
# Everything runs inside scripts/port-guard. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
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
run_guarded "$@"

build=$(realpath -m "${OPGRID_WIN32_BUILD:-$root/build-win32}")
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
work=$build/win32-app-tests
tools=(i686-w64-mingw32-g++-posix i686-w64-mingw32-objdump wine wineserver Xvfb socat)
[ $screenshot = 1 ] && tools+=(python3)
require_tools "${tools[@]}"

# ---- Cross build ------------------------------------------------------------------
step "Cross build of opgrid.exe and its tests in $build"
configure=(-DOPGRID_WITH_WINDOW=ON -DOPGRID_WITH_DEVICELINK=ON -DOPGRID_WITH_LINEIO=ON -DOPGRID_BUILD_TESTS=ON)
if [ ! -f "$build/CMakeCache.txt" ]; then
  configure+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
mkdir -p "$build"
cmake -S . -B "$build" "${configure[@]}" >"$build/app-configure.log" 2>&1 ||
  { cat "$build/app-configure.log"; fail configure; }
targets=(editor_tests layout_tests opgrid opgrid_win32_tests opgrid_win32_screenshot opgrid_win32_live lineio
  win32_lineio_double win32_lineio_without_txd)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" || fail build
exe=$build/opgrid/opgrid.exe
tests=$build/opgrid/window/win32/tests
real_dll=$build/lineio/lineio.dll

step "Imports of opgrid.exe"
imports_ok=1
for binary in "$exe" "$tests/opgrid_win32_tests.exe" "$tests/lineio_double/lineio.dll"; do
  dlls=$(i686-w64-mingw32-objdump -p "$binary" | awk '/DLL Name:/ { print $3 }')
  echo "$(basename "$binary"): $(echo $dlls)"
  for dll in $dlls; do
    case "${dll,,}" in
      kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | msvcrt.dll | advapi32.dll | ntdll.dll | api-ms-win-*) ;;
      *) echo "not a system DLL: $dll"; imports_ok=0 ;;
    esac
  done
done
# opgrid loads lineio by name at run time; it must not be linked against it.
i686-w64-mingw32-objdump -p "$exe" | grep -qi 'DLL Name: lineio' && { echo "opgrid.exe imports lineio"; imports_ok=0; }
if [ $imports_ok = 1 ]; then passes+=(imports); else failures+=(imports); fi

# ---- Wine session on a private display ------------------------------------------------
ports=$build/wine-ports
absent=$ports/absent
mkdir -p "$ports"
rm -f "$absent"

port_path() {  # the path that the prefix maps COM$1 to
  awk -v key="\"COM$1\"" '
    /^\[/ { inside = ($0 ~ /^\[Software\\\\Wine\\\\Ports\]/) }
    inside && index($0, key "=") == 1 { sub(/^[^=]*="/, ""); sub(/"$/, ""); print; exit }
  ' "$WINEPREFIX/system.reg" 2>/dev/null
}
# True when the prefix maps every COM1 to COM9 away from /dev/ttyS* and has
# the crash dialog switched off.
port_map_complete() {
  local n
  for n in 1 2 3 4 5 6 7 8 9; do
    case "$(port_path $n)" in "" | /dev/ttyS*) return 1 ;; esac
  done
  awk '
    /^\[/ { inside = ($0 ~ /^\[Software\\\\Wine\\\\WineDbg\]/) }
    inside && $0 == "\"ShowCrashDialog\"=dword:00000000" { found = 1 }
    END { exit !found }
  ' "$WINEPREFIX/user.reg" 2>/dev/null
}

xvfb_pid=
socat_pid=
cleanup() {
  # Every Wine process ends while the display and the pseudo-terminal exist.
  end_wine_session
  if [ -n "$socat_pid" ]; then
    kill "$socat_pid" 2>/dev/null || true
    wait "$socat_pid" 2>/dev/null || true
    rm -f "$com1"
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# A session left running (by windows-tests.sh, without a display) ends first:
# the session that starts next draws on this script's display.
end_wine_session

step "Wine prefix $WINEPREFIX"
if [ -f "$WINEPREFIX/system.reg" ] && port_map_complete; then
  echo "reusing the prefix and its port map"
else
  regfile=$build/wine-app-ports.reg
  write_port_map "$regfile" "$ports/com1" "$ports/com2" "$absent"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    WINEDLLOVERRIDES="mscoree,mshtml=d" timeout 180 wineboot -i >"$build/app-wineboot.log" 2>&1 ||
      { cat "$build/app-wineboot.log"; fail "wine prefix" "wineboot could not make the prefix within 180 s"; }
  fi
  timeout 60 wine regedit /S "$regfile" || fail "wine registry" "regedit could not write the port map"
  timeout 60 wineserver -w || fail "wine prefix" "the prefix's Wine session did not end within 60 s"
  defuse_links
  port_map_complete ||
    fail "port map" "the prefix does not map every COM1 to COM9 away from /dev/ttyS*, or shows a crash dialog"
  echo "made the port map"
fi
com1=$(port_path 1)
echo "COM1 -> $com1"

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
export DISPLAY=:$display
unset WAYLAND_DISPLAY
echo "Xvfb on $DISPLAY"

if [ ! -e "$com1" ]; then
  socat pty,raw,echo=0,link="$com1" pty,raw,echo=0 &
  socat_pid=$!
  wait_until 30 test -e "$com1" || fail "pty for COM1" "socat made no pseudo-terminal at $com1 within 30 s"
  echo "COM1 on a pseudo-terminal of this run: $(readlink -f "$com1")"
fi

# Without a window manager Wine would wait for one each time a window
# closes; unmanaged windows close at once.
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null ||
  fail "wine registry" "could not switch the window manager off"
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

for program in "$build/opgrid/editor/tests/editor_tests.exe" "$build/opgrid/window/tests/layout_tests.exe"; do
  name=$(basename "$program" .exe)
  step "$name under Wine"
  if timeout 300 wine "$program" --gtest_color=no; then passes+=("$name"); else failures+=("$name"); fi
done
# Every suite that needs no lineio.dll runs here, new ones included.
run_suite window window - '-WireTest.*:WindowDevice.*:MissingRoutineTest.*:RealPortTest.*'
run_suite wire double "$tests/lineio_double/lineio.dll" 'WireTest.*:WindowDevice.*'
run_suite "missing routine" without_txd "$tests/lineio_without_txd/lineio.dll" 'MissingRoutineTest.*'
run_suite "real port" real "$real_dll" 'RealPortTest.*'
if set_dpi 144; then
  OPGRID_TEST_DPI=144 run_suite "window at 144 dpi" window-144dpi - \
    'FormTest.LaysOutAtTheSystemDpi:FormTest.OpensCentred*:FormTest.ChildControls*:FormTest.ColumnDigits*:WindowBehaviour.OpensWith*:WindowBehaviour.EveryControlHasTheTables*'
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

# The live check draws on a display of its own with openbox, where the
# windows are managed; the Wine session starts there and ends with it.
if command -v openbox >/dev/null && /usr/bin/python3 -c 'import Xlib' 2>/dev/null; then
  step "the window during a transfer under Wine and openbox"
  folder=$work/live
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "$tests/opgrid_win32_live.exe" "$real_dll" "$folder/"
  managed() { timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d "$1" /f >/dev/null; }
  if managed Y && end_wine_session &&
    timeout 240 /usr/bin/python3 "$root/opgrid/devicelink/tests/live_window_test.py" --wine "$folder/opgrid_win32_live.exe"; then
    passes+=("live window")
  else
    failures+=("live window")
  fi
  end_wine_session
  managed N || fail "wine registry" "could not switch the window manager off again"
  end_wine_session
else
  echo "$script: openbox or python3-xlib missing: the live window check is left out"
  failures+=("live window")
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
