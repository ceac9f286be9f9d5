#!/usr/bin/env bash
# A mixed remote soak of the whole instrument under the sanitizers.
#   bash tools/soak.sh MINUTES [WAVEGEN_BINARY...]
# Each binary (default: the ThreadSanitizer and the AddressSanitizer builds,
# BUILD_DIR-tsan/wavegen and BUILD_DIR-sanitize/wavegen) runs on a fresh
# simulated root with free ports, never the portmapper, for MINUTES (a
# decimal number) under tools/soak-clients.py: VXI-11 and USBTMC clients
# querying and setting, the PC link over TCP and the USB node with reads,
# writes and wave uploads, keys through the control socket, the USB port
# switched between its modes. A binary passes when no reply was wrong, its
# log holds no sanitizer report and it ends with status 0 on SIGTERM. Prints
# one line of figures per binary.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:?usage: soak.sh MINUTES [WAVEGEN_BINARY...]}
shift
if [ $# -eq 0 ]; then
  build=${BUILD_DIR:-$here/build}
  set -- "$build-tsan/wavegen" "$build-sanitize/wavegen"
fi
seconds=$(awk -v m="$minutes" 'BEGIN { s = m * 60; if (s < 10) s = 10; printf "%d", s }')
# Four phases or more, none longer than a minute, none shorter than 15 s.
phase=$(awk -v s="$seconds" 'BEGIN { p = s / 4; if (p > 60) p = 60; if (p < 15) p = 15; printf "%d", p }')
reports='WARNING: ThreadSanitizer|ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|SUMMARY: UndefinedBehaviorSanitizer'
# shellcheck source=tools/sanitizer-env.sh
source "$here/tools/sanitizer-env.sh"
# Qt's own event dispatcher: glib's is built without ThreadSanitizer.
export QT_NO_GLIB=1

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

soak_one() {
  wavegen=$1
  [ -x "$wavegen" ] || { echo "soak: no program $wavegen (build it: tools/build.sh tsan|sanitize wavegen)" >&2; return 1; }
  WAVEGEN_PCLINK_PORT=$(free_port)
  WAVEGEN_VXI11_PORT=$(free_port)
  export WAVEGEN_PCLINK_PORT WAVEGEN_VXI11_PORT
  unset WAVEGEN_PORTMAPPER
  # shellcheck source=tools/sim-instance.sh
  source "$here/tools/sim-instance.sh"
  e2e="soak $wavegen"
  # shellcheck source=tools/sim-keys.sh
  source "$here/tools/sim-keys.sh"
  wait_armed
  local figures rc=0
  figures=$(timeout $((seconds + 300)) /usr/bin/python3 "$here/tools/soak-clients.py" \
              "$root" "$WAVEGEN_PCLINK_PORT" "$WAVEGEN_VXI11_PORT" "$seconds" "$phase") || rc=$?
  alive
  local status=0 found
  kill -TERM "$pid"
  wait "$pid" || status=$?
  pid=""
  found=$(grep -cE "$reports" "$root/out.log" || true)
  echo "soak: $wavegen, $minutes min: $figures; sanitizer reports: $found; exit status $status"
  if [ "$found" != 0 ]; then
    grep -E -A40 "$reports" "$root/out.log" | head -200 >&2
    return 1
  fi
  [ $rc = 0 ] || fail "clients: status $rc"
  [ $status = 0 ] || fail "exit status $status after SIGTERM"
}

for wavegen in "$@"; do
  # Each instance in a subshell of its own: its root and its trap.
  (soak_one "$wavegen")
done
echo "soak: ok"
