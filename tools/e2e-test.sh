#!/usr/bin/env bash
# End to end on the simulated board: a fresh root laid out by the launcher,
# the built wavegen on it, driven only through the FPGA control socket (scan
# codes and the knob, as the front panel), and checked on what the FPGAs
# hold: the CH1 key switches the output relay on, Sine loads the sine table,
# typed digits with a unit soft key give the tuning word of their frequency,
# Square and Ramp program the pulse generator and the ramp's steps,
# Ok and a knob step on the edited value change it again, and a screenshot
# shows both previews in their channels' colours.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wavegen=${1:?usage: e2e-test.sh WAVEGEN_BINARY}
# shellcheck source=tools/sim-instance.sh
source "$here/tools/sim-instance.sh"

e2e=e2e
# shellcheck source=tools/sim-keys.sh
source "$here/tools/sim-keys.sh"
# The 48-bit tuning word of a frequency, as register 2 holds it (little-endian hex).
word() { /usr/bin/python3 -c "import math,sys; print('0x%012x' % math.ceil(float(sys.argv[1]) * 2**48 / 255e6))" "$1"; }

wait_armed

press 80  # Sine
expect_reg 0 2 6 "$(word 1000)" "Sine at the default 1 kHz"
quarter=$(block1 0 134 0 4096 1)
[ "$((0x$quarter))" = 13652 ] || fail "sine table: element 4096 is $quarter, not the full scale 13652"

[ "$(( $(reg 0 50) ))" = 0 ] || fail "CH1 output on before its key: $(reg 0 50)"
press 86  # CH1
expect_reg 0 50 1 1 "CH1 key"

for scan in 18 19 33 2; do press "$scan"; done  # 1 . 5 kHz (soft key F4)
expect_reg 0 2 6 "$(word 1500)" "1.5 kHz typed"

press 119  # Ok: the frequency is edited on its digit again (the top one, 1 kHz)
ctl knob up >/dev/null
expect_reg 0 2 6 "$(word 2500)" "knob step on 1.5 kHz"

# Storage held: a screenshot, in the internal store without a USB disk. It
# shows each channel's preview in its colour, CH1 yellow on the left, CH2
# cyan on the right.
shot=$(screenshot 1)
colours() { /usr/bin/python3 "$here/tools/png-colours.py" "$shot" ffff00 00ffff --rect "$1" 240 340 200 | tail -2 | awk '{print $2}' | paste -sd' '; }
read -r left_yellow left_cyan <<<"$(colours 0)"
read -r right_yellow right_cyan <<<"$(colours 340)"
[ "$left_yellow" -ge 200 ] && [ "$left_cyan" = 0 ] || fail "CH1 preview: $left_yellow yellow, $left_cyan cyan pixels"
[ "$right_cyan" -ge 200 ] && [ "$right_yellow" = 0 ] || fail "CH2 preview: $right_cyan cyan, $right_yellow yellow pixels"

# Square: the pulse generator at half the period, no table of its own;
# Ramp: its table and equal rise and fall steps at 50 % symmetry.
press 81  # Square
expect_reg 0 37 1 1 "Square's wave type"
expect_reg 0 64 6 $((1 << 47)) "Square's high time at 50 %"
press 82  # Ramp
expect_reg 0 37 1 3 "Ramp's wave type"
expect_reg 0 54 2 3 "Ramp's rise step"
expect_reg 0 56 2 3 "Ramp's fall step"

stop_cleanly
echo "e2e: ok"
