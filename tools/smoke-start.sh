#!/usr/bin/env bash
# Starts the built wavegen on a fresh simulated root, as tools/start.sh does,
# and checks what start-up must leave behind: the FPGAs brought up (both images,
# the 90 clock words), the settings record saved, the language packs written,
# the key thread taking a screenshot for Storage held. Stops it with SIGTERM
# and expects a clean exit; then "e" on the console ends a second run with 0.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wavegen=${1:?usage: smoke-start.sh WAVEGEN_BINARY}
# shellcheck source=tools/sim-instance.sh
source "$here/tools/sim-instance.sh"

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

# The key thread reads the panel once it has armed the key interrupt (a free
# scan code probes it): Storage held 600 ms writes a screenshot, 300 ms not.
for _ in $(seq 1 100); do
  [ "$(ctl key 7 0)" = "ok sigio" ] && break
  sleep 0.1
done
[ "$(ctl key 7 0)" = "ok sigio" ] || fail "key interrupt never armed"
shots=$root/media/mmcblk0p3/UserStorted
ctl long 52 600 >/dev/null
for _ in $(seq 1 50); do
  [ -s "$shots/CutScreen001.png" ] && break
  sleep 0.1
done
[ -s "$shots/CutScreen001.png" ] || fail "Storage held 600 ms wrote no screenshot"
ctl long 52 300 >/dev/null
# The key thread hands keys on in order and the window takes them in order:
# once the next key has had its effect, the 300 ms hold has been handled. CH2
# brings its channel up on any screen, writing its tuning word (FPGA 1,
# register 2), which the hold and its screenshot never write.
ctl log clear >/dev/null
ctl key 22 >/dev/null
ch2_written() { grep -q '^[0-9]* [0-9]* W 1 2 ' <<<"$(ctl log)"; }
for _ in $(seq 1 100); do
  ch2_written && break
  kill -0 "$pid" 2>/dev/null || fail "wavegen ended after the Storage hold"
  sleep 0.1
done
ch2_written || fail "CH2 after the 300 ms hold wrote no tuning word"
[ ! -e "$shots/CutScreen002.png" ] || fail "Storage held 300 ms wrote a screenshot"

kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
pid=""
[ "$rc" = 0 ] || fail "exit status $rc after SIGTERM"

# "e" on the debug console ends the program with status 0.
rc=0
timeout 60 "$wavegen" >"$root/out.log" 2>&1 <<<"e" || rc=$?
[ "$rc" = 0 ] || fail "exit status $rc after the console's e"
echo "smoke-start: ok"
