#!/usr/bin/env bash
# The layer check must pass on a copy of this tree and fail once one include
# against the layer order is planted in it, for every kind of such include.
# Works on a temporary copy only; the tree itself is never touched.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for d in platform Param core functions remote shell mediaflash; do
    cp -r "$here/$d" "$tmp/$d"
done

if ! out=$(bash "$here/tools/check-layers.sh" "$tmp" 2>&1); then
    echo "the layer check fails on the unchanged copy:"
    echo "$out"
    exit 1
fi

# Includer folder and the header it must not include; every pair goes
# against platform <- Param <- core <- functions <- remote <- shell, or
# against the record headers, core's share of Param and mediaflash's narrow
# rows.
PLANTS=(
    "platform Param/items/CParam.h" "platform core/CH_Num.h" "platform functions/CCheckParam.h"
    "platform remote/pclink/CComm.h" "platform shell/window/CSG.h"
    "Param core/CSysParam.h" "Param functions/CCheckParam.h" "Param remote/pclink/CComm.h" "Param shell/window/CSG.h"
    "core functions/CCheckParam.h" "core remote/pclink/CComm.h" "core shell/window/CSG.h"
    "core Param/dialogs/CHelp.h" "core Param/fields/CMyLineEdit.h"
    "functions remote/pclink/CComm.h" "functions shell/window/CSG.h"
    "remote shell/window/CSG.h"
    "mediaflash Param/items/CParam.h" "mediaflash core/CSysParam.h" "mediaflash functions/CCheckParam.h"
    "mediaflash remote/pclink/CComm.h" "mediaflash shell/window/CSG.h"
    "core/ChRecord.h Param/items/CParam.h" "core/UpdateSignature.h core/CSysParam.h"
    "Param/menu/CFileBrowse.cpp core/CArbFileDir.h" "Param/items/CParam.cpp core/CChCharacter.h"
)
fail=0
for plant in "${PLANTS[@]}"; do
    set -- $plant
    where=$1
    inc=$2
    if [ -d "$tmp/$where" ]; then
        target="$tmp/$where/PlantedInclude.cpp"
        rel="$where/PlantedInclude.cpp"
        printf '#include "%s"\n' "$inc" > "$target"
        undo() { rm -f "$target"; }
    else
        target="$tmp/$where"
        rel=$where
        cp "$target" "$tmp/saved"
        printf '#include "%s"\n' "$inc" >> "$target"
        undo() { mv "$tmp/saved" "$target"; }
    fi
    out=$(bash "$here/tools/check-layers.sh" "$tmp" 2>&1)
    rc=$?
    undo
    if [ $rc -eq 0 ] || ! grep -qF "$rel:" <<< "$out" || ! grep -qF "\"$inc\"" <<< "$out"; then
        echo "planted include of $inc in $rel was not reported"
        fail=1
    fi
done
[ $fail -eq 0 ] && echo "layer check self-test: ${#PLANTS[@]} planted includes all reported"
exit $fail
