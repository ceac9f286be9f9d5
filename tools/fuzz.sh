#!/usr/bin/env bash
# Fuzzes every libFuzzer target (<folder>/fuzz/<Name>Fuzz.cpp) side by side,
# each for FUZZ_SECONDS (default 20), starting from its committed seeds
# (<folder>/fuzz/seeds/<Name>/); fails when a target finds a crash, a leak or
# undefined behaviour. A target's own libFuzzer flags for these runs (not for
# its seed test, which runs every seed whole) are the words of
# <folder>/fuzz/<Name>.options, lines starting with # left out. Builds the
# sanitize configuration first (tools/build.sh) unless FUZZ_NO_BUILD=1. FUZZ_TARGETS="Name ..." picks targets.
# Long run for a closing note:  FUZZ_SECONDS=600 bash tools/fuzz.sh
# Output, new corpus entries and crash inputs: <build>/fuzz-runs/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${FUZZ_BUILD_DIR:-${SANITIZE_BUILD_DIR:-${BUILD_DIR:-$here/build}-sanitize}}
seconds=${FUZZ_SECONDS:-20}
[ "${FUZZ_NO_BUILD:-0}" = 1 ] || bash "$here/tools/build.sh" sanitize
list=$dir/fuzz/targets.tsv
[ -f "$list" ] || { echo "fuzz: no $list (configure with -DWAVEGEN_FUZZ=ON)"; exit 1; }
out=$dir/fuzz-runs
rm -rf "$out"
mkdir -p "$out"
# Leaks checked after each input, not at exit (cmake/Fuzz.cmake); the options
# are the ones the build gives the targets' seed runs.
export ASAN_OPTIONS=${FUZZ_ASAN_OPTIONS:-$(cat "$dir/fuzz/asan-options")}
# shellcheck source=tools/sanitizer-env.sh
source "$here/tools/sanitizer-env.sh"
export QT_QPA_PLATFORM=offscreen

declare -A pids
while IFS=$'\t' read -r name prog seeds; do
  [ -n "$name" ] || continue
  if [ -n "${FUZZ_TARGETS:-}" ] && ! [[ " $FUZZ_TARGETS " == *" $name "* ]]; then continue; fi
  mkdir -p "$out/$name.corpus"
  corpora=("$out/$name.corpus")
  [ -d "$seeds" ] && corpora+=("$seeds")
  own=()
  options=${seeds%/seeds/*}/$name.options
  # shellcheck disable=SC2207
  [ -f "$options" ] && own=($(grep -v '^#' "$options"))
  # New inputs go to the first corpus folder, never into the committed seeds.
  "$prog" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
          -artifact_prefix="$out/$name-" "${own[@]}" "${corpora[@]}" >"$out/$name.log" 2>&1 &
  pids[$name]=$!
done <"$list"
[ ${#pids[@]} -gt 0 ] || { echo "fuzz: no target to run"; exit 1; }

failed=0
for name in $(printf '%s\n' "${!pids[@]}" | sort); do
  if wait "${pids[$name]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$name.log" | grep -o '[0-9]*$' || echo ?)
    cov=$(grep -o 'cov: [0-9]*' "$out/$name.log" | tail -n 1 || true)
    echo "fuzz: $name ok, $runs runs in $seconds s, ${cov:-cov: ?}"
  else
    failed=1
    echo "fuzz: $name FAILED; the end of its log ($out/$name.log):"
    tail -n 60 "$out/$name.log"
    ls "$out/$name-"* 2>/dev/null | sed 's/^/fuzz: input that failed: /' || true
  fi
done
exit $failed
