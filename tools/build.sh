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
# installation step; BUILD_JOBS sets the parallel compile jobs (default: cores).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
config=${1:-main}
[ $# -gt 0 ] && shift
[ "${SKIP_DEPS:-0}" = 1 ] || bash "$here/tools/deps.sh"
build=${BUILD_DIR:-$here/build}
args=(-DWAVEGEN_WERROR=ON)
case $config in
  main) dir=$build ;;
  sanitize)
    dir=${SANITIZE_BUILD_DIR:-$build-sanitize}
    args+=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DWAVEGEN_FUZZ=ON
           -DWAVEGEN_TEST_TIMEOUT=300) ;;
  tsan) dir=$build-tsan; args+=(-DWAVEGEN_TSAN=ON -DWAVEGEN_TEST_TIMEOUT=300) ;;
  arm) dir=$build-arm; args+=(-DCMAKE_TOOLCHAIN_FILE="$here/cmake/armhf.cmake" -DWAVEGEN_TEST_TIMEOUT=600) ;;
  *) echo "build.sh: unknown configuration $config (main, sanitize, tsan, arm)" >&2; exit 2 ;;
esac
if command -v ccache >/dev/null; then
  args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths relative to the checkout, so clones elsewhere share the cache.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$here} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
# shellcheck disable=SC2086
cmake -S "$here" -B "$dir" -G Ninja "${args[@]}" ${CMAKE_ARGS:-}
# The load limit lets configurations built side by side share the cores;
# BUILD_LOAD=0 lifts it on a machine that others load too.
cmake --build "$dir" -- -j"${BUILD_JOBS:-$(nproc)}" -l"${BUILD_LOAD:-$(nproc)}" "$@"
