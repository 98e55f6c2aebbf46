#!/usr/bin/env bash
# windows-tests.sh [--lineio-only]
# Cross-builds lineio.dll and its Windows test programs for 32-bit Windows
# (MinGW-w64 i686) in build-win32/, checks the DLL's export and import tables,
# and runs the test programs under 32-bit Wine with COM1 and COM2 on
# pseudo-terminals; then scripts/windows-app-tests.sh (opgrid.exe's tests),
# where it exists (--lineio-only leaves that out). Prints one PASS or FAIL
# line; exits non-zero on any failure.
#
# The Wine prefix is private to the build tree (build-win32/wineprefix) and is
# reused while its configuration is current. Wine maps COM ports to /dev/ttyS*
# by default, which on many machines is the console: every COM1 to COM9 is
# mapped in HKLM\Software\Wine\Ports before anything opens a port, and the
# whole run happens inside scripts/port-guard, where /dev/ttyS* are covered by
# /dev/null.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
script=windows-tests.sh
lineio_only=0
for arg in "$@"; do
  case "$arg" in
    --lineio-only) lineio_only=1 ;;
    *) echo "$script: unknown argument '$arg'" >&2; exit 2 ;;
  esac
done
# shellcheck source=lib/wine-common.sh
. "$root/scripts/lib/wine-common.sh"
run_guarded "$@"

build=$root/build-win32
ports=$build/wine-ports
require_tools i686-w64-mingw32-g++-posix i686-w64-mingw32-objdump wine wineserver socat python3

# ---- Cross build ----------------------------------------------------------------
step "Cross build in build-win32/"
# The whole project is configured (scripts/windows-app-tests.sh builds the
# program in the same folder); this script builds the library's targets.
configure=()
if [ ! -f "$build/CMakeCache.txt" ]; then
  configure+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
mkdir -p "$build"
cmake -S . -B "$build" "${configure[@]}" >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; fail configure; }
targets=(lineio lineio_dll_tests lineio_wine_conformance_tests)
# The core's tests against the fake layer, where the build makes them.
known_targets=$(cmake --build "$build" --target help 2>/dev/null || true)
if grep -qw lineio_core_tests <<<"$known_targets"; then
  targets+=(lineio_core_tests)
fi
# The linker's output goes to the terminal whole (cutting it short once left
# an empty DLL that looked built).
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" || fail build
dll=$build/lineio/lineio.dll

# ---- Export and import tables ---------------------------------------------------
step "Export table of lineio.dll"
if i686-w64-mingw32-objdump -p "$dll" >"$build/lineio.dll.objdump" &&
  python3 - "$build/lineio.dll.objdump" "$root/lineio/include/lineio_exports.h" \
    "$build/lineio/lineio_dll_tests.exe" <<'PY'; then
import re, subprocess, sys

dump_path, list_path, test_exe = sys.argv[1:4]
dump = open(dump_path).read()
# The exports in the order of the export list: OPENCOM is ordinal 1 ... INPUTS2 43.
expected = re.findall(r"^LINEIO_EXPORT\( *\d+, *([A-Z0-9]+),", open(list_path).read(), re.M)
problems = []
if len(expected) != 43:
    problems.append("lineio_exports.h lists %d functions, not 43" % len(expected))

base = re.search(r"^Ordinal Base\s+(\d+)", dump, re.M)
count = re.search(r"Export Address Table\s+([0-9a-fA-F]+)\n", dump)
table = dump.split("[Ordinal/Name Pointer] Table", 1)
names = re.findall(r"^\s+\[\s*(\d+)\]\s+(\S+)\s*$", table[1].split("\n\n", 1)[0], re.M) if len(table) == 2 else []
if not base or not count:
    problems.append("no export table")
else:
    base = int(base.group(1))
    if int(count.group(1), 16) != 43:
        problems.append("%d entries in the export address table, not 43" % int(count.group(1), 16))
    found = {int(index) + base: name for index, name in names}
    if len(names) != 43:
        problems.append("%d exported names, not 43" % len(names))
    for ordinal, name in enumerate(expected, 1):
        if found.get(ordinal) != name:
            problems.append("ordinal %d is %s, expected %s" % (ordinal, found.get(ordinal), name))
    for ordinal, name in sorted(found.items()):
        if name not in expected:
            problems.append("unexpected export %s at ordinal %d" % (name, ordinal))
        if "@" in name or name.startswith("_"):
            problems.append("decorated export %s" % name)

