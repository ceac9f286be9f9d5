#!/usr/bin/env bash
# Builds and runs every test. Four configurations (tools/build.sh), each built
# once, warnings as errors:
#   main      every CTest test of the PC build (arguments go to its ctest)
#   sanitize  clang-14 with AddressSanitizer + UBSan: the tests of
#             SANITIZE_TESTS, then every fuzz target for FUZZ_SECONDS
#   tsan      ThreadSanitizer: the tests of TSAN_TESTS
#   arm       the armhf cross build: the tests of ARM_TESTS under qemu-arm
# Test sets are CTest labels, one per folder's test program (platform, core,
# param, functions, shell, remote, ...; also imagegen, smoke, abi, fuzz, qemu).
#   SANITIZE_TESTS  default "all" (every test but label qemu); "" skips
#   TSAN_TESTS      default "platform core shell remote soak"; "" skips
#   TSAN_REGEX      optional: only the tests whose names match (ctest -R)
#   TSAN_EXCLUDE    tests left out of the ThreadSanitizer run (ctest -E); see below
#   SANITIZE_EXCLUDE  tests left out of the AddressSanitizer run (ctest -E); see below
#   ARM_TESTS       default "platform core"; "" skips the armhf build
#   FUZZ_SECONDS    default 20 per target (tools/fuzz.sh); 0 skips
#   TEST_JOBS       tests run side by side in one job (default: twice the cores,
#                   as most tests wait on sockets, children and clocks)
# Downloads (packages, the guests' kernels and libraries) come first; the
# builds and tests then run offline (tools/offline.sh): only loopback, a
# portmapper of their own, so no test can send beyond this machine.
# The builds run one after another, each on every core, the job with the
# longest test run first; a job's tests run while the next job builds, so no
# core waits for another build's load to fall. Each job's log is in
# BUILD_DIR-logs/ and is printed when the job fails; the summary gives each
# job's compile and test time.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
t_start=${WAVEGEN_TEST_T0:-$(date +%s)}
build=${BUILD_DIR:-$here/build}
if [ "${WAVEGEN_OFFLINE:-}" != 1 ]; then
  bash "$here/tools/deps.sh"
  export WAVEGEN_GUEST_CACHE=${WAVEGEN_GUEST_CACHE:-$build-guest-debs}
  bash "$here/hostlink/tests/qemu-test.sh" --fetch "$(bash "$here/hostlink/kernel-version.sh")"
  [ -n "${ARM_TESTS-platform core}" ] && bash "$here/tools/armboot.sh" --fetch
  export WAVEGEN_TEST_T0=$t_start WAVEGEN_TEST_DEPS=$(( $(date +%s) - t_start ))
  exec bash "$here/tools/offline.sh" bash "$0" "$@"
fi
t_deps=${WAVEGEN_TEST_DEPS:-0}
export SKIP_DEPS=1
logs=$build-logs
rm -rf "$logs"
mkdir -p "$logs"
cores=$(nproc)
test_jobs=${TEST_JOBS:-$(( cores * 2 ))}
# shellcheck source=tools/sanitizer-env.sh
source "$here/tools/sanitizer-env.sh"

sanitize_tests=${SANITIZE_TESTS-all}
tsan_tests=${TSAN_TESTS-platform core shell remote soak}
tsan_regex=${TSAN_REGEX:-}
# ThreadSanitizer runs a signal handler only when the thread next enters an
# intercepted call, so the key test's handler reads the key register after the
# 20 ms hold has ended; its timing cannot hold there. The plain and ASan
# builds run it.
tsan_exclude=${TSAN_EXCLUDE-'^FpgaControlSocket\.InjectedKeySetsTheKeyRegisterAndRaisesSigio$'}
sanitize_exclude=${SANITIZE_EXCLUDE:-}
# Whole-program tests run under ThreadSanitizer too: the start-ups under load.
tsan_whole=${TSAN_WHOLE-'^wavegen_start_stress$'}
arm_tests=${ARM_TESTS-platform core}
fuzz_seconds=${FUZZ_SECONDS:-20}

# "platform core" -> ^(platform|core)$
label_regex() { local l; l=$(echo "$1" | xargs | tr ' ' '|'); echo "^($l)\$"; }
# "platform core" -> platform_tests core_tests
programs() { local l; for l in $1; do echo "${l}_tests"; done; }
run_ctest() {
  local dir=$1; shift
  (cd "$dir" && ctest --no-tests=error --output-on-failure -j"$test_jobs" "$@")
}

# Each job is a build step and a test step. A build builds what its tests run.
build_main() { bash "$here/tools/build.sh" main; }
test_main() { run_ctest "$build" "$@"; }

