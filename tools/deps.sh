#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Skips apt
# when everything is already there.
set -euo pipefail
packages=(
  build-essential cmake ninja-build git pkg-config
  qtbase5-dev qtbase5-dev-tools
  liblzo2-dev libtirpc-dev rpcbind
  libgtest-dev libgmock-dev libbenchmark-dev
  g++-arm-linux-gnueabihf
  fonts-dejavu-core fonts-noto-cjk
  dbus xvfb
  linux-headers-amd64 kmod qemu-system-x86 busybox-static cpio
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
