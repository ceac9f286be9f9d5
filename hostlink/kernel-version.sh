#!/usr/bin/env bash
# Prints the kernel release that the installed linux-headers-amd64 builds
# for (e.g. 6.1.0-58-amd64), never the running kernel's.
set -euo pipefail
dep=$(dpkg-query -W -f='${Depends}' linux-headers-amd64 2>/dev/null) || {
  echo "linux-headers-amd64 is not installed (tools/deps.sh installs it)" >&2
  exit 1
}
kv=${dep%% *}
kv=${kv#linux-headers-}
[ -d "/lib/modules/$kv/build" ] || {
  echo "/lib/modules/$kv/build is missing" >&2
  exit 1
}
echo "$kv"
