#!/usr/bin/env bash
# Starts the instrument on the simulated board: builds, lays out the instrument
# root from data/ (shipped files are refreshed, settings stay) and runs wavegen.
# WAVEGEN_ROOT picks the root folder (default .wavegen-root in the checkout).
# The 800x480 window goes where QT_QPA_PLATFORM says; unset, to the X display
# of $DISPLAY when one answers (xcb), else nowhere visible (offscreen, where
# screenshots still work).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/build.sh"
export WAVEGEN_ROOT=${WAVEGEN_ROOT:-$here/.wavegen-root}
bash "$here/tools/layout-root.sh" "$WAVEGEN_ROOT"
if [ -z "${QT_QPA_PLATFORM:-}" ]; then
  if /usr/bin/python3 "$here/tools/display-answers.py"; then export QT_QPA_PLATFORM=xcb; else export QT_QPA_PLATFORM=offscreen; fi
fi
echo "instrument root: $WAVEGEN_ROOT (display: $QT_QPA_PLATFORM)"
exec "${BUILD_DIR:-$here/build}/wavegen"
