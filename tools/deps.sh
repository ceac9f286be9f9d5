#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, the armhf
# cross build included (Debian multiarch: the armhf Qt and GoogleTest beside
# the amd64 ones). Skips apt when everything is already there.
# Never add the armmp kernel headers here: the gadget module builds against the
# PC's own kernel headers only.
set -euo pipefail
packages=(
  build-essential cmake ninja-build git pkg-config ccache
  qtbase5-dev qtbase5-dev-tools
  liblzo2-dev libtirpc-dev rpcbind rpcsvc-proto zlib1g-dev
  # stock SCPI peers of the VXI-11 tests (Debian's system Python)
  python3-pyvisa-py lxi-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  # the light faces of light texts, Latin and CJK alike
  fonts-dejavu-core fonts-noto-cjk fonts-noto-cjk-extra
  dbus xvfb openssl libssl-dev
  # the gadget module and its QEMU guest
  linux-headers-amd64 kmod qemu-system-x86 busybox-static cpio
  # fuzz targets and the AddressSanitizer build
  clang-14 libclang-rt-14-dev
  # the armhf build and its test runs
  g++-arm-linux-gnueabihf qemu-user-static
  # the armhf build booted whole on an emulated ARMv7 board (tools/armboot.sh);
  # its kernel, busybox and guest daemons are fetched with apt-get download
  qemu-system-arm
  qtbase5-dev:armhf libtirpc-dev:armhf liblzo2-dev:armhf libgtest-dev:armhf libgmock-dev:armhf libssl-dev:armhf zlib1g-dev:armhf
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    $sudo dpkg --add-architecture armhf
  fi
  apt=(apt-get -o DPkg::Lock::Timeout=600)
  $sudo "${apt[@]}" update -qq
  # --no-remove: a multiarch clash must fail here, never take amd64 packages away.
  $sudo "${apt[@]}" install -y -qq --no-install-recommends --no-remove "${missing[@]}"
fi
