#!/usr/bin/env bash
# Runs a command cut off from every network but this machine's loopback, so
# that nothing it sends (a broadcast, a stray address) can leave the machine:
# a network namespace of its own with only "lo" (up), a mount namespace with
# its own /run (rpcbind's local socket lives there), its own portmapper, and
# a process namespace, so nothing it starts outlives it.
#   offline.sh COMMAND [ARG...]
# The command runs as the caller, with WAVEGEN_OFFLINE=1. Namespaces need
# root: another user's run goes through sudo and back to that user.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ "${WAVEGEN_OFFLINE:-}" != setup ]; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo --preserve-env)
  exec "${sudo[@]}" env WAVEGEN_OFFLINE=setup WAVEGEN_OFFLINE_USER="$(id -u):$(id -g)" \
    unshare --net --mount --pid --fork --mount-proc --propagation private -- bash "$0" "$@"
fi
ip link set lo up
mount -t tmpfs -o mode=0755 tmpfs /run
rpcbind -w -f </dev/null >/dev/null 2>&1 &
for _ in $(seq 100); do
  rpcinfo -p 127.0.0.1 >/dev/null 2>&1 && break
  sleep 0.1
done
rpcinfo -p 127.0.0.1 >/dev/null 2>&1 || { echo "offline: no portmapper answers in the namespace" >&2; exit 1; }
export WAVEGEN_OFFLINE=1
uid=${WAVEGEN_OFFLINE_USER%%:*} gid=${WAVEGEN_OFFLINE_USER##*:}
unset WAVEGEN_OFFLINE_USER
# As process 1 of its namespace this shell must outlive the command: leaving
# ends every process the command left behind, the portmapper too.
status=0
if [ "$uid" = 0 ]; then
  "$@" || status=$?
else
  setpriv --reuid="$uid" --regid="$gid" --init-groups -- "$@" || status=$?
fi
exit $status
