#!/bin/busybox sh
# /init of the ARMv7 guest (tools/armboot.sh): the simulated board's daemons,
# the hostlink module's own checks, then the instrument on the framebuffer
# with the real hostlink module and the USB host relay of its PC link; then
# it waits for "poweroff" on the console. Milestones are lines
# "armboot: WHAT (N s)" with the guest's uptime; check results "ok NAME" or
# "not ok NAME: detail".
/bin/busybox --install -s
export PATH=/bin:/sbin:/usr/bin:/usr/sbin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run
. /etc/armboot.conf
. /etc/hl.conf

up() { cut -d' ' -f1 /proc/uptime; }
say() { echo "armboot: $* ($(up) s)"; }
# waits up to $1 tenths of a second for a command to succeed
poll() {
  n=$1
  shift
  while ! "$@" >/dev/null 2>&1; do
    n=$((n - 1))
    [ $n -gt 0 ] || return 1
    sleep 0.1
  done
}
listening() { netstat -ltn | grep -q ":$1 "; }
# wavegen still runs (a zombie has ended)
running() { read -r _ _ state _ 2>/dev/null </proc/$wavegen/stat && [ "$state" != Z ]; }
# how a shell's exit status says a program ended
ended() { if [ "$1" -gt 128 ]; then echo "signal $(($1 - 128)) (SIG$(kill -l "$1"))"; else echo "status $1"; fi; }
# The core of a wavegen killed by a signal, served once on CORE_PORT: the PC
# fetches it when it sees the "core" line.
serve_core() {
  [ "$1" -gt 128 ] || return 0
  core=$(ls /tmp/core.*."$wavegen" 2>/dev/null)
  [ -n "$core" ] || { echo "not ok wavegen core: none written ($(ended "$1"))"; return; }
  nc -l -p "$CORE_PORT" -e cat "$core" &
  server=$!
  poll 50 listening "$CORE_PORT"
  say "core $core $(wc -c <"$core") bytes, $(ended "$1")"
  wait $server
}
# the VXI-11 service port is the PC's forward port (the portmapper names it)
vxi=$(sed -n 's/.*armboot\.vxi=\([0-9]*\).*/\1/p' /proc/cmdline)
say "init, VXI-11 port ${vxi:-none}"

for m in virtio_mmio virtio_net virtio_gpu; do
  modprobe "$m" || echo "not ok modprobe $m"
done
poll 200 test -c /dev/fb0 || echo "not ok framebuffer: no /dev/fb0"
say "framebuffer $(fbinfo /dev/fb0)"
# No blinking console cursor over the instrument's screen.
echo 0 >/sys/class/graphics/fbcon/cursor_blink 2>/dev/null

ip link set lo up
ip link set eth0 up
ip addr add 10.0.2.15/24 dev eth0
ip route add default via 10.0.2.2

# The daemons' syslog lines, for the failure reports.
syslogd -n -O /tmp/messages &
mkdir -p /run/rpcbind /var/run
rpcbind -w -f >/tmp/rpcbind.log 2>&1 &
poll 100 listening 111 || echo "not ok portmapper: not listening: $(netstat -ltn | tail -n +3 | head -n 4; tail -n 3 /tmp/rpcbind.log /tmp/messages)"
say "portmapper"

export WAVEGEN_ROOT=$ROOT
mkdir -p "$ROOT/run/dbus"
dbus-daemon --nofork --config-file=/opt/wavegen/bus.conf --address="$BUS" >/tmp/dbus.log 2>&1 &
poll 100 test -S "$ROOT/run/dbus/system_bus_socket" || echo "not ok system bus: no socket: $(tail -n 3 /tmp/dbus.log)"
say "system bus"
/opt/wavegen/fakehal >/tmp/fakehal.log 2>&1 &
poll 100 grep -q ready /tmp/fakehal.log || echo "not ok fake HAL: never ready"
export DBUS_SYSTEM_BUS_ADDRESS=$BUS
/opt/wavegen/mediaflash >/tmp/mediaflash.log 2>&1 &
say "daemons"

# The module's own checks come first: they load and unload hostlink and
# dummy_hcd, which the instrument then owns. They end at full speed; the
# instrument's port is a high-speed one.
echo "HL-BEGIN"
. /guest-checks.sh
echo "HL-END"
rmmod dummy_hcd
modprobe dummy_hcd || echo "not ok dummy_hcd loads again (high speed)"
say "hostlink checks done"

# The instrument loads and unloads the real hostlink module and talks to
# its node; the FPGA, HAL and sysfs stay simulated. A crash leaves its core
# in the tmpfs.
ulimit -c unlimited
echo /tmp/core.%e.%p >/proc/sys/kernel/core_pattern
QT_QPA_PLATFORM=linuxfb:fb=/dev/fb0 QT_QPA_FB_DISABLE_INPUT=1 WAVEGEN_NETIF=eth0 \
  WAVEGEN_PCLINK_PORT=7262 WAVEGEN_PORTMAPPER=1 WAVEGEN_VXI11_PORT=$vxi WAVEGEN_REAL_GADGETS=hostlink \
  /opt/wavegen/wavegen </dev/null >/tmp/wavegen.log 2>&1 &
wavegen=$!
relay "$RELAY_PORT" "$ROOT/run/fpga.sock" &
nc -ll -p "$FB_PORT" -e /bin/fbdump &
usbrelay "$USB_PORT" "$VID" 1234 &
udprelay "$DISC_PORT" 7262 &
up_or_gone() { ! running || { test -S "$ROOT/run/fpga.sock" && listening 7262; }; }
rc=""
if ! poll 1200 up_or_gone; then
  echo "not ok instrument: no control socket or PC-link port"
  tail -n 20 /tmp/wavegen.log
elif ! running; then
  rc=0
  wait "$wavegen" || rc=$?
  echo "not ok instrument: wavegen ended in its start-up, $(ended $rc)"
  tail -n 20 /tmp/wavegen.log
  serve_core $rc
else
  say "instrument up"
fi

# The PC's side ends the run.
while read -r line </dev/console; do
  [ "$line" = poweroff ] && break
done
if [ -z "$rc" ]; then
  kill -TERM "$wavegen"
  rc=0
  wait "$wavegen" || rc=$?
  if [ $rc = 0 ]; then echo "ok wavegen ends cleanly"; else echo "not ok wavegen ends cleanly: $(ended $rc)"; fi
  serve_core $rc
fi
echo "ARMBOOT-LOG-BEGIN"
tail -n 30 /tmp/wavegen.log
echo "ARMBOOT-LOG-END"
echo "ARMBOOT-DMESG-BEGIN"
dmesg | grep -i -E "usb|udc|dummy|dds|gadget" | tail -n 30
echo "ARMBOOT-DMESG-END"
sync
say "power off"
poweroff -f
