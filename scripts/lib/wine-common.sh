# Sourced by scripts/windows-tests.sh and scripts/windows-app-tests.sh: what
# both need to run Wine here safely and to report what they did. The caller
# sets `script` (its name in messages) and `root` (the checkout) first.

# ---- Run inside port-guard ------------------------------------------------------
# Inside the guard every /dev/ttyS* is the null device. When the caller is
# already inside (scripts/test.sh runs windows-tests.sh from outside the guard,
# a user may run either script from anywhere), no further namespace is nested.
wine_guarded() {
  local null tty
  null=$(stat -L -c '%t:%T' /dev/null)
  for tty in /dev/ttyS*; do
    [ -e "$tty" ] || continue
    [ "$(stat -L -c '%t:%T' "$tty")" = "$null" ] || return 1
  done
  return 0
}

# run_guarded "$@": re-runs the calling script inside scripts/port-guard
# unless it is guarded already; gives up when the guard could not cover the
# ports (no private mount namespace).
run_guarded() {
  wine_guarded && return 0
  if [ "${OPGRID_WINE_GUARD_TRIED:-}" = "$script" ]; then
    echo "$script: FAIL: /dev/ttyS* could not be covered (no private mount namespace);" \
      "Wine is not run where it could reach a real serial port or the console" >&2
    exit 1
  fi
  OPGRID_WINE_GUARD_TRIED=$script exec "$root/scripts/port-guard" "$root/scripts/$script" "$@"
}

# ---- Steps and the summary ----------------------------------------------------------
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

require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$script: FAIL: $tool is missing (scripts/install-deps.sh windows installs it)" >&2
      exit 1
    fi
  done
}

# wait_until <seconds> <command...>: polls the command every 50 ms until it
# succeeds (status 0) or the time is up (status 1). Deadlines are generous:
# on a busy machine Wine, Xvfb and socat take their time, and a poll that
# succeeds early costs nothing.
wait_until() {
  local deadline
  deadline=$(awk -v s="$1" -v n="$(date +%s.%N)" 'BEGIN { printf "%.3f", n + s }')
  shift
  until "$@"; do
    awk -v d="$deadline" -v n="$(date +%s.%N)" 'BEGIN { exit !(n >= d) }' && return 1
    sleep 0.05
  done
}

# ---- The Wine prefix and its ports ----------------------------------------------------
export WINEARCH=win32 WINEDEBUG=-all

# write_port_map <file> <COM1 path> <COM2 path> <path for COM3 to COM255>: the
# registry file that maps every COM1 to COM255, each number lineio.dll can
# open (Wine would map the unlisted ones to /dev/ttyS*), and switches the
# crash dialog off, so that a crash ends the program instead of waiting for a
# click.
write_port_map() {
  local n
  {
    printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
    printf '"COM1"="%s"\r\n"COM2"="%s"\r\n' "$2" "$3"
    for n in $(seq 3 255); do printf '"COM%d"="%s"\r\n' "$n" "$4"; done
    printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n'
  } >"$1"
}

# Wine's mount manager links every COM number it does not find in the
# registry to a /dev/ttyS* device it finds (Wine 8 does so for COM256, the one
# number the registry cannot reserve). Such links point at the null device
# inside the guard; outside, they would reach the real device, so none is left
# in the prefix: they are pointed at <absent>, a path that does not exist.
defuse_links() {
  local link
  for link in "$WINEPREFIX"/dosdevices/com*; do
    [ -L "$link" ] || continue
    case "$(readlink "$link")" in
      /dev/ttyS*) ln -sfn "$absent" "$link" ;;
    esac
  done
}

# Ends every process of the prefix's Wine session and waits until they have
# gone: called before the pseudo-terminals and the display that they use go.
end_wine_session() {
  [ -d "$WINEPREFIX" ] || return 0
  timeout 20 wineserver -k >/dev/null 2>&1 || true
  timeout 30 wineserver -w >/dev/null 2>&1 || true
  defuse_links
}
