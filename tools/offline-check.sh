#!/usr/bin/env bash
# Checks that nothing sent here can leave the machine: only loopback exists,
# and a planted VXI-11 discovery (a broadcast to every interface) and a
# datagram to 255.255.255.255 raise no other interface's send count.
#   offline-check.sh          in tools/offline.sh's namespace (else skipped, 77)
#   offline-check.sh --self   the check fails beside an interface that leads out
#   offline-check.sh --inner  the check itself, inside the namespace of --self only
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
py=/usr/bin/python3

# "name packets-sent" for every interface, as the kernel counts them
sent() {
  ip -s -j link show | "$py" -c '
import json, sys
for link in json.load(sys.stdin):
    print(link["ifname"], link["stats64"]["tx"]["packets"])'
}

# check [own-net]: with own-net the check runs in a network of its own, where
# no test's instrument can be reached, so it need not wait for their lock.
check() {
  local before after fails=0 name n lock=()
  before=$(sent)
  # The discovery asks every instrument the portmapper knows for its *IDN?,
  # the running tests' too: it takes their lock, as each of them does.
  [ "${1:-}" = own-net ] || lock=(flock "${TMPDIR:-/tmp}/wavegen-portmapper.lock")
  "${lock[@]}" timeout 20 lxi discover -t 1 >/dev/null 2>&1
  "$py" -c '
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
try:
    s.sendto(b"offline-check", ("255.255.255.255", 111))
except OSError:
    pass'
  after=$(sent)
  while read -r name n; do
    [ "$name" = lo ] && continue
    echo "offline-check: interface $name exists (sent $(grep "^$name " <<<"$before" | cut -d' ' -f2) -> $n)"
    fails=1
  done <<<"$after"
  return $fails
}

case ${1:-} in
  "")
    [ "${WAVEGEN_OFFLINE:-}" = 1 ] || { echo "offline-check: not inside tools/offline.sh; skipped"; exit 77; }
    check && echo "offline-check: only loopback; nothing left the machine"
    ;;
  --self)
    [ "${WAVEGEN_OFFLINE:-}" = 1 ] || { echo "offline-check: not inside tools/offline.sh; skipped"; exit 77; }
    # A namespace of the check's own with an address on a veth pair, whose
    # other end lies in the same namespace: a broadcast there goes out the pair.
    unshare --net -- bash -c '
      ip link set lo up &&
      ip link add wgout0 type veth peer name wgout1 &&
      ip addr add 10.254.254.1/24 dev wgout0 && ip link set wgout0 up && ip link set wgout1 up &&
      exec bash "$0" --inner' "$0"
    status=$?
    [ $status = 1 ] && { echo "offline-check: the check fails beside an interface that leads out"; exit 0; }
    echo "offline-check: the check did not fail beside an interface that leads out (status $status)"
    exit 1
    ;;
  --inner)
    # The broadcast of the check goes out of every interface there is: only
    # in the namespace --self makes, whose one other interface is its pair.
    names=$(ip -o link show | awk -F': ' '{print $2}' | cut -d@ -f1 | sort | tr '\n' ' ')
    if [ "${WAVEGEN_OFFLINE:-}" != 1 ] || [ "$names" != "lo wgout0 wgout1 " ]; then
      echo "offline-check: --inner runs only inside the namespace of --self; refused"
      exit 77
    fi
    check own-net
    ;;
esac
