#!/usr/bin/env bash
# Boots the instrument's ARMv7 build whole on an emulated board and drives it
# from the PC:
#
#   bash tools/armboot.sh [BUILD_ARM_DIR]        (default build-arm/)
#   bash tools/armboot.sh --fetch                only download the guest's packages
#
# qemu-system-arm's "virt" board (Cortex-A15, 2 cores, 1 GiB) runs Debian's
# armmp kernel with an initramfs of busybox, the kernel modules, the armhf
# build and the closure of its shared libraries. In the guest the simulated
# FPGA, the private system bus, the fake HAL, mediaflash and wavegen run, Qt
# on the virtio-gpu framebuffer, and the hostlink module (cross-built for the
# same kernel) runs its own checks beside dummy_hcd. The PC reaches the guest
# only through user-mode networking forwards bound to 127.0.0.1.
#
# What it fetches (apt-get download, checked against the signed package
# lists; unpacked with dpkg-deb -x, never installed) is kept in
# WAVEGEN_GUEST_CACHE (default BUILD_ARM_DIR/armboot/cache/debs), so only the
# first run downloads; tools/test.sh fetches it before its offline test stage.
#
# Every step runs under a hard time-out; readiness is polled, never slept
# for; the guest is always powered off (or, failing that, stopped).
# Prints "ok NAME" / "not ok NAME: detail" lines, the figures, and
# "armboot: PASS|FAIL (N s)"; exits 0 only on PASS. A wavegen killed by a
# signal leaves its core (and, with gdb-multiarch, every thread's backtrace)
# in BUILD_ARM_DIR/armboot/.
#
#   ARMBOOT_DISPLAY  QEMU's -display for the guest's screen (default none;
#                    e.g. gtk, or vnc=127.0.0.1:5 for a VNC viewer on port 5905)
#   ARMBOOT_HOLD=1   after the checks, keep the guest running until Ctrl-C
#   ARMBOOT_TIMEOUT  seconds for the guest's whole run (default 1600)
#   ARMBOOT_PC_TIMEOUT  seconds for the PC-side checks (default 1200)
#   ARMBOOT_SMP      guest cores (default 2)
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
self=$here/tools/armboot.sh
guest_files=$here/tools/armboot
# Debian's armmp kernel of the same release as the PC's kernel headers, so
# its headers build against the PC's linux-kbuild of the same version.
pc_kv=$(bash "$here/hostlink/kernel-version.sh" 2>/dev/null) || pc_kv=""
kv=${pc_kv%-amd64}-armmp
kbuild=/usr/lib/linux-kbuild-${kv%%.0-*}
# Packages of the guest that the PC's armhf multiarch does not hold.
# The CJK font (WenQuanYi Micro Hei) draws the Chinese and Korean screens.
guest_debs=(linux-image-"$kv" linux-headers-"$kv" busybox-static:armhf rpcbind:armhf dbus-daemon:armhf
            libaudit1:armhf libcap-ng0:armhf libapparmor1:armhf libwrap0:armhf fonts-wqy-microhei)
guest_cache=${WAVEGEN_GUEST_CACHE:-}
if [ "${1:-}" = --fetch ]; then
  [ -n "$pc_kv" ] || { echo "armboot: no PC kernel headers (hostlink/kernel-version.sh)" >&2; exit 1; }
  exec bash "$here/tools/fetch-debs.sh" "${guest_cache:?armboot --fetch needs WAVEGEN_GUEST_CACHE}" "${guest_debs[@]}"
fi
build=$(cd "${1:-${BUILD_DIR:-$here/build}-arm}" 2>/dev/null && pwd) || {
  echo "not ok build: no armhf build folder ${1:-${BUILD_DIR:-$here/build}-arm} (bash tools/build.sh arm)"
  exit 1
}
work=$build/armboot
cache=$work/cache
sysroot=$cache/sysroot
guest_cache=${guest_cache:-$cache/debs}
multiarch=arm-linux-gnueabihf
# The guest's kernel modules: virtio transport, LAN and GPU, the dummy USB
# controllers and hostlink; depmod adds what they need.
guest_modules=(virtio_mmio virtio_net virtio-gpu dummy_hcd hostlink)
guest_root=/wg                      # WAVEGEN_ROOT in the guest
# guest ports of the control-socket relay, the framebuffer, the USB host
# relay, the discovery relay and the core of a wavegen killed by a signal
relay_port=7300 fb_port=7301 usb_port=7302 disc_port=7303 core_port=7304
fb_geometry=(800 480 32)

# ---- steps, each run by "step" in a process of its own under a time-out

