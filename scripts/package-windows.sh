#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# package-windows.sh
# The Windows hand-out, from the win32 preset's tree (build-win32/, MinGW-w64
# i686, RelWithDebInfo; only opgrid.exe and lineio.dll are built here):
# installs both stripped with LIESMICH.txt and LICENSE.txt into
# dist/opgrid-win32/ (cmake --install --strip) and packs the same into
# dist/opgrid-<version>-win32.zip (CPack, package preset package-win32):
# everything a Windows user needs, to be copied into any folder. Checks that
# both binaries import only the system's own DLLs and carry their resources
# (version; opgrid.exe also its icon and its manifest). Exits non-zero on any
# failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh windows
# shellcheck source=lib/presets.sh
. scripts/lib/presets.sh

build=$root/build-win32
dist=$root/dist
folder=$dist/opgrid-win32
fail() { echo "package-windows.sh: $*" >&2; exit 1; }
build_preset win32 opgrid lineio

rm -rf "$folder" "$dist"/opgrid-win32.zip "$dist"/opgrid-*-win32.zip
for component in program library; do
  cmake --install "$build" --prefix "$folder" --strip --component "$component" >/dev/null
done
[ -f "$folder/opgrid.exe" ] && [ -f "$folder/lineio.dll" ] && [ -f "$folder/LIESMICH.txt" ] ||
  fail "the install gave no opgrid.exe, lineio.dll and LIESMICH.txt in $folder"

# Only the system's own DLLs (the one allow-list, also used by the tests);
# opgrid.exe loads lineio.dll by name at run time and must not link it.
cmake -DOBJDUMP=i686-w64-mingw32-objdump "-DBINARIES=$folder/opgrid.exe,$folder/lineio.dll" -DFORBIDDEN=lineio.dll \
  -P cmake/check_win32_imports.cmake || fail "opgrid.exe or lineio.dll imports what Windows does not have"

# The resources: a version (16) in both, an icon group (14) and a manifest
# (24) in opgrid.exe, and what they say.
resources() { wrestool -l "$1" | sed -n 's/^--type=\([0-9]*\) --name=\([0-9]*\).*/\1:\2/p'; }
version_text() { wrestool -x --raw --type=16 "$1" | iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr -d '\0' || true; }
project_version=$(sed -n 's/^project(opgrid VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for binary in "$folder/opgrid.exe" "$folder/lineio.dll"; do
  resources "$binary" | grep -qx '16:1' || fail "$(basename "$binary") has no version resource"
  version_text "$binary" | grep -qa "ProductVersion$project_version" ||
    fail "$(basename "$binary")'s version resource does not name the product version $project_version"
done
resources "$folder/opgrid.exe" | grep -qx '14:1' || fail "opgrid.exe has no icon"
manifest=$(wrestool -x --raw --type=24 --name=1 "$folder/opgrid.exe")
for want in 'Microsoft.Windows.Common-Controls" version="6.0.0.0"' '>PerMonitorV2' '>true/pm<'; do
  grep -qF "$want" <<<"$manifest" || fail "opgrid.exe's manifest lacks $want"
done

rm -rf "$build/packages"
cpack --preset package-win32 >/dev/null
cp "$build"/packages/opgrid-*-win32.zip "$dist/"
zip=$(ls "$dist"/opgrid-*-win32.zip)
unzip -l "$zip"
ls -l "$folder"
