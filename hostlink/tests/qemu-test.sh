#!/usr/bin/env bash
# The hostlink module in a QEMU guest running Debian's kernel KV: dummy_hcd
# plays both the board's device controller and a PC's host controller, so
# a real USB host enumerates the gadget and moves bulk data.
#
#   qemu-test.sh KV HOSTLINK_KO SERIAL31_KO HL_HOST HL_DEV WORKDIR VID NODE SERIAL SERIAL31
#   qemu-test.sh --fetch KV       only download the kernel package
#
# The kernel image comes from Debian's archive (apt-get download, checked
# against the signed package lists) and is unpacked, never installed. The
# package is kept in WAVEGEN_GUEST_CACHE (default WORKDIR/kernel).
# Prints the guest's "ok"/"not ok" lines, then "hostlink-qemu: PASS|FAIL";
# exits 0 only on PASS.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = --fetch ]; then
  exec bash "$here/../../tools/fetch-debs.sh" "${WAVEGEN_GUEST_CACHE:?qemu-test --fetch needs WAVEGEN_GUEST_CACHE}" "linux-image-$2"
fi
kv=$1 ko=$2 ko31=$3 hl_host=$4 hl_dev=$5 work=$6 vid=$7 node=$8 serial=$9 serial31=${10}
limit=${HOSTLINK_QEMU_TIMEOUT:-480}
start=$(date +%s)

fail() {
  echo "not ok $1"
  echo "hostlink-qemu: FAIL (kernel $kv, $(( $(date +%s) - start )) s)"
  exit 1
}

for tool in qemu-system-x86_64 cpio depmod modprobe dpkg-deb apt-get gzip timeout; do
  command -v "$tool" >/dev/null || fail "tools: $tool missing (tools/deps.sh installs it)"
done
# The guest has no C library: busybox must be the static build.
busybox=/bin/busybox
linkage=$(LC_ALL=C ldd "$busybox" 2>&1)
[ -x "$busybox" ] && [[ $linkage == *"not a dynamic executable"* ]] ||
  fail "tools: no static $busybox (tools/deps.sh installs busybox-static)"
for f in "$ko" "$ko31" "$hl_host" "$hl_dev"; do
  [ -f "$f" ] || fail "build: $f missing"
done

# Debian's kernel, fetched once per cache and unpacked once per build folder.
kdir=$work/kernel
debs=${WAVEGEN_GUEST_CACHE:-$kdir}
img=$kdir/root
mkdir -p "$kdir"
if [ ! -f "$img/boot/vmlinuz-$kv" ]; then
  rm -rf "$img"
  bash "$here/../../tools/fetch-debs.sh" "$debs" "linux-image-$kv" >"$kdir/download.log" 2>&1 ||
    fail "download linux-image-$kv: $(tail -n 1 "$kdir/download.log")"
  dpkg-deb -x "$debs"/linux-image-"$kv"_*.deb "$img" || fail "unpack linux-image-$kv"
fi

# The module closure of dummy_hcd and hostlink, resolved by depmod.
mkdir -p "$img/lib/modules/$kv/extra"
cp "$ko" "$img/lib/modules/$kv/extra/hostlink.ko"
depmod -b "$img" "$kv" || fail "depmod -b $img"
mods=$(for m in dummy_hcd hostlink; do modprobe -d "$img" -S "$kv" --show-depends "$m"; done | awk '$1 == "insmod" { print $2 }' | sort -u)
[ -n "$mods" ] || fail "module closure of dummy_hcd and hostlink is empty"

root=$work/initramfs
rm -rf "$root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,etc} "$root/lib/modules/$kv"
cp "$busybox" "$root/bin/busybox"
for m in $mods; do
  rel=${m#"$img"/}
  mkdir -p "$root/$(dirname "$rel")"
  cp "$m" "$root/$rel"
done
cp "$img/lib/modules/$kv"/modules.{builtin,builtin.modinfo,order} "$root/lib/modules/$kv/"
depmod -b "$root" "$kv" || fail "depmod -b $root"
cp "$ko31" "$root/hostlink-serial31.ko"
cp "$hl_host" "$hl_dev" "$root/bin/"
cp "$here/guest-init.sh" "$root/init"
cp "$here/guest-checks.sh" "$root/guest-checks.sh"
chmod 755 "$root/init"
cat >"$root/etc/hl.conf" <<CONF
VID=$vid
NODE=$node
SERIAL=$serial
SERIAL31=$serial31
CONF
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initramfs.gz" ||
  fail "initramfs"

# No KVM: plain emulation, under a hard time-out.
log=$work/console.log
timeout -k 10 "$limit" qemu-system-x86_64 -smp 2 -m 512 -nographic -no-reboot -nic none \
  -kernel "$img/boot/vmlinuz-$kv" -initrd "$work/initramfs.gz" \
  -append "console=ttyS0 loglevel=1 panic=-1" </dev/null >"$log" 2>&1
rc=$?
tr -d '\r' <"$log" >"$log.txt"

grep -E '^(ok |not ok |desc |throughput )' "$log.txt"
result=PASS
[ $rc -eq 124 ] && { echo "not ok guest: no end within $limit s"; result=FAIL; }
grep -q '^HL-END$' "$log.txt" || { [ $result = FAIL ] || echo "not ok guest: ended early (qemu status $rc)"; result=FAIL; }
grep -q '^not ok ' "$log.txt" && result=FAIL
grep -q '^ok ' "$log.txt" || result=FAIL
echo "hostlink-qemu: $result (kernel $kv, $(( $(date +%s) - start )) s)"
if [ $result = FAIL ]; then
  echo "--- guest kernel log (tail)"
  if grep -q '^HL-DMESG-BEGIN$' "$log.txt"; then
    sed -n '/^HL-DMESG-BEGIN$/,/^HL-DMESG-END$/p' "$log.txt" | sed '1d;$d'
  else
    tail -n 40 "$log.txt"
  fi
  exit 1
fi
exit 0
