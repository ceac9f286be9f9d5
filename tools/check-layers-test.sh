#!/usr/bin/env bash
# The layer check must pass on a copy of this tree and fail once one include
# against the layer order is planted in it, for every kind of such include and
# every form the compiler resolves ("...", <...>, "../", "./", absolute), and
# must still pass when an allowed include is planted in those forms.
# Works on a temporary copy only; the tree itself is never touched.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# The physical path: the check resolves absolute includes against it.
tmp=$(cd "$(mktemp -d)" && pwd -P)
trap 'rm -rf "$tmp"' EXIT
for d in platform Param core functions remote shell mediaflash; do
    cp -r "$here/$d" "$tmp/$d"
done

if ! out=$(bash "$here/tools/check-layers.sh" "$tmp" 2>&1); then
    echo "the layer check fails on the unchanged copy:"
    echo "$out"
    exit 1
fi

# Includer folder (or file) and the include as written: a plain path is
# written "...", <...> as it stands, and ROOT/ stands for the copy's absolute
# path. Every pair goes against platform <- Param <- core <- functions <-
# remote <- shell, or against the record headers, core's share of Param and
# mediaflash's narrow rows.
PLANTS=(
    "platform Param/items/CParam.h" "platform core/record/CH_Num.h" "platform functions/CCheckParam.h"
    "platform remote/pclink/CComm.h" "platform shell/window/CSG.h"
    "Param core/state/CSysParam.h" "Param functions/CCheckParam.h" "Param remote/pclink/CComm.h" "Param shell/window/CSG.h"
    "core functions/CCheckParam.h" "core remote/pclink/CComm.h" "core shell/window/CSG.h"
    "core Param/dialogs/CHelp.h" "core Param/fields/CMyLineEdit.h"
    "functions remote/pclink/CComm.h" "functions shell/window/CSG.h"
    "remote shell/window/CSG.h" "remote core/state/CSysParam.h" "remote/pclink core/hw/CSetParam.h"
    "remote/scpi/commands ../../../core/record/HWinfoCheck.h" "remote <core/synth/CArbReader.h>"
    "mediaflash Param/items/CParam.h" "mediaflash core/state/CSysParam.h" "mediaflash functions/CCheckParam.h"
    "mediaflash remote/pclink/CComm.h" "mediaflash shell/window/CSG.h"
    "core/record/ChRecord.h Param/items/CParam.h" "core/record/UpdateSignature.h core/state/CSysParam.h"
    "Param/menu/CFileBrowse.cpp core/synth/CArbFileDir.h" "Param/items/CParam.cpp core/cal/CChCharacter.h"
    # Within core, against its order of roles.
    "core/record/HWinfoStore.cpp core/hw/CSetParam.h" "core/cal/CCalFile.cpp core/state/CSysParam.h"
    "core/hw/CSetParamWriters.cpp core/synth/CWaveGreate.h" "core/synth/CWaveGreate.cpp core/state/CSysParam.h"
    "core/hw ../synth/CWaveGreate.h" "core/cal <core/hw/CSetParam.h>"
    "core/synth/SineTable.h core/hw/CSetParam.h" "core/hw/CSetParamCal.cpp core/synth/WaveMath.h"
    # remote/ uses of functions/ only the face, of Param/ only the key codes;
    # core/, Param/ and functions/ nothing of the simulated board or the
    # device side.
    "remote functions/mod/CModFSK.h" "remote Param/dialogs/CHelp.h" "remote/pclink functions/digital/CDigital.h"
    "remote/scpi/commands/ScpiKey.cpp Param/menu/CGroupParam.h" "core/record/CRC.cpp platform/sim/SimFpga.h"
    # No command file reaches a panel, a group or a menu entry itself: the
    # face is the one door.
    "remote/scpi/commands/ScpiDigital.cpp functions/digital/CDigital.h"
    "remote/scpi/commands/ScpiSystem.cpp functions/counter/CCounter.h"
    "remote/scpi/commands/ScpiChannel.cpp functions/mod/CPnCodeStr.h"
    "remote/scpi/commands/ScpiChannel.cpp Param/menu/CGroupParam.h"
    "remote/scpi/commands/ScpiChannel.cpp core/state/GroupSlot.h"
    "core platform/device/RealGadgets.h" "Param/items <platform/sim/SimFpga.h>" "core/state ../../platform/device/RealGadgets.h"
    "functions/digital platform/sim/SimFpga.h" "functions <platform/device/RealGadgets.h>"
    # Within platform: the two sides use only the seam headers, the device
    # side nothing of the simulated board.
    "platform/sim/SimFpga.cpp platform/seams/GadgetNode.h" "platform/device/RealGadgets.cpp platform/sim/SimEffects.h"
    "platform/seams/FpgaPort.h platform/sim/SimFpga.h" "platform/device ../sim/SimFpga.h"
    # Beside the includer, then up and across.
    "remote/scpi ../../shell/window/CSG.h" "functions ./../remote/pclink/CComm.h"
    "Param/items/CParam.cpp ../../core/cal/CChCharacter.h" "core/record/ChRecord.h ../../Param/items/CParam.h"
    "core ../core/../shell/window/CSG.h" "mediaflash ../core/state/CSysParam.h"
    # On the include path only.
    "platform <core/record/CH_Num.h>" "Param <core/state/CSysParam.h>" "remote <shell/window/CSG.h>"
    "core/record/UpdateSignature.h <core/state/CSysParam.h>" "mediaflash <functions/CCheckParam.h>"
    "core <Param/./dialogs/CHelp.h>"
    # Absolute.
    "core ROOT/functions/CCheckParam.h" "Param/items <ROOT/core/state/CSysParam.h>"
)
# Includes that keep the order, in the same forms: the check must not see
# them as crossing.
ALLOWED=(
    "remote/scpi ../pclink/CComm.h" "shell <remote/pclink/CComm.h>" "functions ../core/record/CH_Num.h"
    "Param/items CParam.h" "core/record/ChRecord.h CRC.h" "shell ROOT/remote/pclink/CComm.h"
    "remote core/record/HWinfo.h" "remote/fuzz core/state/CSysParam.h"
    "remote functions/RemoteFace.h" "remote/pclink Param/menu/KBD_KEY.h" "core/fuzz platform/sim/SimFpga.h"
    "core/cal platform/seams/GadgetNode.h"
    "platform/sim ../device/RealGadgets.h" "platform/sim platform/seams/Root.h" "core/synth ../hw/CSetParam.h" "core/state core/hw/CSetParam.h" "core/hw core/synth/SineTable.h" "core/hw CSetParam.h"
)

