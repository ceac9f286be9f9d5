# Sourced by tools/test.sh and tools/fuzz.sh (and by hand before running ctest
# in build-sanitize/ or build-tsan/): the sanitizer options of the test runs.
_here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Full stacks at allocation, so the leak suppressions can name the Qt frame.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$_here/tools/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$_here/tools/tsan.supp:second_deadlock_stack=1}
unset _here
