#!/usr/bin/env bash
# Downloads Debian packages into a folder, each once (apt-get download checks
# them against the signed package lists); never installs them.
#   fetch-debs.sh DIR PACKAGE[:ARCH]...
set -euo pipefail
dir=$1
shift
mkdir -p "$dir"
missing=()
for p in "$@"; do
  ls "$dir/${p%%:*}"_*.deb >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "fetch-debs: downloading ${missing[*]}"
(cd "$dir" && apt-get download -q "${missing[@]}") >"$dir/download.log" 2>&1 || {
  tail -n 3 "$dir/download.log" >&2
  exit 1
}
