#!/usr/bin/env bash
# End to end on the simulated board, for the digital output and the counter:
# data files prepared in the root before start-up reach the FPGA's UART
# words; the Counter key starts the once-a-second reads of the scripted
# counts; with the digital panel on top the counter reads nothing; a
# screenshot shows the panel; the Type soft key picks I2C from its list and
# Send Mode and Send then give a manual I2C send.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wavegen=${1:?usage: e2e-panels.sh WAVEGEN_BINARY}

# A digital-output data file: CRC-16/XMODEM of the text, int32 format, text.
data_file() {
  /usr/bin/python3 - "$1" "$2" "$3" <<'PY'
import struct, sys
path, fmt, text = sys.argv[1], int(sys.argv[2]), sys.argv[3].encode('latin-1')
crc = 0
for b in text:
    crc ^= b << 8
    for _ in range(8):
        crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
open(path, 'wb').write(struct.pack('<Hi', crc, fmt) + text)
PY
}
prepare_root() {
  data_file "$1/home/root/DArbDATUart.dat" 0 "1 2 19"
  data_file "$1/home/root/DArbDATI2C.dat" 2 "AB"
}
# shellcheck source=tools/sim-instance.sh
source "$here/tools/sim-instance.sh"

e2e=e2e-panels
# shellcheck source=tools/sim-keys.sh
source "$here/tools/sim-keys.sh"
# Log lines of FPGA 0 accesses: OP REG BYTES.
accesses() { ctl log | awk -v op="$1" -v r="$2" '$3 == op && $4 == 0 && $5 == r {print $11}'; }

wait_armed

# Start-up: the factory UART at 38400 baud and the stored text's bytes, masked
# to the factory 4 data bits.
expect_reg 0 164 4 646771 "UART baud rate at start"
words=$(block1 0 114 0 0 3)
[ "$words" = "0001 0002 0003" ] || fail "UART words at start: $words"

ctl script 0 517 999 >/dev/null
ctl script 0 521 254999998 >/dev/null
ctl script 0 525 127500000 >/dev/null
ctl log clear >/dev/null
press 20  # Counter
read_seen=""
for _ in $(seq 1 60); do
  [ -n "$(accesses R 517)" ] && { read_seen=1; break; }
  alive
  sleep 0.1
done
[ -n "$read_seen" ] || fail "the counter never read its counts"
expect_reg 0 156 1 0 "counter coupling and HF limit"

ctl log clear >/dev/null
press 100  # Digital: on top, the counter stays on behind it
# Switching it on writes the data words; the counter is hidden from then on.
switched=""
for _ in $(seq 1 100); do
  [ -n "$(accesses W 114)" ] && { switched=1; break; }
  alive
  sleep 0.05
done
[ -n "$switched" ] || fail "the Digital key never switched the digital output on"
# The counter polls on a 1 s timer of the window's loop, which also takes the
# key thread's idle tick every 500 ms (a read of the protection latch, R 537,
# stamped with the program's clock). Two idle reads more than two polls (and
# the timer's 5% slack) after the switch show that the loop has run every poll
# due by then: a due poll may still follow the first of them in its turn.
# Prints the count of those idle reads and of the counter's reads since the
# first data word.
since_switch() {
  ctl log | awk -v span=2100000 '
    $3 == "W" && $4 == 0 && $5 == 114 && !t0 {t0 = $2}
    t0 && $3 == "R" && $4 == 0 && $5 == 537 && $2 >= t0 + span {idle++}
    t0 && $3 == "R" && $4 == 0 && $5 == 517 {reads++}
    END {print idle + 0, reads + 0}'
}
idle=0 reads=0
polls_passed() { read -r idle reads <<<"$(since_switch)"; [ "$idle" -ge 2 ]; }
until_true polls_passed "the window took no idle ticks two counter polls after the switch"
[ "$reads" = 0 ] || fail "the counter read while the digital panel was on top"

shot=$(screenshot 1)
cyan=$(/usr/bin/python3 "$here/tools/png-colours.py" "$shot" 00ffff --rect 7 312 300 39 | tail -1 | awk '{print $2}')
[ "$cyan" -ge 30 ] || fail "the digital panel's cyan title is not on the screenshot ($cyan pixels)"

press 5   # Type: its list
press 18  # 1: I2C
expect_reg 0 173 2 131 "I2C clock after choosing I2C"
press 3   # Send Mode: Manual
expect_reg 0 201 1 1 "I2C manual send mode"
ctl log clear >/dev/null
press 6   # Send
sends=$(accesses W 171 | paste -sd' ')
[ "$sends" = "01 00" ] || fail "I2C send pulse: $sends"
uart=$(od -An -tx1 "$root/home/root/DArbDATUart.dat" | tr -s ' \n' ' ')
[ -n "$uart" ] || fail "UART data file lost"

stop_cleanly
echo "e2e-panels: ok"
