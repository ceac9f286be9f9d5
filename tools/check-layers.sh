#!/usr/bin/env bash
# Layers include one way: platform/ nothing above it; nothing below shell/
# includes shell/ or remote/. Prints each offending include and fails.
set -uo pipefail
cd "$(dirname "$0")/.."
bad=0
check() {  # folder, regex of forbidden include paths
  local hits
  hits=$(grep -rnE "#include \"($2)/" "$1" --include='*.cpp' --include='*.h' 2>/dev/null)
  if [ -n "$hits" ]; then echo "$hits"; bad=1; fi
}
check platform 'Param|core|functions|shell|remote'
for f in Param core functions; do check "$f" 'shell|remote'; done
exit $bad
