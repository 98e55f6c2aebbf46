#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# install-deps.sh [linux] [windows] [package] [icons] [screenshot]
# Installs the Debian/Ubuntu packages that the build and the tests need, and
# only those that are missing; does nothing (and asks apt nothing) when all are
# there. Uses sudo when not run as root.
set -euo pipefail

linux_packages=(
  build-essential cmake pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-translations-l10n fonts-liberation2
  xvfb xauth openbox python3-xlib
  dpkg-dev file desktop-file-utils appstream
  srecord binutils python3-intelhex
)
# srecord (srec_cat), binutils (objcopy) and python3-intelhex write the
# Intel HEX files of other tools that the editor's tests open.
# qt6-translations-l10n has Qt's German texts (qtbase_de.qm), which the
# window loads. linux above also has what the packaging tests need: dpkg-dev
# (dpkg-shlibdeps) and file for CPack's .debs, desktop-file-validate and
# appstreamcli for the installed desktop files; openbox and python3-xlib for
# the check of the running window under Xvfb (repaint, _NET_WM_PING, the
# progress dialog) and the screenshots. package adds lintian, with which the
# packaging tests of the linux preset's tree check the Debian packages.
package_packages=(lintian)
# The icons, made by hand with scripts/make-icons.sh (not by the build).
icon_packages=(librsvg2-bin icoutils)
# ImageMagick turns the Windows window's bitmap into docs/opgrid-windows.png
# (scripts/windows-app-tests.sh --screenshot), and the running window's
# pixels into a picture (live_window_test.py --screenshot).
screenshot_packages=(imagemagick)
# MinGW-w64 for the 32-bit Windows build, 32-bit Wine to run its tests, socat
# for the linked pseudo-terminal pair that stands in for two COM ports there,
# zip for the hand-out archive, openbox and python3-xlib for the check of the
# running window under Wine.
windows_packages=(g++-mingw-w64-i686 wine wine32:i386 socat zip icoutils openbox python3-xlib)

want=()
for group in "${@:-linux}"; do
  case "$group" in
    linux) want+=("${linux_packages[@]}") ;;
    windows) want+=("${windows_packages[@]}") ;;
    package) want+=("${package_packages[@]}") ;;
    icons) want+=("${icon_packages[@]}") ;;
    screenshot) want+=("${screenshot_packages[@]}") ;;
    *) echo "install-deps.sh: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${want[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" = 0 ] || sudo=(sudo)
need_i386=0
for pkg in "${missing[@]}"; do
  case "$pkg" in *:i386) need_i386=1 ;; esac
done
if [ $need_i386 = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "install-deps.sh: enabling the i386 architecture for 32-bit Wine"
  "${sudo[@]}" dpkg --add-architecture i386
fi
echo "install-deps.sh: installing ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
