#!/usr/bin/env bash
# End to end on the simulated board, for USB disks: a disk plugged with
# tools/hal-ctl is listed and claimed, and its signed update script is
# offered; F1 runs it ("sh /media/sda1/update.kvs" in the command log). The
# Storage key lists the disk, and Export copies a file of the store onto it.
# Unplugging drops the claim.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wavegen=${1:?usage: e2e-storage.sh WAVEGEN_BINARY FAKEHAL_BINARY}
fakehal=${2:?usage: e2e-storage.sh WAVEGEN_BINARY FAKEHAL_BINARY}
# shellcheck source=tools/sim-bus.sh
source "$here/tools/sim-bus.sh"
prepare_root() {
  local keys=$1/tmp/keys disk=$1/tmp/disk
  mkdir -p "$keys" "$disk" "$1/media/mmcblk0p3/UserStorted"
  openssl genpkey -algorithm ED25519 -out "$keys/update.pem"
  openssl pkey -in "$keys/update.pem" -pubout -out "$1/home/DateFiles/update-key.pem"
  printf '#!/bin/sh\necho updated\n' > "$disk/update.kvs"
  openssl pkeyutl -sign -inkey "$keys/update.pem" -rawin -in "$disk/update.kvs" -out "$disk/update.kvs.sig"
  echo "a wave" > "$1/media/mmcblk0p3/UserStorted/one.bsv"
  sim_bus_start "$1" "$fakehal"
}
# shellcheck source=tools/sim-instance.sh
source "$here/tools/sim-instance.sh"
trap 'sim_bus_stop; cleanup' EXIT
e2e=e2e-storage
# shellcheck source=tools/sim-keys.sh
source "$here/tools/sim-keys.sh"
hal() { bash "$here/tools/hal-ctl" "$@"; }
# Waits up to 15 s for a condition.
commands=$root/var/log/commands.log
marker=$root/home/root/OpenUpan

wait_armed
# A disk plugged before the first housekeeping tick is offered twice, by the
# tick and by its announcement; this test is about the hot plug alone.
# The first tick lists the disks and then saves the settings record.
until_true '[ -s "$root/home/root/Parm.dat" ]' "no first housekeeping tick"
hal plug sda1 "$root/tmp/disk" --total 800000000 --free 200000000
until_true 'grep -q "^1 /media/sda1/update.kvs" "$root/out.log"' "the disk's script was never found"
# The window lists the script and opens the offer box in one turn of its
# loop, with no loop run between: the next key it takes (Update reads the
# protection latches, R 537) it takes inside the box, before any answer.
ctl log clear >/dev/null
ctl key 71 >/dev/null
latches_read() { ctl log | awk '$3 == "R" && $5 == 537 {n++} END {exit n == 0}'; }
until_true latches_read "the window took no key while the script was offered"
[ ! -d "$marker" ] || fail "claimed before the offer was answered"
grep -q "^sh " "$commands" && fail "a script ran before the answer"
press 5  # F1: Ok
until_true 'grep -qx "sh /media/sda1/update.kvs" "$commands"' "the signed script never ran"
until_true '[ -d "$marker" ]' "the disk was never claimed"

press 52   # Storage: the drive list, C: and D:
press 119  # OK: C:
press 119  # OK: one.bsv marked
press 2    # F4: Export
until_true 'cmp -s "$root/media/sda1/one.bsv" "$root/media/mmcblk0p3/UserStorted/one.bsv"' "Export copied nothing to D:"

hal unplug sda1
until_true '[ ! -d "$marker" ]' "the claim stayed after the disk went"
stop_cleanly