# Imports: the system's own DLLs only, no MinGW runtime.
system = {"kernel32.dll", "msvcrt.dll", "ntdll.dll", "advapi32.dll", "user32.dll", "ucrtbase.dll"}
def imports(text):
    return re.findall(r"DLL Name:\s+(\S+)", text)
checked = {"lineio.dll": imports(dump)}
checked["lineio_dll_tests.exe"] = imports(subprocess.run(
    ["i686-w64-mingw32-objdump", "-p", test_exe], capture_output=True, text=True, check=True).stdout)
for binary, dlls in checked.items():
    for name in dlls:
        lower = name.lower()
        if lower not in system and not lower.startswith("api-ms-win-"):
            problems.append("%s imports %s" % (binary, name))

print("exports: %d names at ordinals %d to %d: %s ... %s" % (
    len(names), base if isinstance(base, int) else 0,
    (base + len(names) - 1) if isinstance(base, int) else 0,
    " ".join(expected[:3]), " ".join(expected[-3:])))
for binary, dlls in checked.items():
    print("imports of %s: %s" % (binary, ", ".join(dlls)))
for problem in problems:
    print("export check: " + problem)
sys.exit(1 if problems else 0)
PY
  passes+=("export table")
else
  failures+=("export table")
fi

# ---- Wine prefix and ports --------------------------------------------------------
export WINEPREFIX=$build/wineprefix
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$ports"
absent=$ports/absent
rm -f "$absent"

# COM1 and COM2: the two ends of one linked pseudo-terminal pair; COM3 to
# COM9: a path that does not exist. The links com1 and com2 are made afresh by
# each run, so the prefix keeps the same configuration.
regfile=$build/wine-ports.reg
write_port_map "$regfile" "$ports/com1" "$ports/com2" "$absent"
stamp="$(wine --version) $(sha256sum "$regfile" | cut -d' ' -f1)"

socat_pids=()
cleanup() {
  # Every Wine process ends before the pseudo-terminals close.
  end_wine_session
  local pid
  for pid in "${socat_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -f "$ports"/com1 "$ports"/com2 "$ports"/pair-* "$ports"/port* "$ports"/peer*
}
trap cleanup EXIT

step "Wine prefix build-win32/wineprefix"
# A server of this prefix that runs outside the guard (a user's own wine call)
# would open the ports for the tests' processes where /dev/ttyS* is not
# covered: end it first.
timeout 20 wineserver -k >/dev/null 2>&1 || true
if [ "$(cat "$WINEPREFIX/.lineio-configured" 2>/dev/null)" = "$stamp" ]; then
  echo "reusing the configured prefix"
else
  rm -rf "$WINEPREFIX"
  # No Mono or Gecko: the test programs are plain console programs.
  if ! WINEDLLOVERRIDES="mscoree,mshtml=d" timeout 180 wineboot -i >"$build/wineboot.log" 2>&1; then
    cat "$build/wineboot.log"
    fail "wine prefix" "wineboot could not make the prefix within 180 s"
  fi
  timeout 60 wine regedit /S "$regfile" || fail "wine registry" "regedit could not write the port map"
  timeout 60 wineserver -w || fail "wine prefix" "the new prefix's Wine session did not end within 60 s"
  defuse_links
  echo "$stamp" >"$WINEPREFIX/.lineio-configured"
  echo "made a new prefix"
fi
defuse_links

# Three linked pseudo-terminal pairs, open until every Wine process has ended
# (cleanup): pair-a/pair-b joins COM1 to COM2 for the DLL tests; port1/peer1
# and port2/peer2 give COM1 and COM2 far ends of their own for the behavioural
# suite. COM1 and COM2 are switched between them by their links.
rm -f "$ports"/com1 "$ports"/com2 "$ports"/pair-* "$ports"/port* "$ports"/peer*
for pair in "pair-a pair-b" "port1 peer1" "port2 peer2"; do
  set -- $pair
  socat pty,raw,echo=0,link="$ports/$1" pty,raw,echo=0,link="$ports/$2" &
  socat_pids+=($!)
