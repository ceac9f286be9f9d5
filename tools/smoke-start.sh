#!/usr/bin/env bash
# Starts the built wavegen on a fresh simulated root, as tools/start.sh does,
# and checks what start-up must leave behind: the FPGAs brought up (both images,
# the 90 clock words), the settings record saved, the language packs written.
# Stops it with SIGTERM and expects a clean exit.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wavegen=${1:?usage: smoke-start.sh WAVEGEN_BINARY}
root=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
bash "$here/tools/layout-root.sh" "$root"
export WAVEGEN_ROOT=$root QT_QPA_PLATFORM=offscreen
"$wavegen" >"$root/out.log" 2>&1 &
pid=$!

fail() { echo "smoke-start: $*"; cat "$root/out.log"; exit 1; }
ctl() { /usr/bin/python3 "$here/tools/fpga-ctl" --wait 20 "$@"; }

# Start-up is done once the record is saved (the first housekeeping tick).
for _ in $(seq 1 200); do
  [ -s "$root/home/root/Parm.dat" ] && break
  kill -0 "$pid" 2>/dev/null || fail "wavegen ended during start-up"
  sleep 0.1
done
[ "$(stat -c %s "$root/home/root/Parm.dat" 2>/dev/null)" = 2140 ] || fail "no 2140-byte Parm.dat"
for pack in English 简体中文 繁體中文 한국어; do
  [ -s "$root/home/Language/$pack.lpk" ] || fail "language pack $pack.lpk missing"
done
log=$(ctl log)
[ "$(grep -c '^[0-9]* [0-9]* C ' <<<"$log")" -ge 2 ] || fail "FPGA images not loaded"
[ "$(grep -c '^[0-9]* [0-9]* W 1 138 ' <<<"$log")" = 90 ] || fail "clock synthesiser words missing"

kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
pid=""
[ "$rc" = 0 ] || fail "exit status $rc after SIGTERM"
echo "smoke-start: ok"
