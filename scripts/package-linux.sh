#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# package-linux.sh
# The Debian packages (opgrid, liblineio1, liblineio-dev), through the
# `package` workflow of CMakePresets.json: in the linux preset's tree (build/:
# RelWithDebInfo for the prefix /usr with Debian's hardening flags) it builds
# what is not built yet, runs the packaging tests (among them the packages
# made from this tree, checked with lintian and unpacked and started by
# data/tests/check-debs.sh), makes the packages with CPack and copies them
# into dist/. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux package
# shellcheck source=lib/presets.sh
. scripts/lib/presets.sh

rm -rf build/packages
scripts/port-guard cmake --workflow --preset package
mkdir -p dist
rm -f dist/opgrid_*.deb dist/liblineio1_*.deb dist/liblineio-dev_*.deb
cp build/packages/*.deb dist/
ls -l dist/*.deb
