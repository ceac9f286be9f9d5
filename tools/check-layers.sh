#!/usr/bin/env bash
# The folders include one way: platform <- Param <- core <- functions <-
# remote <- shell. Each row of the table below names what a folder's sources
# may include: whole folders, sub-folders (ending in /), or single headers of
# a folder above. Any other
# include of one of our folders fails, with the file and line.
# An include is resolved as the compiler resolves it: "..." first beside the
# including file, then on the include path; <...> on the include path only;
# "./" and "../" steps and absolute paths included.
# Tests (<folder>/tests/) link the whole library and are not checked; fuzz
# targets may also use testsupport/, and remote's (remote/fuzz/) drive the
# links over the whole core as its tests do.
#
#   check-layers.sh         checks this tree, then that the check itself
#                           fails on planted includes (check-layers-test.sh)
#   check-layers.sh ROOT    checks the tree at ROOT only
set -uo pipefail

# The record headers core/ shares with the menu framework: plain layouts and
# the CRC, which include nothing but each other.
RECORDS="core/record/CH_Num.h core/record/ChannelState.h core/record/ChRecord.h core/record/HWinfo.h core/record/HardwareBandwidth.h core/record/CRC.h core/record/UintType.h core/record/WaveMemLayout.h"
# The seam headers the simulated board and the device side implement: the
# FPGA port, the command runner, the root, the clock and the register map,
# which include nothing but each other. The seams' sources pick between the
# two sides, which use only these of the seams.
SEAM_HEADERS="platform/seams/FpgaPort.h platform/seams/FpgaRecord.h platform/seams/FpgaReg.h platform/seams/CommandRunner.h platform/seams/Root.h platform/seams/Clock.h"
# Single headers that are nodes of their own: the synthesis' sine table, which
# the calibration writers upload.
LEAVES="core/synth/SineTable.h"
# The update-signature check, a library of its own beside platform.
SIGNATURE="core/record/UpdateSignature.h"
# What remote/ may use of core/: the record headers, the board's store paths
# (a header of constants) and the update signature.
REMOTE_FROM_CORE="$RECORDS core/record/StorePaths.h $SIGNATURE"
# One door: the remote links act on the instrument only through the face's
# functions (functions/RemoteFace.h), one hop to the GUI thread each
# (CommHost::OnGui). So of functions/ remote/ may include only the face and
# the records the face hands out (the parameter codes, the streamed wave's
# reader), nothing of the groups or panels.
FACE="functions/RemoteFace.h functions/RemoteParamCodes.h functions/RemoteWaveStream.h"
# What remote/ may use of Param/: the key codes.
REMOTE_FROM_PARAM="Param/menu/KBD_KEY.h"
# The seams are all core/, Param/ and functions/ may use of platform/: the
# simulated board and the device side are reached through them.
SEAMS="platform/seams/"
# core/ by role, each using only those before it: record (the settings record,
# its checks and store), cal (channel models and calibration), hw (the FPGA
# writers), synth (wave memory, synthesis, wave files), state (the state model
# and the change road). The writers and the synthesis read the record itself,
# and ask which menu a channel shows through the menu framework's MenuCore.
# What core/ may use of Param/: the framework, the items and their texts and
# pictures; the dialogs and value fields only through Param/menu/MenuDialogs.h.
PARAM_FOR_CORE="Param/menu/ Param/items/ Param/data/ Param/texts/ Param/screen/"

