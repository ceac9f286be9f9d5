#!/usr/bin/env bash
# End to end on the simulated board: Sweep, Burst, their Source and Type
# lists and the Trigger key pressed through the FPGA control socket, checked
# on CH1's FPGA registers and sweep table and on the saved "Parm.dat": the
# factory sweep, a manual trigger, the gated burst's external source, and an
# internal N-cycle burst whose period holds one carrier cycle.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wavegen=${1:?usage: e2e-modes.sh WAVEGEN_BINARY}
# shellcheck source=tools/sim-instance.sh
source "$here/tools/sim-instance.sh"

e2e=e2e-modes
# shellcheck source=tools/sim-keys.sh
source "$here/tools/sim-keys.sh"
# The values written to a register of FPGA 0 in the access log, in order.
writes() { ctl log | awk -v r="$1" '$3 == "W" && $4 == 0 && $5 == r { print $11 }' | paste -sd' '; }
# Waits up to 5 s for a register's writes since the last log clear to be WANT.
expect_writes() {
  local got=""
  for _ in $(seq 1 100); do
    got=$(writes "$1")
    [ "$got" = "$2" ] && return 0
    alive
    sleep 0.05
  done
  fail "$3: register $1 got '$got', not '$2'"
}
# An int32 of CH1's record in the saved settings (record at byte 64).
parm() {
  /usr/bin/python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(); print(struct.unpack_from('<i', d, 64 + int(sys.argv[2]))[0])" \
    "$root/home/root/Parm.dat" "$1" 2>/dev/null || true
}
expect_parm() {
  for _ in $(seq 1 100); do
    [ "$(parm "$1")" = "$2" ] && return 0
    alive
    sleep 0.1
  done
  fail "$3: Parm.dat byte $1 holds $(parm "$1"), not $2"
}

wait_armed

press 86   # CH1 on
press 101  # Sweep: the factory sweep from 1 kHz to 1 MHz in 1 ms
expect_reg 0 1 1 1 "sweep mode"
expect_reg 0 22 6 1103823438 "sweep rate 1 / 0.001 s"
expect_reg 0 2 6 1103823439 "start 1 kHz"
expect_reg 0 14 6 1103823438082 "stop 1 MHz"
expect_reg 0 193 4 4256273895 "sync 10 kHz"
[ "$(reg 0 44)" = 0x0 ] || fail "linear sweep: register 44 reads $(reg 0 44)"
table=$(block1 0 131 0 1024 1)
[ "$((0x$table))" = 8191 ] || fail "sweep table: element 1024 is $table, not 8191"

press 0    # F2: the Source list
press 34   # 2: Manual
expect_reg 0 45 1 3 "manual trigger type"
expect_parm 792 2 "manual source"
ctl log clear >/dev/null
press 38   # Trigger
expect_writes 46 "00 03" "Trigger key"

ctl log clear >/dev/null
press 21   # Burst: N cycle, still manual
expect_reg 0 1 1 8 "burst mode"
expect_reg 0 42 1 0 "N-cycle burst"
[ -z "$(writes 43)" ] || fail "a manual burst was restarted: register 43 got '$(writes 43)'"

press 5    # F1: the Type list
press 18   # 1: Gated
expect_reg 0 42 1 3 "gated on a rising gate"
expect_reg 0 36 1 6 "the gate from the external input"
expect_parm 784 1 "gated type"
expect_parm 792 1 "a gated burst's source is external"

press 5    # F1: the Type list
press 35   # 0: N cycle
expect_reg 0 42 1 0 "back to the N-cycle burst"
ctl log clear >/dev/null
press 0    # F2: the Source list
press 35   # 0: Internal: one cycle of the 1 kHz carrier in a period of 1.001 ms
expect_reg 0 22 6 1102720717 "burst rate 1 / 0.001001 s"
expect_reg 0 28 2 1 "one cycle"
[ "$(writes 43 | awk '{print $(NF-1), $NF}')" = "00 01" ] || fail "internal burst not restarted: register 43 got '$(writes 43)'"

stop_cleanly
echo "e2e-modes: ok"
