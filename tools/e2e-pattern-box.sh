#!/usr/bin/env bash
# End to end, in every language: a ".ddf" pattern loaded over the PC link
# while a message box is up brings the pattern panel up as it does without
# the box (tools/pattern-box.py runs the instruments and compares).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wavegen=${1:?usage: e2e-pattern-box.sh WAVEGEN_BINARY}
/usr/bin/python3 "$here/tools/pattern-box.py" "$wavegen"
echo "e2e-pattern-box: ok"
