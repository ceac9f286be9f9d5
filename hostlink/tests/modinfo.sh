#!/usr/bin/env bash
# The module information the transport and the packaging rely on.
set -uo pipefail
ko=$1
command -v modinfo >/dev/null || { echo "not ok modinfo: modinfo missing (tools/deps.sh installs kmod)"; exit 1; }
fail=0
while IFS='|' read -r field want; do
  got=$(modinfo -F "$field" "$ko" 2>&1)
  if [ "$got" = "$want" ]; then
    echo "ok $field"
  else
    echo "not ok $field: '$got', want '$want'"
    fail=1
  fi
done <<'TABLE'
license|GPL
version|1.0
description|DDS COMM Driver
depends|udc-core,libcomposite
TABLE
exit $fail
