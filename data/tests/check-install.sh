#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check-install.sh <build folder> <scratch folder> <readelf> <check_dynamic_section.cmake> [compiler flags]
# Installs the build into a scratch prefix (cmake --install --prefix) and
# checks what a user or a packager finds there: the install layout, the
# installed program's run path, the desktop entry and the AppStream metainfo
# (validated by desktop-file-validate and appstreamcli), and a
# small program built against the installed lineio through its CMake package
# and through pkg-config, with the compiler flags given (the sanitizer build's
# library needs its runtime in the program too). Exits non-zero on any failure.
set -euo pipefail
build=$1 scratch=$2 readelf=$3 check_dynamic=$4 cflags=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "check-install.sh: $*" >&2; exit 1; }

prefix=$scratch/prefix
rm -rf "$scratch" && mkdir -p "$scratch"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || { cat "$scratch/install.log"; fail "install failed"; }

# The layout: every file where a user, the desktop and the tools look.
libdir=$(cd "$prefix" && dirname "$(find . -name liblineio.so.1 -print -quit)")
libdir=${libdir#./}
[ -n "$libdir" ] && [ "$libdir" != . ] || fail "no liblineio.so.1 installed"
for path in bin/opgrid include/lineio.h "$libdir/pkgconfig/lineio.pc" "$libdir/cmake/lineio/lineioConfig.cmake" \
  "$libdir/cmake/lineio/lineioConfigVersion.cmake" share/applications/org.opgrid.opgrid.desktop \
  share/metainfo/org.opgrid.opgrid.metainfo.xml share/man/man1/opgrid.1.gz \
  share/icons/hicolor/scalable/apps/org.opgrid.opgrid.svg; do
  [ -f "$prefix/$path" ] || fail "no $path installed"
done
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/org.opgrid.opgrid.png
  [ -f "$icon" ] || fail "no ${size}x${size} icon installed"
  file -b "$icon" | grep -q "PNG image data, $size x $size" || fail "$icon is not a $size px PNG: $(file -b "$icon")"
done
[ "$(readlink "$prefix/$libdir/liblineio.so")" = liblineio.so.1 ] || fail "liblineio.so does not link to liblineio.so.1"
"$readelf" -d "$prefix/$libdir/liblineio.so.1" | grep -q 'SONAME.*\[liblineio.so.1\]' || fail "liblineio.so.1 has no SONAME liblineio.so.1"
gzip -dc "$prefix/share/man/man1/opgrid.1.gz" | grep -q '^\.SH SYNOPSIS' || fail "the man page is not a man page"

# The installed program finds the installed library folder from its own place.
bin_to_lib=$(realpath -m --relative-to="$prefix/bin" "$prefix/$libdir")
cmake -DPROGRAM="$prefix/bin/opgrid" -DREADELF="$readelf" -DINSTALLED_RUNPATH="\$ORIGIN/$bin_to_lib" -P "$check_dynamic"

desktop-file-validate "$prefix/share/applications/org.opgrid.opgrid.desktop" || fail "the desktop entry is not valid"
grep -qx 'Categories=Development;Electronics;' "$prefix/share/applications/org.opgrid.opgrid.desktop" ||
  fail "the desktop entry's categories are not Development;Electronics;"
appstreamcli validate --pedantic "$prefix/share/metainfo/org.opgrid.opgrid.metainfo.xml" ||
  fail "the AppStream metainfo is not valid"

# The CMake package, pkg-config and the library's file name give one version.
cmake_version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$prefix/$libdir/cmake/lineio/lineioConfigVersion.cmake")
pc_version=$(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --modversion lineio)
[ -n "$cmake_version" ] && [ "$cmake_version" = "$pc_version" ] && [ -f "$prefix/$libdir/liblineio.so.$cmake_version" ] ||
  fail "the CMake package ($cmake_version), lineio.pc ($pc_version) and the library's file name disagree"

# A program built against the installed lineio: CMake's package, then pkg-config.
cmake -S "$here/consumer" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="$cflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$cflags" >"$scratch/consumer.log" 2>&1 ||
  { cat "$scratch/consumer.log"; fail "find_package(lineio) failed"; }
cmake --build "$scratch/consumer" >>"$scratch/consumer.log" 2>&1 || { cat "$scratch/consumer.log"; fail "the consumer did not build"; }
LD_LIBRARY_PATH="$prefix/$libdir" "$scratch/consumer/consumer" || fail "the consumer built with CMake failed"
flags=$(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --cflags --libs lineio)
# shellcheck disable=SC2086
cc $cflags -o "$scratch/consumer-pc" "$here/consumer/consumer.c" $flags || fail "the consumer did not build with pkg-config ($flags)"
LD_LIBRARY_PATH="$prefix/$libdir" "$scratch/consumer-pc" || fail "the consumer built with pkg-config failed"
echo "check-install.sh: all right"
