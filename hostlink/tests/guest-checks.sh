# shellcheck shell=dash
# The module's guest checks, sourced by a guest's /init after it has mounted
# proc, sysfs and devtmpfs and read /etc/hl.conf (VID, NODE, SERIAL,
# SERIAL31): loads dummy_hcd and hostlink, runs hl_host at high speed,
# reloads, then at full speed.  Result lines are "ok NAME" or
# "not ok NAME: detail"; the host script judges them.  Needs modprobe,
# hl_host and hl_dev on PATH and /hostlink-serial31.ko.
check() { # NAME DETAIL COMMAND...
  name=$1 detail=$2
  shift 2
  if "$@" >/dev/null 2>&1; then echo "ok $name"; else echo "not ok $name: $detail"; fi
}
logged() { dmesg | grep -q "$1"; }
gone() { [ ! -e "$1" ]; }
host() { hl_host "$1" "$VID" "$NODE" "$2" /bin/hl_dev; }

check "dummy_hcd loads (high speed)" "modprobe failed" modprobe dummy_hcd
check "modprobe hostlink" "modprobe failed" modprobe hostlink
check "load message" "no 'DDS COMM driver' in the kernel log" logged "DDS COMM driver"
host hs "$SERIAL"

check "rmmod -f after close" "rmmod failed" rmmod -f hostlink
check "unload message" "no 'dds_exit' in the kernel log" logged "dds_exit"
check "node removed" "$NODE still there" gone "$NODE"
check "modprobe hostlink again" "modprobe failed" modprobe hostlink
host enum "$SERIAL"
rmmod -f hostlink

check "31-character serial build loads" "insmod failed" insmod /hostlink-serial31.ko
host serial "$SERIAL31"
rmmod -f hostlink

rmmod dummy_hcd
check "dummy_hcd loads (full speed)" "modprobe failed" modprobe dummy_hcd is_high_speed=0
check "modprobe hostlink at full speed" "modprobe failed" modprobe hostlink
host fs "$SERIAL"
check "rmmod -f at full speed" "rmmod failed" rmmod -f hostlink

if dmesg | grep -E -q "BUG:|Oops|WARNING:|Call Trace|general protection"; then
  echo "not ok kernel log clean: $(dmesg | grep -E -m1 'BUG:|Oops|WARNING:|Call Trace|general protection')"
else
  echo "ok kernel log clean"
fi
