# Sourced by tools/test.sh and tools/fuzz.sh (and by hand before running ctest
# in build-sanitize/ or build-tsan/): the sanitizer options of the test runs.
_here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Frame-pointer stacks at allocation: the test programs check for leaks while
# Qt still holds its own objects, and so does libFuzzer after each input of a
# fuzz target (whose options, tools/fuzz.sh and cmake/Fuzz.cmake, leave the
# check at exit out).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$_here/tools/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$_here/tools/tsan.supp:second_deadlock_stack=1}
unset _here
