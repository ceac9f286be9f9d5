#!/usr/bin/env bash
# End to end: a value that SCPI over VXI-11 or the PC link sets through a
# wave group other than the channel's own is clamped by that group's ranges
# for the channel's present settings, as the same value typed on the panel
# is (tools/remote-clamps.py has the rows).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wavegen=${1:?usage: e2e-remote-clamps.sh WAVEGEN_BINARY}
free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
WAVEGEN_PCLINK_PORT=$(free_port)
WAVEGEN_VXI11_PORT=$(free_port)
WAVEGEN_PORTMAPPER=0
export WAVEGEN_PCLINK_PORT WAVEGEN_VXI11_PORT WAVEGEN_PORTMAPPER
# shellcheck source=tools/sim-instance.sh
source "$here/tools/sim-instance.sh"

e2e="e2e-remote-clamps"
# shellcheck source=tools/sim-keys.sh
source "$here/tools/sim-keys.sh"
wait_armed
# VXI-11 serves in USBTMC mode: Sine, Utility, System (F3), USB port (F6).
for k in 80 54 1 6; do press "$k"; done
until_true '[ -e "$root/dev/usbtmc200" ]' "the USB port never switched to USBTMC"
vxi11_up() { /usr/bin/python3 -c 'import socket,sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1)' "$WAVEGEN_VXI11_PORT" 2>/dev/null; }
until_true vxi11_up "VXI-11 never served on port $WAVEGEN_VXI11_PORT"
press 80  # Sine: the message box of the switch gone
/usr/bin/python3 "$here/tools/remote-clamps.py" "$root" "$WAVEGEN_PCLINK_PORT" "$WAVEGEN_VXI11_PORT" || fail "a value differs"
stop_cleanly
echo "e2e-remote-clamps: ok"
