#!/usr/bin/env bash
# Lays out a simulated instrument root: the board's folders and what the board
# ships beside the program (data/). Files already in the root that data/ does
# not ship (settings, user files) are kept.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
root=${1:?usage: layout-root.sh ROOT}
mkdir -p "$root"
for d in dev run tmp var/log home/root home/root/UserFile home/images home/Language \
         home/ArbWaveLib home/DateFiles home/update media/mmcblk0p3/UserStorted AppData usr/lib/fonts \
         sys/class/backlight/pwm-backlight sys/devices/platform/pwm-backlight/backlight/pwm-backlight \
         sys/class/net/eth0 sys/devices/platform/omap/cpsw/net/eth0 proc/scsi; do
  mkdir -p "$root/$d"
done
cp -a "$here/data/." "$root/"
# Stand-ins of the FPGA driver nodes: the simulated FPGA port opens only while
# they exist (remove dev/fpga to run as a board without its FPGA driver).
for node in dev/fpga dev/FPGA_CFG; do
  [ -e "$root/$node" ] || : > "$root/$node"
done
# The sysfs switches and states the program writes and reads as files.
lay() { [ -e "$root/$1" ] || printf '%s\n' "$2" > "$root/$1"; }
lay sys/class/backlight/pwm-backlight/brightness 100
lay sys/devices/platform/pwm-backlight/backlight/pwm-backlight/bl_power 0
# Both carrier files: the SCPI worker's LAN-carrier thread reads the class
# one, the housekeeping tick the platform device's.
lay sys/class/net/eth0/carrier 1
lay sys/devices/platform/omap/cpsw/net/eth0/carrier 1
