#!/bin/busybox sh
# /init of the test guest: the module's checks (guest-checks.sh), its
# kernel log, and power-off.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
. /etc/hl.conf

echo "HL-BEGIN"
. /guest-checks.sh
echo "HL-DMESG-BEGIN"
dmesg | tail -n 60
echo "HL-DMESG-END"
echo "HL-END"
poweroff -f
