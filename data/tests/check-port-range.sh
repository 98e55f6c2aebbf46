#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check-port-range.sh <port_name.h> <text file>...
# The texts shipped with the program (man page, package description, the
# Windows read-me, README) name the range of port numbers as the program
# takes it: every "COM1 to COMn", "(1 to n)" or "(1 bis n)" in them names the
# last port number that the port-name rule takes (kLastPortNumber in
# lineio/naming/port_name.h), and each file names the range at least once.
set -euo pipefail
last=$(sed -n 's/^inline constexpr int kLastPortNumber = \([0-9]*\);$/\1/p' "$1")
[ -n "$last" ] || { echo "$1 names no kLastPortNumber"; exit 1; }
shift
status=0
for file in "$@"; do
  ranges=$(grep -n -o -E 'COM1 (to|bis) COM[0-9]+|\(1 (to|bis) [0-9]+\)' "$file" || true)
  if [ -z "$ranges" ]; then
    echo "$file names no range of port numbers"
    status=1
    continue
  fi
  while IFS= read -r range; do
    number=$(grep -o -E '[0-9]+' <<<"${range#*:}" | tail -n 1)
    [ "$number" = "$last" ] || {
      echo "$file:$range: the ports go up to $last"
      status=1
    }
  done <<<"$ranges"
done
[ $status = 0 ] && echo "check-port-range.sh: every range names COM1 to COM$last"
exit $status