# Plants one include; sets rel (the file it is in) and written (the include
# as the file holds it), target and undo.
plant() {
    local where=$1 inc=${2//ROOT\//$tmp/}
    case $inc in
        \<*) written=$inc ;;
        *) written="\"$inc\"" ;;
    esac
    if [ -d "$tmp/$where" ]; then
        target="$tmp/$where/PlantedInclude.cpp"
        rel="$where/PlantedInclude.cpp"
        printf '#include %s\n' "$written" > "$target"
        undo() { rm -f "$target"; }
    else
        target="$tmp/$where"
        rel=$where
        cp "$target" "$tmp/saved"
        printf '#include %s\n' "$written" >> "$target"
        undo() { mv "$tmp/saved" "$target"; }
    fi
}

fail=0
for p in "${PLANTS[@]}"; do
    # shellcheck disable=SC2086
    plant $p
    out=$(bash "$here/tools/check-layers.sh" "$tmp" 2>&1)
    rc=$?
    undo
    if [ $rc -eq 0 ] || ! grep -qF "$rel:" <<< "$out" || ! grep -qF "includes $written" <<< "$out"; then
        echo "planted include of $written in $rel was not reported"
        fail=1
    fi
done
for p in "${ALLOWED[@]}"; do
    # shellcheck disable=SC2086
    plant $p
    out=$(bash "$here/tools/check-layers.sh" "$tmp" 2>&1)
    rc=$?
    undo
    if [ $rc -ne 0 ]; then
        echo "allowed include of $written in $rel was reported:"
        echo "$out"
        fail=1
    fi
done
[ $fail -eq 0 ] && echo "layer check self-test: ${#PLANTS[@]} planted includes all reported, ${#ALLOWED[@]} allowed ones passed"
exit $fail
