#!/usr/bin/env bash
# The update watcher end to end in real time: the built mediaflash and the
# fake HAL on a fresh simulated root's private bus. A leftover marker goes at
# start; a disk plugged with tools/hal-ctl that carries a signed update file
# is copied into /home/update/ 10 s later, "reboot" is logged once and the
# program ends with status 0.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mediaflash=${1:?usage: smoke-mediaflash.sh MEDIAFLASH FAKEHAL}
fakehal=${2:?usage: smoke-mediaflash.sh MEDIAFLASH FAKEHAL}
root=$(mktemp -d)
pid=""
# shellcheck source=tools/sim-bus.sh
source "$here/tools/sim-bus.sh"
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  sim_bus_stop
  rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "smoke-mediaflash: $*"; cat "$root/out.log" 2>/dev/null; exit 1; }

bash "$here/tools/layout-root.sh" "$root"
export WAVEGEN_ROOT=$root QT_QPA_PLATFORM=offscreen
# A throwaway update key, and an update file signed with it.
keys=$root/tmp/keys
mkdir -p "$keys" "$root/tmp/disk"
openssl genpkey -algorithm ED25519 -out "$keys/update.pem"
openssl pkey -in "$keys/update.pem" -pubout -out "$root/home/DateFiles/update-key.pem"
head -c 1048576 /dev/urandom > "$root/tmp/disk/ZKR7XXX"
openssl pkeyutl -sign -inkey "$keys/update.pem" -rawin -in "$root/tmp/disk/ZKR7XXX" -out "$root/tmp/disk/ZKR7XXX.sig"
mkdir -p "$root/home/root/OpenUpan"

sim_bus_start "$root" "$fakehal"
"$mediaflash" >"$root/out.log" 2>&1 &
pid=$!
for _ in $(seq 1 100); do [ -e "$root/home/root/OpenUpan" ] || break; sleep 0.05; done
[ -e "$root/home/root/OpenUpan" ] && fail "the leftover marker is still there"
# HAL speaks once the watcher has subscribed to it.
for _ in $(seq 1 300); do grep -q "watching for USB disks" "$root/out.log" 2>/dev/null && break; sleep 0.1; done
grep -q "watching for USB disks" "$root/out.log" || fail "the watcher never subscribed to HAL"
bash "$here/tools/hal-ctl" plug sda "$root/tmp/disk" --total 8000000000 --free 4000000000
[ "$(cat "$root/run/disks/sda")" = "8000000000 4000000000" ] || fail "disk sizes not laid out"
[ -d "$root/proc/scsi/usb-storage" ] || fail "/proc/scsi/usb-storage not laid out"

rc=""
for _ in $(seq 1 300); do
  if ! kill -0 "$pid" 2>/dev/null; then
    rc=0; wait "$pid" || rc=$?
    pid=""
    break
  fi
  sleep 0.1
done
[ -n "$rc" ] || fail "mediaflash did not restart the board within 30 s"
[ "$rc" = 0 ] || fail "exit status $rc"
cmp -s "$root/tmp/disk/ZKR7XXX" "$root/home/update/ZKR7XXX" || fail "update file not copied byte for byte"
[ "$(cat "$root/var/log/commands.log")" = reboot ] || fail "commands.log is not one reboot"
bash "$here/tools/hal-ctl" unplug sda
[ -e "$root/media/sda" ] && fail "unplug left the disk folder"
echo "smoke-mediaflash: ok"
