#!/usr/bin/env bash
# Builds everything and runs every test. Fails when no test runs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/build.sh"
build=${BUILD_DIR:-$here/build}
cd "$build"
ctest --no-tests=error --output-on-failure -j"$(nproc)" "$@"
