#!/usr/bin/env bash
# package-windows.sh
# Cross-builds opgrid.exe and lineio.dll for 32-bit Windows (MinGW-w64 i686,
# Release, in build-win32-release/) and puts the two files, stripped, into
# dist/opgrid-win32/ and dist/opgrid-win32.zip: everything a Windows user
# needs, to be copied into any folder. Checks that both import only the
# system's own DLLs. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh windows

build=$root/build-win32-release
dist=$root/dist
folder=$dist/opgrid-win32
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DOPGRID_BUILD_TESTS=OFF -DOPGRID_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target opgrid lineio

rm -rf "$folder" "$dist/opgrid-win32.zip"
mkdir -p "$folder"
i686-w64-mingw32-strip -o "$folder/opgrid.exe" "$build/opgrid/opgrid.exe"
i686-w64-mingw32-strip -o "$folder/lineio.dll" "$build/lineio/lineio.dll"

for binary in "$folder/opgrid.exe" "$folder/lineio.dll"; do
  for dll in $(i686-w64-mingw32-objdump -p "$binary" | awk '/DLL Name:/ { print $3 }'); do
    case "${dll,,}" in
      kernel32.dll | user32.dll | gdi32.dll | comdlg32.dll | shell32.dll | msvcrt.dll | advapi32.dll | ntdll.dll | api-ms-win-*) ;;
      *) echo "package-windows.sh: $(basename "$binary") needs $dll, which Windows does not have" >&2; exit 1 ;;
    esac
  done
done

(cd "$dist" && zip -q -r opgrid-win32.zip opgrid-win32)
ls -l "$folder" "$dist/opgrid-win32.zip"
