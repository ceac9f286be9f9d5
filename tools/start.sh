#!/usr/bin/env bash
# Starts the instrument on the simulated board: builds, lays out the instrument
# root from data/ (shipped files are refreshed, settings stay), starts the
# root's private system bus with the fake HAL, the update watcher mediaflash
# beside wavegen, and wavegen itself; mediaflash and the bus stop with wavegen.
# WAVEGEN_ROOT picks the root folder (default .wavegen-root in the checkout).
# The 800x480 window goes where QT_QPA_PLATFORM says; unset, to the X display
# of $DISPLAY when one answers (xcb), else nowhere visible (offscreen, where
# screenshots still work). mediaflash opens no window: it runs offscreen, so
# a VNC platform's port is wavegen's.
# --no-build (or WAVEGEN_NO_BUILD=1) starts what is built, without building;
# else only what it runs is built (wavegen, mediaflash, the fake HAL).
# A root holds one instrument: on a root that another instrument (or another
# start.sh) holds, it says which process holds it and what a second one
# needs, and changes nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
no_build=${WAVEGEN_NO_BUILD:-0}
for arg in "$@"; do
  case $arg in
    --no-build) no_build=1 ;;
    -h|--help) echo "usage: bash tools/start.sh [--no-build]"; exit 0 ;;
    *) echo "start.sh: unknown option $arg (--no-build starts without building)" >&2; exit 2 ;;
  esac
done
[ "$no_build" = 1 ] || bash "$here/tools/build.sh" main wavegen mediaflash fakehal
build=${BUILD_DIR:-$here/build}
if [ ! -x "$build/wavegen" ]; then
  echo "start.sh: no wavegen in $build (build it: bash tools/build.sh)" >&2
  exit 1
fi
export WAVEGEN_ROOT=${WAVEGEN_ROOT:-$here/.wavegen-root}
# wavegen itself takes the root's lock; this flock on the same file keeps a
# second launcher out while this one lays the root out and starts the bus,
# and ends with this shell. No child gets its descriptor (9>&- on each): one
# that outlived the launcher, as the portmapper does, would keep the lock.
mkdir -p "$WAVEGEN_ROOT/run"
lock=$WAVEGEN_ROOT/run/wavegen.lock
root_tool() { /usr/bin/python3 "$here/tools/wavegen_root.py" "$@" 9>&-; }
refuse() {
  echo "start.sh: $(root_tool busy "$WAVEGEN_ROOT" "$1")" >&2
  exit 1
}
same_file() { [ "$(stat -c %d:%i "$lock" 2>/dev/null)" = "$(stat -L -c %d:%i /dev/fd/9)" ]; }
exec 9<>"$lock"
if holder=$(root_tool holder "$WAVEGEN_ROOT"); then refuse "$holder"; fi
if ! flock -n 9; then
  if holder=$(root_tool holder "$WAVEGEN_ROOT"); then refuse "$holder"; fi
  # Stale: kept by a program that inherited it from a launcher long gone. It
  # keeps the old file; a fresh one takes its place.
  fresh=$(mktemp "$lock.XXXXXX" 9>&-)
  mv -f "$fresh" "$lock" 9>&-
  exec 9<>"$lock"
  flock -n 9 || refuse "$(root_tool holder "$WAVEGEN_ROOT" || true)"
fi
# A launcher that put a fresh file in place meanwhile holds that one.
same_file || refuse "$(root_tool holder "$WAVEGEN_ROOT" || true)"
bash "$here/tools/layout-root.sh" "$WAVEGEN_ROOT" 9>&-
# The one interactive instrument takes the board's PC-link port and the portmapper
# (platform/HOST-RESOURCES.md); tests leave both to free ports and no portmapper.
export WAVEGEN_PCLINK_PORT=${WAVEGEN_PCLINK_PORT:-7262}
export WAVEGEN_PORTMAPPER=${WAVEGEN_PORTMAPPER:-1}
[ "$WAVEGEN_PORTMAPPER" != 1 ] || bash "$here/tools/rpcbind-up.sh" 9>&-
if [ -z "${QT_QPA_PLATFORM:-}" ]; then
  if /usr/bin/python3 "$here/tools/display-answers.py" 9>&-; then export QT_QPA_PLATFORM=xcb; else export QT_QPA_PLATFORM=offscreen; fi
fi
# shellcheck source=tools/sim-bus.sh
source "$here/tools/sim-bus.sh"
mediaflash_pid=""
stop() {
  if [ -n "$mediaflash_pid" ]; then kill "$mediaflash_pid" 2>/dev/null || true; wait "$mediaflash_pid" 2>/dev/null || true; fi
  sim_bus_stop
}
trap stop EXIT
sim_bus_start "$WAVEGEN_ROOT" "$build/tools/fakehal/fakehal" 9>&-
QT_QPA_PLATFORM=offscreen "$build/mediaflash/mediaflash" 9>&- &
mediaflash_pid=$!
# wavegen says when it answers, and where.
echo "start.sh: starting the instrument on $WAVEGEN_ROOT (display: $QT_QPA_PLATFORM, system bus: $DBUS_SYSTEM_BUS_ADDRESS)"
# A stop of the launcher (Ctrl-C, kill) is a stop of the instrument: the
# launcher passes it on and ends with the program's own status.
"$build/wavegen" 9>&- &
wavegen_pid=$!
trap 'kill -TERM "$wavegen_pid" 2>/dev/null || true' INT TERM
while :; do
  wait "$wavegen_pid" && rc=0 || rc=$?
  kill -0 "$wavegen_pid" 2>/dev/null || break
done
exit "$rc"
