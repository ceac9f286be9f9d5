#!/usr/bin/env bash
# Starts the portmapper (rpcbind -w -f) when none answers on this host; the
# VXI-11 server registers with it and stock VISA clients look it up there.
# The portmapper outlives its caller: it gets no descriptor but its standard
# three, so no lock or socket of the caller lives on in it.
set -euo pipefail
answers() { rpcinfo -p 127.0.0.1 >/dev/null 2>&1; }
answers && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
for fd in /proc/$$/fd/*; do
  fd=${fd##*/}
  [ "$fd" -gt 2 ] && eval "exec $fd>&-" 2>/dev/null || true
done
setsid $sudo rpcbind -w -f </dev/null >/dev/null 2>&1 &
for _ in $(seq 100); do
  answers && exit 0
  sleep 0.1
done
echo "rpcbind-up: no portmapper answers on 127.0.0.1" >&2
exit 1
