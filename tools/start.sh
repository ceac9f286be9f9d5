#!/usr/bin/env bash
# Starts the instrument on the simulated board: builds, lays out the instrument
# root from data/ (shipped files are refreshed, settings stay) and runs wavegen.
# WAVEGEN_ROOT picks the root folder (default .wavegen-root in the checkout);
# QT_QPA_PLATFORM picks the display (xcb when a display is there, else offscreen).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/tools/build.sh"
export WAVEGEN_ROOT=${WAVEGEN_ROOT:-$here/.wavegen-root}
bash "$here/tools/layout-root.sh" "$WAVEGEN_ROOT"
# The one interactive instrument takes the board's PC-link port and the portmapper
# (platform/HOST-RESOURCES.md); tests leave both to free ports and no portmapper.
export WAVEGEN_PCLINK_PORT=${WAVEGEN_PCLINK_PORT:-7262}
export WAVEGEN_PORTMAPPER=${WAVEGEN_PORTMAPPER:-1}
if [ -z "${QT_QPA_PLATFORM:-}" ]; then
  if [ -n "${DISPLAY:-}" ]; then export QT_QPA_PLATFORM=xcb; else export QT_QPA_PLATFORM=offscreen; fi
fi
echo "instrument root: $WAVEGEN_ROOT (display: $QT_QPA_PLATFORM)"
exec "${BUILD_DIR:-$here/build}/wavegen"