declare -A MAY=(
    [records]="$RECORDS"
    [platform]="platform"
    [seam-headers]="$SEAM_HEADERS"
    [platform/device]="platform/device/ $SEAM_HEADERS"
    [platform/sim]="platform/sim/ platform/device/ $SEAM_HEADERS"
    [platform/seams]="platform"
    [Param]="Param $SEAMS $RECORDS"
    [core]="core $PARAM_FOR_CORE $SEAMS"
    [core/fuzz]="core $PARAM_FOR_CORE platform"
    [core/record]="core/record/ $SEAMS"
    [core/cal]="core/cal/ core/record/ $SEAMS"
    [core/hw]="core/hw/ core/cal/ core/record/ core/synth/SineTable.h Param/menu/ Param/items/ Param/data/ $SEAMS"
    [core/synth/SineTable.h]="$RECORDS"
    [core/synth]="core/synth/ core/hw/ core/cal/ core/record/ Param/menu/ Param/items/ $SEAMS"
    [core/state]="core $PARAM_FOR_CORE $SEAMS"
    [functions]="functions core Param $SEAMS"
    [remote]="remote $FACE $REMOTE_FROM_CORE $REMOTE_FROM_PARAM platform vxi11"
    [remote/fuzz]="remote functions core Param platform vxi11 testsupport"
    [shell]="shell remote functions core Param platform vxi11"
    [signature]="platform $SIGNATURE"
    [mediaflash]="mediaflash platform $SIGNATURE"
)
FOLDERS="platform Param core functions remote shell mediaflash"
# Folders of ours an include can name; anything else is a system header.
OURS="platform Param core functions remote shell mediaflash testsupport vxi11 tools hostlink"
# The include path of the build below the checkout (CMakeLists.txt's
# target_include_directories): the source root. Generated headers lie in the
# build folder and are named by their folder (vxi11/).
INCLUDE_DIRS="."

