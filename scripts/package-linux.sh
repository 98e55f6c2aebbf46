#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# package-linux.sh
# Builds the Debian packages (opgrid, liblineio1, liblineio-dev) with CPack
# from a Release build for the prefix /usr with Debian's hardening flags (in
# build-deb/), puts them into dist/, checks them with lintian (no error, no
# warning), unpacks them into a scratch root and starts the program there
# headless (data/tests/check-debs.sh). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh linux package

build=$root/build-deb
dist=$root/dist
# Debian's flags (-O2, -fstack-protector-strong, _FORTIFY_SOURCE, relro, now);
# CMake reads CFLAGS, CXXFLAGS and LDFLAGS, not CPPFLAGS.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CFLAGS CXXFLAGS LDFLAGS
rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DOPGRID_BUILD_TESTS=OFF -DOPGRID_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target all opgrid_close_window_shim

mkdir -p "$dist"
rm -f "$dist"/opgrid_*.deb "$dist"/liblineio1_*.deb "$dist"/liblineio-dev_*.deb
(cd "$build" && cpack -G DEB -B "$build/packages" >/dev/null)
cp "$build"/packages/*.deb "$dist/"
debs=("$dist"/opgrid_*.deb "$dist"/liblineio1_*.deb "$dist"/liblineio-dev_*.deb)

# lintian: errors and warnings fail; the rest is shown. Two warnings are not
# the project's: CPack writes postinst and postrm scripts that call ldconfig
# beside the package's ldconfig trigger (maintscript-calls-ldconfig), and a
# first Debian revision is expected to close an ITP bug in Debian's archive,
# which these packages are not meant for (initial-upload-closes-no-bugs).
lintian_log=$build/lintian.log
lintian --info --display-level '>=pedantic' \
  --suppress-tags maintscript-calls-ldconfig,initial-upload-closes-no-bugs "${debs[@]}" | tee "$lintian_log" || true
if grep -E '^(E|W): ' "$lintian_log"; then
  echo "package-linux.sh: lintian reports the errors or warnings above" >&2
  exit 1
fi

data/tests/check-debs.sh "$dist" "$build/data/libopgrid_close_window_shim.so" "$build/check"
ls -l "${debs[@]}"
