#!/usr/bin/env bash
# End to end through the modulations on the simulated board, driven only by
# front-panel keys on the FPGA control socket: Mod puts CH1 into AM with the
# factory set-up, Type (F1 and a digit in the pop-up list) changes the kind,
# Source toggles the external input and Wave picks the modulating wave.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wavegen=${1:?usage: e2e-mod-test.sh WAVEGEN_BINARY}
# shellcheck source=tools/sim-instance.sh
source "$here/tools/sim-instance.sh"

e2e=e2e-mod
# shellcheck source=tools/sim-keys.sh
source "$here/tools/sim-keys.sh"
F1=5 F2=0 F3=1 MOD=85 CH1=86
digit() { case $1 in 0) echo 35 ;; 1) echo 18 ;; 2) echo 34 ;; 3) echo 50 ;; 4) echo 17 ;; 5) echo 33 ;; esac; }
# A CH1 register.
expect() { expect_reg 0 "$@"; }

wait_armed

press $CH1
expect 50 1 1 "CH1 on"
press $MOD
expect 1 1 4 "Mod: AM"
expect 22 6 11038234380 "AM at the factory 10 kHz"
expect 30 6 140737488355327 "AM depth 100 %"
expect 36 1 0 "AM sine"

press $F1; press "$(digit 4)"  # Type: FSK
expect 1 1 5 "Type FSK"
expect 14 6 1103823438082 "FSK hop 1 MHz"
press $F1; press "$(digit 1)"  # Type: FM
expect 1 1 2 "Type FM"

press $F2  # Source: External
expect 36 1 6 "FM external"
expect 45 1 2 "FM external trigger"
press $F2  # Source: Internal
expect 36 1 0 "FM internal"
press $F3; press "$(digit 1)"  # Wave: Square
expect 36 1 1 "FM square"
first=$(block1 0 131 0 0 1)
last=$(block1 0 131 0 2047 1)
[ "$((0x$first))" = 8191 ] && [ "$((0x$last))" = $((0x10000 - 8191)) ] ||
  fail "square source: $first ... $last, not 8191 ... -8191"

stop_cleanly
echo "e2e-mod: ok"
