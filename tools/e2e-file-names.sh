#!/usr/bin/env bash
# End to end through the control socket's keys: in Storage, Save's file name
# keyboard the line-feed key accepts the name as OK does, and neither takes
# an empty name (the keyboard stays open, nothing is written); the digital
# output's UART text still takes a line feed as a character.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wavegen=${1:?usage: e2e-file-names.sh WAVEGEN_BINARY}
# shellcheck source=tools/sim-instance.sh
source "$here/tools/sim-instance.sh"
e2e="e2e-file-names"
# shellcheck source=tools/sim-keys.sh
source "$here/tools/sim-keys.sh"
store=$root/media/mmcblk0p3/UserStorted
wait_armed

# Storage, C:, Browser (F1) 2: SET, Save (F2): the keyboard, its name empty.
for k in 52 119 5 34 0; do press "$k"; done
# One knob step back from the first key is the line-feed key: pushed, then
# OK, on the empty name. Then "1" and the line-feed key again.
for k in 173 119 6 18 119; do press "$k"; done
until_true '[ -e "$store/1.set" ]' "the name typed before the line-feed key was never saved"
files=$(cd "$store" && find . -mindepth 1 -printf '%P|')
[ "$files" = "1.set|" ] || fail "the store holds [$files], not only 1.set"

# Sine, Digital (UART), Data (F4): Type (F1) 2: Character, the line-feed key, OK.
for k in 80 100 2 5 34 173 119 6; do press "$k"; done
# The UART's text file: CRC-16, format 2 (characters), the text.
uart_text() {
  /usr/bin/python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(); print(struct.unpack_from("<i",d,2)[0], d[6:].hex())' \
    "$root/home/root/DArbDATUart.dat" 2>/dev/null || true
}
until_true '[ "$(uart_text)" = "2 0a" ]' "the UART text never became one line feed"
words=$(block1 0 114 0 0 1)
[ "$words" = "000a" ] || fail "UART words: $words, not the line feed's 000a"
stop_cleanly
echo "e2e-file-names: ok"
