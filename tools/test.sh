#!/usr/bin/env bash
# Builds everything and runs every test. Fails when no test runs.
# Then builds the programs named in SANITIZE_TESTS (default: param_tests and
# functions_tests) a second time with AddressSanitizer and
# UndefinedBehaviorSanitizer, in
# $SANITIZE_BUILD_DIR (default: the build folder + "-sanitize"), and runs
# them there. SANITIZE_TESTS="" skips that step.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/build.sh"
build=${BUILD_DIR:-$here/build}
(cd "$build" && ctest --no-tests=error --output-on-failure -j"$(nproc)" "$@")

sanitize_tests=${SANITIZE_TESTS-param_tests functions_tests remote_tests}
if [ -n "$sanitize_tests" ]; then
  sbuild=${SANITIZE_BUILD_DIR:-$build-sanitize}
  cmake -S "$here" -B "$sbuild" -G Ninja -DWAVEGEN_SANITIZE=ON ${CMAKE_ARGS:-} >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$sbuild" -j"$(nproc)" --target $sanitize_tests
  # Full stacks at allocation, so the suppressions can name the Qt frame.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tools/lsan.supp}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  for t in $sanitize_tests; do
    echo "== $t under AddressSanitizer and UndefinedBehaviorSanitizer"
    (cd "$sbuild" && QT_QPA_PLATFORM=offscreen "./$t" --gtest_brief=1)
  done
fi
