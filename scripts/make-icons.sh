#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# make-icons.sh
# Renders opgrid's icon from data/icons/org.opgrid.opgrid.svg into the PNGs of
# the hicolor theme (data/icons/hicolor/<n>x<n>/apps/, 16 to 256 px) and into
# the Windows icon data/icons/opgrid.ico (16, 24, 32, 48 and 64 px as bitmaps,
# 256 px as PNG). Run by hand after a change to the SVG and commit the results;
# the build uses the committed files. Needs rsvg-convert (librsvg2-bin) and
# icotool (icoutils).
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
for tool in rsvg-convert icotool; do
  command -v "$tool" >/dev/null || { echo "make-icons.sh: $tool is missing (apt-get install librsvg2-bin icoutils)" >&2; exit 1; }
done
svg=org.opgrid.opgrid.svg
for n in 16 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/${n}x${n}/apps"
  rsvg-convert -w "$n" -h "$n" "$svg" -o "hicolor/${n}x${n}/apps/org.opgrid.opgrid.png"
done
png() { echo "hicolor/$1x$1/apps/org.opgrid.opgrid.png"; }
icotool -c -o opgrid.ico "$(png 16)" "$(png 24)" "$(png 32)" "$(png 48)" "$(png 64)" -r "$(png 256)"
icotool -l opgrid.ico
