#!/usr/bin/env bash
# Configures and builds one configuration after installing dependencies.
#   bash tools/build.sh [CONFIG] [TARGET...]
# CONFIG, each in its own build folder beside BUILD_DIR (default build/):
#   main      the PC build, gcc                         BUILD_DIR
#   sanitize  clang-14, AddressSanitizer + UBSan, the fuzz targets  BUILD_DIR-sanitize
#   tsan      gcc, ThreadSanitizer                      BUILD_DIR-tsan
#   arm       armhf cross build, tests run under qemu-arm-static  BUILD_DIR-arm
# Warnings are errors in every configuration. ccache is used when installed.
# CMAKE_ARGS adds CMake options to every configuration; SKIP_DEPS=1 skips the
# installation step; BUILD_JOBS sets the parallel compile jobs (default: cores),
# BUILD_LOAD a load-average limit (default: none).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
config=${1:-main}
[ $# -gt 0 ] && shift
[ "${SKIP_DEPS:-0}" = 1 ] || bash "$here/tools/deps.sh"
build=${BUILD_DIR:-$here/build}
args=(-DWAVEGEN_WERROR=ON)
# The test-only configurations keep line tables, all their reports and
# backtraces need; full debug information costs a fifth of their compile time.
test_only=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
case $config in
  main)
    dir=$build
    # CI builds a fresh clone only to test it: line tables there too.
    if [ "${CI:-}" = true ]; then args+=("${test_only[@]}"); fi ;;
  sanitize)
    dir=${SANITIZE_BUILD_DIR:-$build-sanitize}
    args+=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DWAVEGEN_FUZZ=ON
           -DWAVEGEN_TEST_TIMEOUT=300 "${test_only[@]}") ;;
  tsan) dir=$build-tsan; args+=(-DWAVEGEN_TSAN=ON -DWAVEGEN_TEST_TIMEOUT=300 "${test_only[@]}") ;;
  arm) dir=$build-arm; args+=(-DCMAKE_TOOLCHAIN_FILE="$here/cmake/armhf.cmake" -DWAVEGEN_TEST_TIMEOUT=600 "${test_only[@]}") ;;
  *) echo "build.sh: unknown configuration $config (main, sanitize, tsan, arm)" >&2; exit 2 ;;
esac
if command -v ccache >/dev/null; then
  args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths relative to the checkout, so clones elsewhere share the cache; the
  # precompiled headers are keyed by their content, not their time stamps.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$here} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
  # The fuzz targets' coverage leaves out the functions this file names; the
  # compile command does not show its content.
  if [ "$config" = sanitize ]; then export CCACHE_EXTRAFILES=$here/cmake/FuzzCoverageIgnore.txt; fi
fi
# shellcheck disable=SC2086
cmake -S "$here" -B "$dir" -G Ninja "${args[@]}" ${CMAKE_ARGS:-}
# No load limit by default: tests running beside a build raise the load
# average, and a limit would then hold the build to one compile at a time.
# BUILD_LOAD=N sets one.
load=()
[ -z "${BUILD_LOAD:-}" ] || load=(-l"$BUILD_LOAD")
cmake --build "$dir" -- -j"${BUILD_JOBS:-$(nproc)}" "${load[@]}" "$@"
