#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# run.sh: install what is missing, build (the linux preset's tree, build/),
# and start opgrid.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh linux
# shellcheck source=lib/presets.sh
. scripts/lib/presets.sh
build_preset linux opgrid lineio
exec build/opgrid/opgrid "$@"
