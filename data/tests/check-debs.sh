#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check-debs.sh <folder with the three .debs> <close_window_shim.so> <scratch folder>
# Checks the Debian packages as a user gets them: their names and the
# dependencies that shlibdeps and the recipe give, their contents unpacked
# into a scratch root (dpkg -x), and the installed program started there
# headless, its window closed, and the lineio it then loaded: the one in the
# scratch root (found through LD_LIBRARY_PATH, as the package's /usr/lib would
# be found by the loader). Exits non-zero on any failure.
set -euo pipefail
debs=$1 shim=$2 scratch=$3
fail() { echo "check-debs.sh: $*" >&2; exit 1; }

deb() {
  local found=("$debs"/"$1"_*.deb)
  [ -f "${found[0]}" ] || fail "no $1 package in $debs"
  [ ${#found[@]} = 1 ] || fail "more than one $1 package in $debs"
  echo "${found[0]}"
}
program=$(deb opgrid) library=$(deb liblineio1) development=$(deb liblineio-dev)
version=$(dpkg-deb -f "$library" Version)

depends() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//'; }
want() { # <package file> <dependency line, as a regular expression>
  depends "$1" | grep -Eqx "$2" || fail "$(basename "$1"): no dependency '$2' in: $(dpkg-deb -f "$1" Depends)"
}
want "$program" "liblineio1 \(= $version\)"
want "$program" "fonts-liberation2"
want "$program" "qt6-translations-l10n"
want "$program" "libqt6widgets6 \(>= [0-9.~+a-z-]+\)"
want "$program" "libc6 \(>= [0-9.~+a-z-]+\)"
want "$library" "libc6 \(>= [0-9.~+a-z-]+\)"
want "$development" "liblineio1 \(= $version\)"
depends "$library" | grep -q 'libstdc++' && fail "liblineio1 depends on the C++ runtime"
dpkg-deb --ctrl-tarfile "$library" | tar -xO ./shlibs | grep -Eqx "liblineio 1 liblineio1 \(>= $version\)" ||
  fail "liblineio1 has no shlibs entry for liblineio.so.1"

root=$scratch/root
rm -rf "$root" && mkdir -p "$root"
for package in "$program" "$library" "$development"; do dpkg -x "$package" "$root"; done
for path in usr/bin/opgrid usr/share/applications/org.opgrid.opgrid.desktop \
  usr/share/metainfo/org.opgrid.opgrid.metainfo.xml usr/share/man/man1/opgrid.1.gz \
  usr/share/icons/hicolor/256x256/apps/org.opgrid.opgrid.png usr/share/icons/hicolor/scalable/apps/org.opgrid.opgrid.svg \
  usr/include/lineio.h usr/share/doc/opgrid/copyright usr/share/doc/liblineio1/changelog.gz \
  usr/share/doc/liblineio-dev/copyright; do
  [ -e "$root/$path" ] || fail "the packages install no /$path"
done
lib=$(dirname "$(find "$root/usr/lib" -name liblineio.so.1 -print -quit)")
[ "$lib" != . ] || fail "the packages install no liblineio.so.1"
[ "$(readlink "$lib/liblineio.so")" = liblineio.so.1 ] || fail "liblineio.so does not link to liblineio.so.1"
readelf -d "$root/usr/bin/opgrid" | grep -q 'R\(UN\)\?PATH' && fail "the packaged opgrid has a run path"

log=$scratch/opgrid.log
status=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH="$lib" LD_PRELOAD="$shim" \
  timeout 60 "$root/usr/bin/opgrid" >"$log" 2>&1 || status=$?
cat "$log"
[ $status = 0 ] || fail "the installed opgrid ended with status $status"
grep -qx "lineio=$lib/liblineio.so.1" "$log" || fail "the installed opgrid did not load $lib/liblineio.so.1"
echo "check-debs.sh: $(basename "$program"), $(basename "$library"), $(basename "$development"): all right"
