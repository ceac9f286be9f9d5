#!/usr/bin/env bash
# Builds and runs every test. Four configurations (tools/build.sh) are built
# and tested side by side, each once, warnings as errors:
#   main      every CTest test of the PC build (arguments go to its ctest)
#   sanitize  clang-14 with AddressSanitizer + UBSan: the tests of
#             SANITIZE_TESTS, then every fuzz target for FUZZ_SECONDS
#   tsan      ThreadSanitizer: the tests of TSAN_TESTS
#   arm       the armhf cross build: the tests of ARM_TESTS under qemu-arm
# Test sets are CTest labels, one per folder's test program (platform, core,
# param, functions, shell, remote, ...; also imagegen, smoke, abi, fuzz, qemu).
#   SANITIZE_TESTS  default "all" (every test but label qemu); "" skips
#   TSAN_TESTS      default "platform core shell remote"; "" skips
#   TSAN_REGEX      optional: only the tests whose names match (ctest -R)
#   TSAN_EXCLUDE    tests left out of the ThreadSanitizer run (ctest -E); see below
#   ARM_TESTS       default "platform core"; "" skips the armhf build
#   FUZZ_SECONDS    default 20 per target (tools/fuzz.sh); 0 skips
# Each job's log is in BUILD_DIR-logs/ and is printed when the job fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/deps.sh"
# The VXI-11 peer tests need a portmapper.
bash "$here/tools/rpcbind-up.sh"
export SKIP_DEPS=1
build=${BUILD_DIR:-$here/build}
logs=$build-logs
rm -rf "$logs"
mkdir -p "$logs"
cores=$(nproc)
# shellcheck source=tools/sanitizer-env.sh
source "$here/tools/sanitizer-env.sh"

sanitize_tests=${SANITIZE_TESTS-all}
tsan_tests=${TSAN_TESTS-platform core shell remote}
tsan_regex=${TSAN_REGEX:-}
# ThreadSanitizer runs a signal handler only when the thread next enters an
# intercepted call, so the key test's handler reads the key register after the
# 20 ms hold has ended; its timing cannot hold there.
tsan_exclude=${TSAN_EXCLUDE-'^FpgaControlSocket\.InjectedKeySetsTheKeyRegisterAndRaisesSigio$'}
arm_tests=${ARM_TESTS-platform core}
fuzz_seconds=${FUZZ_SECONDS:-20}

# "platform core" -> ^(platform|core)$
label_regex() { local l; l=$(echo "$1" | xargs | tr ' ' '|'); echo "^($l)\$"; }
# "platform core" -> platform_tests core_tests
programs() { local l; for l in $1; do echo "${l}_tests"; done; }
run_ctest() {
  local dir=$1; shift
  (cd "$dir" && ctest --no-tests=error --output-on-failure -j"$cores" "$@")
}

job_sanitize() {
  bash "$here/tools/build.sh" sanitize
  local dir=${SANITIZE_BUILD_DIR:-$build-sanitize}
  if [ -n "$sanitize_tests" ]; then
    if [ "$sanitize_tests" = all ]; then
      run_ctest "$dir" -LE '^qemu$'
    else
      run_ctest "$dir" -L "$(label_regex "$sanitize_tests")"
    fi
  fi
  if [ "$fuzz_seconds" != 0 ]; then
    FUZZ_BUILD_DIR=$dir FUZZ_SECONDS=$fuzz_seconds FUZZ_NO_BUILD=1 bash "$here/tools/fuzz.sh"
  fi
}

job_tsan() {
  # shellcheck disable=SC2046
  bash "$here/tools/build.sh" tsan $(programs "$tsan_tests")
  local filter=()
  if [ -n "$tsan_regex" ]; then filter+=(-R "$tsan_regex"); fi
  if [ -n "$tsan_exclude" ]; then filter+=(-E "$tsan_exclude"); fi
  # Qt's own event dispatcher rather than glib's, which is not built with
  # ThreadSanitizer either and is no library of Qt's to suppress.
  export QT_NO_GLIB=1
  run_ctest "$build-tsan" -L "$(label_regex "$tsan_tests")" "${filter[@]}"
}

job_arm() {
  bash "$here/tools/build.sh" arm
  run_ctest "$build-arm" -L "$(label_regex "$arm_tests")"
}

# Background jobs: name -> pid; each writes its log and its time.
declare -A pids
start_job() {
  local name=$1
  (
    t0=$(date +%s)
    trap 'echo "$(( $(date +%s) - t0 ))" >"$logs/$name.time"' EXIT
    # Not inside || or if: errexit must stop the job at its first failure.
    "job_$name" >"$logs/$name.log" 2>&1
  ) &
  pids[$name]=$!
}

t_start=$(date +%s)
# (if, not &&: a function called inside a && list runs without errexit)
if [ -n "$sanitize_tests" ] || [ "$fuzz_seconds" != 0 ]; then start_job sanitize; fi
if [ -n "$tsan_tests" ]; then start_job tsan; fi
if [ -n "$arm_tests" ]; then start_job arm; fi

# The main build in the foreground, with its output as it comes.
failed=()
t0=$(date +%s)
if bash "$here/tools/build.sh" main && run_ctest "$build" "$@"; then main_rc=0; else main_rc=1; fi
main_time=$(( $(date +%s) - t0 ))
[ $main_rc = 0 ] || failed+=(main)

echo
summary=("main: $([ $main_rc = 0 ] && echo ok || echo FAILED) in ${main_time} s")
for name in sanitize tsan arm; do
  [ -n "${pids[$name]:-}" ] || continue
  if wait "${pids[$name]}"; then state=ok; else state=FAILED; failed+=("$name"); fi
  if [ "$state" = FAILED ]; then
    echo "==== $name FAILED; its log ($logs/$name.log):"
    cat "$logs/$name.log"
    echo "==== end of the $name log"
  fi
  # The closing lines of its test runs, so a green job shows what it ran.
  grep -E "tests passed|tests failed out of|^fuzz: " "$logs/$name.log" | sed "s/^/$name: /" || true
  summary+=("$name: $state in $(cat "$logs/$name.time" 2>/dev/null || echo ?) s")
done
echo "---- test.sh jobs (wall clock $(( $(date +%s) - t_start )) s on $cores cores)"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: FAILED: ${failed[*]}"
  exit 1
fi
echo "test.sh: all jobs passed"
