# SPDX-License-Identifier: MIT
# Sourced by the scripts that build a tree of CMakePresets.json (linux:
# build/, asan: build-asan/, win32: build-win32/).

# The parallel jobs of the builds and of CTest: CMAKE_BUILD_PARALLEL_LEVEL,
# by default the number of cores.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$CMAKE_BUILD_PARALLEL_LEVEL}

# build_preset <preset> [target...]: configures the preset's tree (its output
# is shown only when that fails) and builds it, or only the targets given.
build_preset() {
  local preset=$1
  shift
  local log
  log=$(mktemp)
  if ! cmake --preset "$preset" >"$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake --build --preset "$preset" "${targets[@]}"
}
