#!/usr/bin/env bash
# End to end on the simulated board, for the utility menu: the Utility key
# opens its screen (the information block on the screenshot), and in System
# the BackLight item drives the backlight file key by key. E2E_SHOTS, when
# set, names a folder that keeps the screenshots.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wavegen=${1:?usage: e2e-utility.sh WAVEGEN_BINARY}
# shellcheck source=tools/sim-instance.sh
source "$here/tools/sim-instance.sh"

e2e=e2e-utility
# shellcheck source=tools/sim-keys.sh
source "$here/tools/sim-keys.sh"
brightness=$root/sys/class/backlight/pwm-backlight/brightness

# Waits up to 5 s for the backlight file to hold the level.
expect_backlight() {
  local got=""
  for _ in $(seq 1 100); do
    got=$(cat "$brightness" 2>/dev/null || true)
    [ "$got" = "$1" ] && return 0
    alive
    sleep 0.05
  done
  fail "$2: backlight $got, not $1"
}
# White pixels in the information block (wave area at (8, 33)).
info_white() {
  /usr/bin/python3 "$here/tools/png-colours.py" "$1" ffffff --rect 234 295 437 145 | tail -1 | awk '{print $2}'
}

wait_armed
expect_backlight 100 "stored level at start"
before=$(info_white "$(screenshot 1)")

press 54  # Utility
after=$(info_white "$(screenshot 2)")
[ "$after" -ge $((before + 200)) ] || fail "no information block on the utility screen ($before, then $after white pixels)"

press 1    # F3: System
press 2    # F4: BackLight
press 119  # Ok: edit
press 53   # Right: the tens
ctl knob down >/dev/null
expect_backlight 90 "one knob step down on the tens"
ctl knob down >/dev/null
expect_backlight 80 "a second step"
ctl knob up >/dev/null
expect_backlight 90 "a step up"
screenshot 3 >/dev/null

press 119  # Ok: out of editing
press 37   # Left: back to the utility menu
press 54   # Utility again: back to the channel
after=$(info_white "$(screenshot 4)")
[ "$after" -le $((before + 50)) ] || fail "the utility screen stayed after the second Utility key ($after white pixels)"

stop_cleanly
echo "e2e-utility: ok"
