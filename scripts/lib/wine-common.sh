# SPDX-License-Identifier: MIT
# Sourced by scripts/wine-run (the emulator through which CTest runs every
# Windows program of a cross build) and scripts/wine-fixture (the CTest
# fixtures around them): the one description of the private Wine prefix and
# its port map, and the guard that keeps Wine away from real serial ports.
#
# Layout, all inside the cross-build folder <build>:
#   <build>/wineprefix             the 32-bit prefix, made once and reused while
#                                  its stamp (.lineio-configured) is current
#   <build>/wine-ports/com<n>      where COM1, COM2, COM3 and COM12 lead: one
#                                  end each of a linked pseudo-terminal pair
#                                  (the wine_ports fixture); peer<n> is the
#                                  far end of each
#   <build>/wine-ports/absent      a path that never exists: every other COM
#                                  number up to COM255
#   <build>/wine-ports/display     the X display of the wine fixture and its
#                                  Xvfb's process id

# ---- The guard ------------------------------------------------------------------------
# Inside scripts/port-guard every /dev/ttyS* is the null device.
wine_guarded() {
  local null tty
  null=$(stat -L -c '%t:%T' /dev/null)
  for tty in /dev/ttyS*; do
    [ -e "$tty" ] || continue
    [ "$(stat -L -c '%t:%T' "$tty")" = "$null" ] || return 1
  done
  return 0
}

# run_guarded <script path> "$@": re-runs the calling script inside
# scripts/port-guard unless it is guarded already; gives up when the guard
# could not cover the ports (no private mount namespace).
run_guarded() {
  local self=$1
  shift
  wine_guarded && return 0
  if [ "${OPGRID_WINE_GUARD_TRIED:-}" = "$self" ]; then
    echo "$(basename "$self"): /dev/ttyS* could not be covered (no private mount namespace);" \
      "Wine is not run where it could reach a real serial port or the console" >&2
    exit 1
  fi
  OPGRID_WINE_GUARD_TRIED=$self exec "$wine_root/scripts/port-guard" "$self" "$@"
}

# ---- The prefix and its port map ------------------------------------------------------
# wine_settings <build>: the environment of every Wine process of the build.
wine_settings() {
  wine_build=$(realpath -m "$1")
  wine_ports=$wine_build/wine-ports
  wine_absent=$wine_ports/absent
  export WINEPREFIX=$wine_build/wineprefix WINEARCH=win32 WINEDEBUG=-all
  # No Mono or Gecko: the test programs need neither.
  export WINEDLLOVERRIDES="mscoree,mshtml=d"
  unset WAYLAND_DISPLAY
  # The display of the wine fixture, while its Xvfb runs.
  local number pid
  read -r number pid 2>/dev/null <"$wine_ports/display" || true
  if [ -n "${pid:-}" ] && kill -0 "$pid" 2>/dev/null; then
    export DISPLAY=:$number
  else
    unset DISPLAY
  fi
  # The far ends as Windows paths on Wine's drive Z: (the Unix root), for the
  # tests that talk to the ports from outside.
  local n
  for n in $wine_linked_ports; do
    export "LINEIO_PEER$n=Z:${wine_ports//\//\\}\\peer$n"
  done
}

# The COM numbers on pseudo-terminal pairs.
wine_linked_ports="1 2 3 12"
# The path that the registry maps COM$1 to.
mapped_path() {
  case " $wine_linked_ports " in
    *" $1 "*) echo "$wine_ports/com$1" ;;
    *) echo "$wine_absent" ;;
  esac
}

