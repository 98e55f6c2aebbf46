#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# run.sh: install what is missing, build, and start opgrid.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target opgrid lineio
exec build/opgrid/opgrid "$@"