done
set --
pty_pairs_made() {
  local end
  for end in pair-a pair-b port1 peer1 port2 peer2; do [ -e "$ports/$end" ] || return 1; done
}
wait_until 30 pty_pairs_made || fail "pty pairs" "socat made no pseudo-terminal pairs within 30 s"

connect() {
  ln -sfn "$ports/$1" "$ports/com1"
  ln -sfn "$ports/$2" "$ports/com2"
}
connect pair-a pair-b

# One Wine session for the whole run (the server stays up to 30 s after its
# last process): the mount manager maps the ports once, when the session
# starts, and the check below sees that mapping.
timeout 20 wineserver -p30 || fail "wine session" "wineserver did not start within 20 s"
step "Port map"
if ! timeout 60 wine reg query 'HKLM\Software\Wine\Ports' >"$build/wine-ports.txt" 2>&1; then
  cat "$build/wine-ports.txt"
  fail "port map"
fi
# The path that COM$1 must reach.
mapped_path() { case $1 in 1) echo "$ports/com1" ;; 2) echo "$ports/com2" ;; *) echo "$absent" ;; esac; }
# The mount manager makes the prefix's links when the session starts.
links_as_mapped() {
  local n
  for n in 1 2 3 4 5 6 7 8 9; do
    [ "$(readlink "$WINEPREFIX/dosdevices/com$n" 2>/dev/null)" = "$(mapped_path $n)" ] || return 1
  done
}
map_ok=1
timeout 60 wine reg query 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog 2>/dev/null |
  grep -q 'ShowCrashDialog[[:space:]]*REG_DWORD[[:space:]]*0x0' || {
  echo "the crash dialog is not switched off"
  map_ok=0
}
for n in 1 2 3 4 5 6 7 8 9; do
  grep -q "COM$n[[:space:]]*REG_SZ[[:space:]]*$(mapped_path $n)" "$build/wine-ports.txt" || {
    echo "the registry does not map COM$n to $(mapped_path $n)"
    map_ok=0
  }
done
wait_until 30 links_as_mapped || {
  echo "the prefix's links com1 to com9 do not all point where the registry maps them"
  map_ok=0
}
defuse_links
if [ $map_ok = 1 ]; then
  echo "COM1 -> $(readlink -f "$ports/com1"), COM2 -> $(readlink -f "$ports/com2") (linked)," \
    "COM3 to COM9 -> (missing path)"
else
  cat "$build/wine-ports.txt"
  ls -l "$WINEPREFIX/dosdevices/"
  fail "port map"
fi

# ---- Test programs under Wine -----------------------------------------------------
run_tests() {
  local name=$1 exe=$2
  step "$name under Wine"
  if [ ! -f "$exe" ]; then
    failures+=("$name (not built)")
    return
  fi
  if timeout 300 wine "$exe" --gtest_color=no; then
    passes+=("$name")
  else
    failures+=("$name")
  fi
}
connect pair-a pair-b
run_tests lineio_dll_tests "$build/lineio/lineio_dll_tests.exe"
connect port1 port2
# The far ends, as Windows paths on Wine's drive Z: (the Unix root).
export LINEIO_PEER1="Z:${ports//\//\\}\\peer1" LINEIO_PEER2="Z:${ports//\//\\}\\peer2"
run_tests lineio_wine_conformance_tests "$build/lineio/lineio_wine_conformance_tests.exe"
if [[ " ${targets[*]} " == *" lineio_core_tests "* ]]; then
  run_tests lineio_core_tests "$(find "$build/lineio" -name lineio_core_tests.exe -print -quit)"
fi

# ---- The program's Windows tests ------------------------------------------------------
# They use this build folder, this prefix and its port map; their own session
# starts once this one has ended. COM1's pseudo-terminal is theirs too: the
# pairs above are left in whatever state the library's tests left them (one
# run found COM1's pair gone, another could not open COM1 through it), so the
# links to them go, and that script makes a fresh pair.
if [ $lineio_only = 0 ] && [ -x scripts/windows-app-tests.sh ]; then
  end_wine_session
  rm -f "$ports/com1" "$ports/com2"
  step "opgrid's Windows tests (scripts/windows-app-tests.sh)"
  if OPGRID_WIN32_BUILD=$build scripts/windows-app-tests.sh; then
    passes+=(windows-app-tests)
  else
    failures+=(windows-app-tests)
  fi
fi

finish