# The registry settings of the prefix: every COM1 to COM255 mapped (Wine
# would map the unlisted ones to /dev/ttyS*), the crash dialog off (a crash
# ends the program instead of waiting for a click), windows unmanaged (without
# a window manager Wine would wait for one at every close), 96 DPI.
write_registry() {
  local n
  {
    printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
    for n in $(seq 1 255); do
      case " $wine_linked_ports " in
        *" $n "*) printf '"COM%d"="%s"\r\n' "$n" "$wine_ports/com$n" ;;
        *) printf '"COM%d"="%s"\r\n' "$n" "$wine_absent" ;;
      esac
    done
    printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n'
    printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n'
    printf '\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"LogPixels"=dword:00000060\r\n'
  } >"$1"
}

# What the prefix's stamp must say: the Wine version and the registry
# settings. Computed without writing a file, since many programs ask at once.
wine_stamp() {
  echo "$(wine --version) $(write_registry /dev/stdout | sha256sum | cut -d' ' -f1)"
}

# Wine's mount manager links every COM number it does not find in the
# registry to a /dev/ttyS* device it finds. Inside the guard such links lead
# to the null device; outside they would reach the real device, so none is
# left in the prefix: they are pointed at the absent path.
defuse_links() {
  [ -d "$WINEPREFIX/dosdevices" ] || return 0
  find "$WINEPREFIX/dosdevices" -maxdepth 1 -name 'com*' -lname '/dev/ttyS*' \
    -exec ln -sfn "$wine_absent" {} \;
}

# Starts the prefix's Wine session unless it runs: its server and system
# processes (services.exe and the rest) apart from any program, with their
# output elsewhere. Started by a program, they would inherit its output, and
# CTest waits for the end of a test's output until they have ended too. The
# session ends 120 s after its last program (the fixtures end it sooner).
start_wine_session() {
  timeout 20 wineserver -p120 </dev/null >/dev/null 2>&1 || true
  timeout 120 wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
}

# Ends every process of the prefix's Wine session and waits until they have
# gone.
end_wine_session() {
  [ -d "$WINEPREFIX" ] || return 0
  timeout 20 wineserver -k >/dev/null 2>&1 || true
  timeout 30 wineserver -w >/dev/null 2>&1 || true
  defuse_links
}

# ensure_prefix: makes the prefix unless its stamp is current, and ends a
# Wine session of the prefix that was started in another mount namespace (a
# user's own wine call outside the guard: its server would open the ports
# for the tests' processes where /dev/ttyS* is not covered). Serialised by a
# lock, so that programs started at the same time make the prefix once.
ensure_prefix() {
  mkdir -p "$wine_ports"
  rm -f "$wine_absent"
  local namespace
  namespace=$(readlink /proc/self/ns/mnt)
  [ "$(cat "$WINEPREFIX/.lineio-configured" 2>/dev/null)" = "$(wine_stamp)" ] &&
    [ "$(cat "$wine_build/wine-session" 2>/dev/null)" = "$namespace" ] && return 0
  (
    flock 9
    if [ "$(cat "$wine_build/wine-session" 2>/dev/null)" != "$namespace" ]; then
      end_wine_session
      echo "$namespace" >"$wine_build/wine-session"
    fi
    stamp=$(wine_stamp)
    [ "$(cat "$WINEPREFIX/.lineio-configured" 2>/dev/null)" = "$stamp" ] && exit 0
    echo "wine: making the prefix $WINEPREFIX" >&2
    rm -rf "$WINEPREFIX"
    write_registry "$wine_build/wine-registry.reg"
    if ! timeout 180 wineboot -i >"$wine_build/wineboot.log" 2>&1; then
      cat "$wine_build/wineboot.log" >&2
      echo "wine: wineboot could not make the prefix within 180 s" >&2
      exit 1
    fi
    timeout 60 wine regedit /S "$wine_build/wine-registry.reg" ||
      { echo "wine: regedit could not write the registry settings" >&2; exit 1; }
    timeout 60 wineserver -w || { echo "wine: the new prefix's session did not end within 60 s" >&2; exit 1; }
    defuse_links
    echo "$stamp" >"$WINEPREFIX/.lineio-configured"
  ) 9>"$wine_build/wine-prefix.lock"
}