if [ $# -eq 0 ]; then
    here=$(cd "$(dirname "$0")/.." && pwd)
    bash "$0" "$here" || exit 1
    exec bash "$(dirname "$0")/check-layers-test.sh"
fi
root=$1
cd "$root" || exit 2
bad=0

dirs=""
for d in $FOLDERS; do [ -d "$d" ] && dirs="$dirs $d"; done
present=""
for d in $OURS; do [ -d "$d" ] && present="$present $d"; done
rows=""
for r in "${!MAY[@]}"; do rows="$rows$r=${MAY[$r]};"; done
top_dir=$(pwd -P)
# Files that are a row and a node of their own rather than of their folder's:
# "file=node" pairs.
named=""
for f in $RECORDS; do named="$named $f=records"; done
for f in $SEAM_HEADERS; do named="$named $f=seam-headers"; done
for f in $LEAVES; do named="$named $f=$f"; done
for f in $SIGNATURE ${SIGNATURE%.h}.cpp; do named="$named $f=signature"; done

# One pass over every include line: the tree's files first (what an include
# can resolve to), then "file:line:text" lines; verdicts and edges out.
# shellcheck disable=SC2086
report=$(grep -rnE --include='*.cpp' --include='*.cc' --include='*.h' --include='*.hpp' \
             --include='*.c' --include='*.inc' \
             '^[[:space:]]*#[[:space:]]*include(_next)?[[:space:]]*["<]' $dirs 2>/dev/null |
         grep -vE '^[^:]*/tests/' |
         awk -v rows="$rows" -v named="$named" -v ours="$OURS" \
             -v incdirs="$INCLUDE_DIRS" -v top_dir="$top_dir" '
BEGIN {
    n = split(rows, r, ";")
    for (i = 1; i <= n; ++i) if (r[i] != "") { split(r[i], kv, "="); may[kv[1]] = kv[2] }
    n = split(named, a, " "); for (i = 1; i <= n; ++i) { split(a[i], kv, "="); nodeof[kv[1]] = kv[2] }
    n = split(ours, a, " "); for (i = 1; i <= n; ++i) our[a[i]] = 1
    nincdirs = split(incdirs, incdir, " ")
}
# A path below the checkout with "." and ".." steps taken, relative to its
# root; "" when it lies outside.
function norm(p,    n, part, stack, k, i, out) {
    if (p !~ /^\//) p = top_dir "/" p
    n = split(p, part, "/"); k = 0
    for (i = 1; i <= n; ++i) {
        if (part[i] == "" || part[i] == ".") continue
        if (part[i] == "..") { if (k > 0) --k; continue }
        stack[++k] = part[i]
    }
    out = ""
    for (i = 1; i <= k; ++i) out = out "/" stack[i]
    if (index(out "/", top_dir "/") != 1) return ""
    return substr(out, length(top_dir) + 2)
}
# The file an include names, as the compiler finds it; one that is nowhere
# (a generated header) is taken as named from the root.
function resolve(file, inc, quoted,    dir, cand, i) {
    if (inc ~ /^\//) return norm(inc)
    if (quoted) {
        dir = file; sub(/\/[^\/]*$/, "", dir)
        cand = norm(dir "/" inc)
        if (cand in present) return cand
    }
    for (i = 1; i <= nincdirs; ++i) {
        cand = norm(incdir[i] "/" inc)
        if (cand in present) return cand
    }
    return norm(inc)
}
function allowed(row, inc,    n, e, i, top) {
    n = split(may[row], e, " ")
    top = inc; sub(/\/.*/, "", top)
    for (i = 1; i <= n; ++i) {
        if (inc == e[i]) return 1
        if (e[i] ~ /\/$/ && index(inc, e[i]) == 1) return 1
        if (index(e[i], "/") == 0 && top == e[i]) return 1
    }
    return 0
}
# The row a path falls under: its sub-folder where the table has one, else
# its top folder.
function folder(p,    top, sub2) {
    top = p; sub(/\/.*/, "", top)
    sub2 = p
    if (sub(/^[^\/]+\/[^\/]+\//, "", sub2)) {
        sub2 = substr(p, 1, length(p) - length(sub2) - 1)
        if (sub2 in may) return sub2
    }
    return top
}
FNR == NR { present[$0] = 1; next }
{
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2)
    line = rest; sub(/:.*/, "", line)
    text = substr(rest, length(line) + 2)
    sub(/^[[:space:]]*#[[:space:]]*include(_next)?[[:space:]]*/, "", text)
    quoted = substr(text, 1, 1) == "\""
    close_at = index(substr(text, 2), quoted ? "\"" : ">")
    if (close_at == 0) next
    written = substr(text, 1, close_at + 1)
    inc = resolve(file, substr(text, 2, close_at - 1), quoted)
    top = inc; sub(/\/.*/, "", top)
    if (inc == "" || !(top in our)) next
    row = folder(file)
    if (file in nodeof) row = nodeof[file]
    node = folder(inc)
    if (inc in nodeof) node = nodeof[inc]
    if (node != row && top != "testsupport" && top != "vxi11") print "edge " row " " node
    if (file ~ /\/fuzz\// && top == "testsupport") next
    fuzzrow = file; sub(/\/fuzz\/.*/, "/fuzz", fuzzrow)
    if (file ~ /^[^\/]+\/fuzz\// && (fuzzrow in may)) row = fuzzrow
    if (allowed(row, inc)) next
    shown = written
    if (written != "\"" inc "\"") shown = shown " (" inc ")"
    print "bad " file ":" line ": includes " shown "; " row " may include only: " may[row]
}' <(find $present -type f 2>/dev/null) -)
grep '^bad ' <<< "$report" | sed -E 's/^bad //'
grep -q '^bad ' <<< "$report" && bad=1

# The folder graph as found, each edge "includer included"; tsort finds a circle.
edges=$(grep '^edge ' <<< "$report" | cut -d' ' -f2- | sort -u)
echo "folder include graph (includer -> included):"
echo "$edges" | awk '{a[$1] = a[$1] " " $2} END {for (k in a) print "  " k " ->" a[k]}' | sort
if ! echo "$edges" | tsort > /dev/null 2>&1; then
    echo "the folder include graph has a circle"
    bad=1
else
    echo "no circle between folders"
fi
[ $bad -eq 0 ] && echo "layers: OK"
exit $bad