step_fetch() {
  mkdir -p "$sysroot" "$cache/unpacked"
  bash "$here/tools/fetch-debs.sh" "$guest_cache" "${guest_debs[@]}" || return 1
  local p deb mark
  for p in "${guest_debs[@]}"; do
    for deb in "$guest_cache/${p%%:*}"_*.deb; do
      mark=$cache/unpacked/${deb##*/}
      [ -e "$mark" ] && continue
      dpkg-deb -x "$deb" "$sysroot" && : >"$mark" || return 1
    done
  done
  # Their kbuild is the PC's linux-kbuild of the same version.
  local headers=$sysroot/usr/src/linux-headers-$kv
  ln -sfn "$kbuild/scripts" "$headers/scripts" && ln -sfn "$kbuild/tools" "$headers/tools"
}

# Kbuild's default of a setting
kbuild_default() { sed -n "s/^$1 ?= //p" "$here/hostlink/Kbuild"; }
serial31() { sed -n 's/^set(serial31 \(.*\))$/\1/p' "$here/hostlink/tests/CMakeLists.txt"; }

step_modules() {
  local dir name
  for name in module module-serial31; do
    dir=$work/hostlink/$name
    # built already from these sources
    [ "$dir/hostlink.ko" -nt "$here/hostlink/hostlink.c" ] && [ "$dir/hostlink.ko" -nt "$here/hostlink/Kbuild" ] &&
      continue
    mkdir -p "$dir"
    cp -u "$here/hostlink/hostlink.c" "$here/hostlink/Kbuild" "$dir/"
    local extra=()
    [ $name = module-serial31 ] && extra=(HOSTLINK_SERIAL="$(serial31)")
    make -s -C "$sysroot/usr/src/linux-headers-$kv" M="$dir" ARCH=arm CROSS_COMPILE=$multiarch- \
      "${extra[@]}" modules || return 1
  done
  local magic
  magic=$(modinfo -F vermagic "$work/hostlink/module/hostlink.ko")
  [ "${magic%% *}" = "$kv" ] || { echo "vermagic '$magic' is not $kv"; return 1; }
}

# The shared libraries a program needs, as absolute paths, recursively (the
# armhf multiarch folders of the PC, then the unpacked packages).
lib_path() {
  local d
  for d in "$sysroot/usr/lib/$multiarch" "$sysroot/lib/$multiarch" /usr/lib/$multiarch /lib/$multiarch; do
    [ -e "$d/$1" ] && { echo "$d/$1"; return 0; }
  done
  return 1
}
closure() {
  local -A seen=()
  local todo=("$@") f lib path
  while [ ${#todo[@]} -gt 0 ]; do
    f=${todo[0]}
    todo=("${todo[@]:1}")
    for lib in $(readelf -d "$f" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      [ -n "${seen[$lib]:-}" ] && continue
      path=$(lib_path "$lib") || { echo "missing $lib (needed by $f)" >&2; return 1; }
      seen[$lib]=$path
      todo+=("$path")
    done
  done
  local l
  for l in "${!seen[@]}"; do echo "${seen[$l]}"; done
}

step_image() {
  local root=$work/initramfs
  rm -rf "$root"
  mkdir -p "$root"/{bin,sbin,dev,proc,sys,tmp,run,etc,var,opt/wavegen} "$root/usr/lib/$multiarch" "$root/usr/bin" "$root/usr/sbin"
  ln -s usr/lib "$root/lib"
  ln -s $multiarch/ld-linux-armhf.so.3 "$root/usr/lib/ld-linux-armhf.so.3"
  cp "$sysroot/bin/busybox" "$root/bin/busybox"
  cp "$sysroot/sbin/rpcbind" "$root/sbin/"
  cp "$sysroot/usr/bin/dbus-daemon" "$root/usr/bin/"

  # Kernel modules: the closure of the guest's modules, resolved by depmod.
  local img=$sysroot mods m rel
  mkdir -p "$img/lib/modules/$kv/extra"
  cp "$work/hostlink/module/hostlink.ko" "$img/lib/modules/$kv/extra/hostlink.ko"
  depmod -b "$img" "$kv" || return 1
  mods=$(for m in "${guest_modules[@]}"; do modprobe -d "$img" -S "$kv" --show-depends "$m" || exit 1; done |
         awk '$1 == "insmod" { print $2 }' | sort -u) || return 1
  for m in $mods; do
    rel=${m#"$img"/}
    rel=usr/${rel#usr/}
    mkdir -p "$root/$(dirname "$rel")"
    cp "$m" "$root/$rel"
  done
  cp "$img/lib/modules/$kv"/modules.{builtin,builtin.modinfo,order} "$root/usr/lib/modules/$kv/"
  depmod -b "$root" "$kv" || return 1
  cp "$work/hostlink/module-serial31/hostlink.ko" "$root/hostlink-serial31.ko"

  # The armhf build, the guest's static helpers, and every shared library
  # they load (Qt's linuxfb plugin included) at their multiarch paths.
  local progs=("$build/wavegen" "$build/mediaflash/mediaflash" "$build/tools/fakehal/fakehal")
  local helpers=("$build/tools/armboot/relay" "$build/tools/armboot/fbinfo" "$build/tools/armboot/usbrelay"
                 "$build/tools/armboot/udprelay" "$build/tools/armboot/hl_host"
                 "$build/tools/armboot/hl_dev")
  local f
  for f in "${progs[@]}" "${helpers[@]}"; do
    [ -x "$f" ] || { echo "missing $f (bash tools/build.sh arm)"; return 1; }
  done
  # Without their debug sections: the image stays small and unpacks fast.
  for f in "${progs[@]}"; do $multiarch-strip -o "$root/opt/wavegen/$(basename "$f")" "$f" || return 1; done
  for f in "${helpers[@]}"; do $multiarch-strip -o "$root/bin/$(basename "$f")" "$f" || return 1; done
  local plugin=/usr/lib/$multiarch/qt5/plugins/platforms/libqlinuxfb.so
  mkdir -p "$root$(dirname "$plugin")"
  cp "$plugin" "$root$plugin"
  local libs
  libs=$(closure "${progs[@]}" "$plugin" "$root/sbin/rpcbind" "$root/usr/bin/dbus-daemon") || return 1
  for f in $libs; do cp -L "$f" "$root/usr/lib/$multiarch/$(basename "$f")"; done

  # Fonts (DejaVu; fontconfig maps "arial" to it as on the PC; WenQuanYi's
  # fallback for the Chinese and Korean texts), the RPC
  # network table, the users the daemons look up.
  mkdir -p "$root/usr/share/fonts/truetype" "$root/var/cache/fontconfig"
  cp -rL /etc/fonts "$root/etc/fonts"
  mkdir -p "$root/usr/share/fonts/truetype/dejavu"
  cp /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf "$root/usr/share/fonts/truetype/dejavu/"
  mkdir -p "$root/usr/share/fonts/truetype/wqy"
  cp "$sysroot/usr/share/fonts/truetype/wqy/wqy-microhei.ttc" "$root/usr/share/fonts/truetype/wqy/"
  cp /etc/netconfig /etc/services /etc/protocols "$root/etc/"
  printf 'root:x:0:0:root:/:/bin/sh\n_rpc:x:100:65534::/run/rpcbind:/bin/false\nmessagebus:x:101:101::/run:/bin/false\n' >"$root/etc/passwd"
  printf 'root:x:0:\nnogroup:x:65534:\nmessagebus:x:101:\n' >"$root/etc/group"

  # The instrument root, laid out as the launcher does, and the bus config.
  bash "$here/tools/layout-root.sh" "$root$guest_root" || return 1
  cp "$here/tools/fakehal/bus.conf" "$root/opt/wavegen/"
  cat >"$root/etc/armboot.conf" <<CONF
ROOT=$guest_root
BUS=$(WAVEGEN_ROOT=$guest_root bash "$here/tools/hal-ctl" address)
RELAY_PORT=$relay_port
FB_PORT=$fb_port
USB_PORT=$usb_port
DISC_PORT=$disc_port
CORE_PORT=$core_port
CONF
  cat >"$root/etc/hl.conf" <<CONF
VID=$(kbuild_default HOSTLINK_VENDOR_ID)
NODE=/dev/DDS$(kbuild_default HOSTLINK_BW)M
SERIAL=$(kbuild_default HOSTLINK_SERIAL)
SERIAL31=$(serial31)
CONF
  cp "$guest_files/guest-init.sh" "$root/init"
  printf '#!/bin/sh\nexec cat /dev/fb0\n' >"$root/bin/fbdump"
  chmod 755 "$root/bin/fbdump"
  cp "$here/hostlink/tests/guest-checks.sh" "$root/guest-checks.sh"
  chmod 755 "$root/init"
  (cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initramfs.gz"
}

if [ "${ARMBOOT_STEP:-}" != "" ]; then
  "step_$ARMBOOT_STEP"
  exit $?
fi

# ---- the run
start=$(date +%s)
log=$work/console.log
results=$work/results.txt
mkdir -p "$work"
: >"$results"
qemu_pid=""
now() { echo $(( $(date +%s) - start )); }
note() { echo "$*" | tee -a "$results"; }
console_has() { tr -d '\r' <"$log" | grep -q -E "$1"; }

# Brings out the core the guest announces ("armboot: core FILE BYTES bytes,
# signal N (NAME)") beside the console log, once, and reads its threads'
# backtraces against the unstripped build and the image's libraries.
core_done=""
fetch_core() {
  local line file size how dest got
  [ -z "$core_done" ] || return 0
  line=$(tr -d '\r' <"$log" | sed -n 's/^armboot: core \(.*\) \([0-9]*\) bytes, \(.*\) ([0-9.]* s)$/\1\t\2\t\3/p')
  [ -n "$line" ] || return 0
  core_done=1
  IFS=$'\t' read -r file size how <<<"$line"
  # the crashed thread's name is in it, and may hold spaces
  file=${file##*/}
  dest=$work/${file// /_}
  timeout 300 /usr/bin/python3 -c 'import shutil, socket, sys
with socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=60) as s, open(sys.argv[2], "wb") as f:
    shutil.copyfileobj(s.makefile("rb"), f)' "$p_core" "$dest"
  got=$(stat -c %s "$dest" 2>/dev/null) || got=0
  if [ "$got" != "$size" ]; then
    note "not ok wavegen core: killed by $how, $got of its $size bytes reached $dest"
    return
  fi
  note "not ok wavegen killed by $how: its core is $dest ($size bytes)"
  local read_it=(gdb-multiarch -nx -ex "set sysroot $work/initramfs" -ex "set debuginfod enabled off"
                 "$build/wavegen" "$dest")
  if command -v gdb-multiarch >/dev/null; then
    timeout 120 "${read_it[@]}" -batch -ex "thread apply all bt" </dev/null >"$dest.backtrace.txt" 2>&1
    echo "armboot: every thread's backtrace is in $dest.backtrace.txt; it begins:"
    grep -v -E '^(warning|$)' "$dest.backtrace.txt" | head -n 30
  else
    echo "armboot: no gdb-multiarch; to read the core: ${read_it[*]@Q}, then: thread apply all bt"
  fi
}

# Powers the guest off: "poweroff" on its console, then waits for QEMU to
# end; a guest that does not is stopped.
power_off() {
  [ -n "$qemu_pid" ] || return 0
  if kill -0 "$qemu_pid" 2>/dev/null; then
    echo poweroff >&7 2>/dev/null
    for _ in $(seq 1 600); do kill -0 "$qemu_pid" 2>/dev/null || break; fetch_core; sleep 0.1; done
    if kill -0 "$qemu_pid" 2>/dev/null; then
      note "not ok power off: the guest did not end within 60 s, QEMU stopped"
      kill "$qemu_pid" 2>/dev/null
    fi
  fi
  wait "$qemu_pid" 2>/dev/null
  qemu_pid=""
}
finish() {
  local result=PASS
  power_off
  tr -d '\r' <"$log" 2>/dev/null | grep -E '^(ok |not ok )' >>"$results"
  grep -q '^not ok ' "$results" && result=FAIL
  grep -q '^ok ' "$results" || result=FAIL
  if [ $result = FAIL ]; then
    echo "--- guest console (tail)"
    tr -d '\r' <"$log" 2>/dev/null | grep -v -E '^(ok |not ok )' | tail -n 60
  fi
  grep -E '^(ok |not ok )' "$results" | sort -s -k1,1 | grep '^not ok' || true
  echo "armboot: $result ($(now) s; $(grep -c '^ok ' "$results") checks passed)"
  [ $result = PASS ]
}
trap 'finish; exit $?' EXIT
trap 'exit 1' INT TERM

step() { # NAME SECONDS
  local t0
  t0=$(date +%s)
  if ARMBOOT_STEP=$1 timeout -k 5 "$2" bash "$self" "$build"; then
    note "ok step $1"
    echo "armboot: step $1 took $(( $(date +%s) - t0 )) s"
  else
    note "not ok step $1: failed or over its $2 s"
    exit 1
  fi
}

for tool in qemu-system-arm apt-get dpkg-deb depmod modprobe modinfo cpio gzip readelf timeout \
            $multiarch-gcc /usr/bin/python3; do
  command -v "$tool" >/dev/null || { note "not ok tools: $tool missing (tools/deps.sh installs it)"; exit 1; }
done
[ -n "$pc_kv" ] || { note "not ok tools: no PC kernel headers (hostlink/kernel-version.sh)"; exit 1; }
[ -d "$kbuild" ] || { note "not ok tools: $kbuild missing"; exit 1; }

step fetch 300
step modules 300
step image 300
echo "armboot: image $(du -k "$work/initramfs.gz" | cut -f1) KiB compressed (kernel $kv)"

# Free ports of the PC for the forwards; the VXI-11 port is the same in the
# guest, because its portmapper names the port the client then connects to.
read -r p_link p_pmap p_vxi p_relay p_fb p_usb p_disc p_core < <(/usr/bin/python3 -c '
import socket
s = [socket.socket() for _ in range(8)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
net="user,id=lan,restrict=on"
net+=",hostfwd=tcp:127.0.0.1:$p_link-:7262"
net+=",hostfwd=tcp:127.0.0.1:$p_pmap-:111,hostfwd=tcp:127.0.0.1:$p_vxi-:$p_vxi"
net+=",hostfwd=tcp:127.0.0.1:$p_relay-:$relay_port,hostfwd=tcp:127.0.0.1:$p_fb-:$fb_port"
net+=",hostfwd=tcp:127.0.0.1:$p_usb-:$usb_port,hostfwd=tcp:127.0.0.1:$p_disc-:$disc_port"
net+=",hostfwd=tcp:127.0.0.1:$p_core-:$core_port"

echo "armboot: forwards on 127.0.0.1: PC link $p_link, portmapper $p_pmap, VXI-11 $p_vxi, control socket $p_relay, framebuffer $p_fb, USB host relay $p_usb, discovery relay $p_disc, core $p_core"
rm -f "$work/console.in" "$work/monitor.sock"
mkfifo "$work/console.in"
exec 7<>"$work/console.in"
boot_t0=$(date +%s.%N)
timeout -k 5 "${ARMBOOT_TIMEOUT:-1600}" qemu-system-arm \
  -M virt,highmem=off -cpu cortex-a15 -smp "${ARMBOOT_SMP:-2}" -m 1024 -no-reboot \
  -kernel "$sysroot/boot/vmlinuz-$kv" -initrd "$work/initramfs.gz" \
  -append "console=ttyAMA0 loglevel=3 panic=-1 armboot.vxi=$p_vxi" \
  -global virtio-mmio.force-legacy=false \
  -device virtio-gpu-device,xres=${fb_geometry[0]},yres=${fb_geometry[1]} \
  -netdev "$net" -device virtio-net-device,netdev=lan \
  -display "${ARMBOOT_DISPLAY:-none}" -serial stdio -monitor "unix:$work/monitor.sock,server=on,wait=off" \
  <&7 >"$log" 2>&1 &
qemu_pid=$!

# Waits up to $1 s for a console line matching $2.
console_wait() {
  local deadline=$(( $(date +%s) + $1 ))
  while ! console_has "$2"; do
    kill -0 "$qemu_pid" 2>/dev/null || return 1
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
# A wavegen that ends in its start-up ends the run at once (the guest's
# "not ok instrument" line says how); power_off fetches its core.
console_wait 240 '^(armboot: instrument up|not ok instrument)'
if console_has '^armboot: instrument up'; then
  boot_s=$(/usr/bin/python3 -c "import time; print('%.1f' % (time.time() - $boot_t0))")
  note "ok guest boots to the instrument ($boot_s s)"
else
  console_has '^not ok instrument' || note "not ok guest boots to the instrument: no 'instrument up' within 240 s"
  exit 1
fi

timeout -k 5 "${ARMBOOT_PC_TIMEOUT:-1200}" /usr/bin/python3 "$guest_files/pc-checks.py" \
  --link "$p_link" --portmapper "$p_pmap" --relay "$p_relay" --fb "$p_fb" --usb-relay "$p_usb" --discovery "$p_disc" \
  --geometry "${fb_geometry[@]}" --monitor "$work/monitor.sock" --out "$work" | tee -a "$results"
[ "${PIPESTATUS[0]}" = 0 ] || note "not ok PC-side checks: ended early or over ${ARMBOOT_PC_TIMEOUT:-1200} s"

console_wait 240 '^armboot: hostlink checks done' || note "not ok hostlink checks: not done within 240 s"
echo "armboot: ready and checked after $(now) s"

if [ "${ARMBOOT_HOLD:-0}" = 1 ]; then
  echo "armboot: holding the guest; PC link 127.0.0.1:$p_link, portmapper $p_pmap, VXI-11 $p_vxi,"
  echo "  control socket: tools/fpga-ctl --tcp 127.0.0.1:$p_relay key 80; Ctrl-C powers it off"
  while kill -0 "$qemu_pid" 2>/dev/null; do sleep 1; done
fi