build_sanitize() { bash "$here/tools/build.sh" sanitize; }
test_sanitize() {
  local dir=${SANITIZE_BUILD_DIR:-$build-sanitize}
  local filter=()
  if [ -n "$sanitize_exclude" ]; then filter+=(-E "$sanitize_exclude"); fi
  if [ -n "$sanitize_tests" ]; then
    if [ "$sanitize_tests" = all ]; then
      run_ctest "$dir" -LE '^qemu$' "${filter[@]}"
    else
      run_ctest "$dir" -L "$(label_regex "$sanitize_tests")" "${filter[@]}"
    fi
  fi
  if [ "$fuzz_seconds" != 0 ]; then
    FUZZ_BUILD_DIR=$dir FUZZ_SECONDS=$fuzz_seconds FUZZ_NO_BUILD=1 bash "$here/tools/fuzz.sh"
  fi
}

# shellcheck disable=SC2046
build_tsan() { bash "$here/tools/build.sh" tsan $(programs "$tsan_tests") ${tsan_whole:+wavegen fakehal}; }
test_tsan() {
  local filter=()
  if [ -n "$tsan_regex" ]; then filter+=(-R "$tsan_regex"); fi
  if [ -n "$tsan_exclude" ]; then filter+=(-E "$tsan_exclude"); fi
  # Qt's own event dispatcher rather than glib's, which is not built with
  # ThreadSanitizer either and is no library of Qt's to suppress.
  export QT_NO_GLIB=1
  run_ctest "$build-tsan" -L "$(label_regex "$tsan_tests")" "${filter[@]}"
  if [ -n "$tsan_whole" ]; then run_ctest "$build-tsan" -R "$tsan_whole"; fi
}

# shellcheck disable=SC2046
build_arm() { bash "$here/tools/build.sh" arm $(programs "$arm_tests") armboot_programs; }
test_arm() {
  run_ctest "$build-arm" -L "$(label_regex "$arm_tests")"
  # The whole board booted in qemu-system-arm (tools/armboot.sh).
  run_ctest "$build-arm" -L '^armboot$'
}

# The jobs in build order: longest test run first, so the last build is
# followed by the shortest tail. The arm job's tests (the emulated board's
# boot and its uploads over the emulated USB) wait on the guest more than
# they compute: they run beside the three other builds.
order=()
if [ -n "$arm_tests" ]; then order+=(arm); fi
if [ -n "$sanitize_tests" ] || [ "$fuzz_seconds" != 0 ]; then order+=(sanitize); fi
order+=(main)
if [ -n "$tsan_tests" ]; then order+=(tsan); fi

since() { echo $(( $(date +%s) - t_start )); }
# Starts one step of a job in the background (its pid in step_pid). The step
# writes "<start> <end>" (seconds since the start) to its file. Started as a
# plain command, never inside || or if, so errexit stops it at its first
# failure.
step() {
  local name=$1 kind=$2; shift 2
  (
    t0=$(since)
    trap 'echo "$t0 $(since)" >"$logs/$name.$kind"' EXIT
    "${kind}_$name" "$@" >>"$logs/$name.log" 2>&1
  ) &
  step_pid=$!
}

declare -A pids
for name in "${order[@]}"; do
  echo "---- $name: building (at $(since) s)"
  step "$name" build
  if wait "$step_pid"; then
    args=()
    [ "$name" = main ] && args=("$@")
    step "$name" test "${args[@]}"
    pids[$name]=$step_pid
  else
    echo "---- $name: build FAILED"
  fi
done

failed=()
summary=()
for name in "${order[@]}"; do
  state=ok
  if [ -n "${pids[$name]:-}" ]; then
    wait "${pids[$name]}" || state=FAILED
  else
    state=FAILED
  fi
  if [ "$state" = FAILED ]; then
    failed+=("$name")
    echo "==== $name FAILED; its log ($logs/$name.log):"
    cat "$logs/$name.log"
    echo "==== end of the $name log"
  fi
  # The closing lines of its test runs, so a green job shows what it ran.
  grep -E "tests passed|tests failed out of|^fuzz: " "$logs/$name.log" | sed "s/^/$name: /" || true
  read -r b0 b1 <"$logs/$name.build"
  line="$name: $state, compile $(( b1 - b0 )) s (at $b0-$b1 s)"
  if [ -f "$logs/$name.test" ]; then
    read -r s0 s1 <"$logs/$name.test"
    line+=", tests $(( s1 - s0 )) s (at $s0-$s1 s)"
  fi
  summary+=("$line")
done
echo "---- test.sh jobs (wall clock $(since) s on $cores cores; deps and downloads ${t_deps} s)"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: FAILED: ${failed[*]}"
  exit 1
fi
echo "test.sh: all jobs passed"
