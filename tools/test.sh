#!/usr/bin/env bash
# Builds everything and runs every test. Fails when no test runs.
# Then builds the programs named in SANITIZE_TESTS (default: param_tests and
# functions_tests) a second time with AddressSanitizer and
# UndefinedBehaviorSanitizer, in
# $SANITIZE_BUILD_DIR (default: the build folder + "-sanitize"), and runs
# them there. SANITIZE_TESTS="" skips that step.
# Last it builds the programs named in TSAN_TESTS (default: shell_tests) with
# ThreadSanitizer, in $TSAN_BUILD_DIR (default: the build folder + "-tsan"),
# and runs them there. TSAN_TESTS="" skips that step.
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

tsan_tests=${TSAN_TESTS-shell_tests}
if [ -n "$tsan_tests" ]; then
  tbuild=${TSAN_BUILD_DIR:-$build-tsan}
  cmake -S "$here" -B "$tbuild" -G Ninja -DWAVEGEN_TSAN=ON ${CMAKE_ARGS:-} >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$tbuild" -j"$(nproc)" --target $tsan_tests
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tools/tsan.supp}
  for t in $tsan_tests; do
    echo "== $t under ThreadSanitizer"
    # Qt's own event dispatcher rather than glib's, which is not built with
    # ThreadSanitizer either and is no library of Qt's to suppress.
    (cd "$tbuild" && QT_NO_GLIB=1 QT_QPA_PLATFORM=offscreen "./$t" --gtest_brief=1 </dev/null)
  done
fi
