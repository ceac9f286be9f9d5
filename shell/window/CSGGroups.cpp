/*
 * Builds the signal groups of a channel and the shared panels, and stores their pointers in
 * SysParam. The table kGroups drives the work: each row pairs a maker function with the slot it
 * fills and the index of its menu text, and InstantiationParam walks the rows for the channel it
 * is given. The main window's constructor does this for CH1 and CH2 and then makes the panels; key
 * handling and wave computation later reach the groups through these slots.
 */
#include "shell/window/CSG.h"

#include "Param/menu/CGroupParam.h"
#include "Param/dialogs/CHelp.h"
#include "Param/texts/CLan.h"
#include "Param/texts/TextSlots.h"
#include "core/state/CSysParam.h"
#include "functions/basic/CArb.h"
#include "functions/basic/CDC.h"
#include "functions/basic/CHarmonic.h"
#include "functions/basic/CNoise.h"
#include "functions/basic/CPulse.h"
#include "functions/basic/CRamp.h"
#include "functions/basic/CSine.h"
#include "functions/counter/CCounter.h"
#include "functions/digital/CDigital.h"
#include "functions/mod/CModAM.h"
#include "functions/mod/CModASK.h"
#include "functions/mod/CModBPSK.h"
#include "functions/mod/CModFM.h"
#include "functions/mod/CModFSK.h"
#include "functions/mod/CModOSK.h"
#include "functions/mod/CModPM.h"
#include "functions/mod/CModPSK.h"
#include "functions/mod/CModPWM.h"
#include "functions/mod/CModQAM.h"
#include "functions/mod/CModQPSK.h"
#include "functions/mod/CModSUM.h"
#include "functions/sweep/CBurstGated.h"
#include "functions/sweep/CBurstInfinite.h"
#include "functions/sweep/CBurstNCyc.h"
#include "functions/sweep/CSweep.h"
#include "functions/user/CUser.h"
#include "shell/menus/CStorage.h"
#include "shell/menus/CUtility.h"

namespace {

using MakeGroup = CGroupParam* (*)(CH_Num ch, const _MenuTEXT* text);

// Gives constructors of different classes one plain function signature, so that their addresses
// fit the make column of the table.
template <class Group>
CGroupParam* Make(CH_Num ch, const _MenuTEXT* text) {
    return new Group(ch, text, nullptr);
}

// Square and pulse share the class CPulse; the template flag fixes the choice at compile time,
// because a table entry has no room for an extra argument.
template <bool square>
CGroupParam* MakePulse(CH_Num ch, const _MenuTEXT* text) {
    return new CPulse(ch, text, nullptr, square);
}

// The modulation groups take no selection.
template <class Group>
CGroupParam* MakeMod(CH_Num ch, const _MenuTEXT* text) {
    return CMod::Make<Group>(ch, text);
}

struct GroupRow {
    MakeGroup make;
    GroupSlot slot;
    int text;  // CLan::MStr index
};

constexpr int kModText = 20;  // "Mod"
constexpr int kBurstText = 22;  // "Burst"

// A channel's groups in the order they are made.
constexpr GroupRow kGroups[] = {
    {Make<CSine>, SLOT_SINE, 12},
    {MakePulse<true>, SLOT_SQUARE, 13},
    {Make<CRamp>, SLOT_RAMP, 14},
    {MakePulse<false>, SLOT_PULSE, 15},
    {Make<CNoise>, SLOT_NOISE, 16},
    {Make<CDC>, SLOT_DC, 19},
    {Make<CHarmonic>, SLOT_HARMONIC, 18},
    {Make<CArb>, SLOT_ARB, 17},
    {Make<CSweep>, SLOT_SWEEP, 21},
    {Make<CBurstNCyc>, SLOT_BURST_NCYC, kBurstText},
    {Make<CBurstGated>, SLOT_BURST_GATED, kBurstText},
    {Make<CBurstInfinite>, SLOT_BURST_INFINITE, kBurstText},
    {MakeMod<CModAM>, GroupSlot(SLOT_MOD_FIRST + 0), kModText},
    {MakeMod<CModFM>, GroupSlot(SLOT_MOD_FIRST + 1), kModText},
    {MakeMod<CModPM>, GroupSlot(SLOT_MOD_FIRST + 2), kModText},
    {MakeMod<CModASK>, GroupSlot(SLOT_MOD_FIRST + 3), kModText},
    {MakeMod<CModFSK>, GroupSlot(SLOT_MOD_FIRST + 4), kModText},
    {MakeMod<CModPSK>, GroupSlot(SLOT_MOD_FIRST + 5), kModText},
    {MakeMod<CModBPSK>, GroupSlot(SLOT_MOD_FIRST + 6), kModText},
    {MakeMod<CModQPSK>, GroupSlot(SLOT_MOD_FIRST + 7), kModText},
    {MakeMod<CModOSK>, GroupSlot(SLOT_MOD_FIRST + 8), kModText},
    {MakeMod<CModQAM>, GroupSlot(SLOT_MOD_FIRST + 9), kModText},
    {MakeMod<CModPWM>, GroupSlot(SLOT_MOD_FIRST + 10), kModText},
    {MakeMod<CModSUM>, GroupSlot(SLOT_MOD_FIRST + 11), kModText},
};
// Compares counts only: the 24 rows must equal the slots from SLOT_SINE up, so a new slot without
// a row stops the build. A slot listed twice in place of another would still pass.
static_assert(sizeof(kGroups) / sizeof(kGroups[0]) == GROUP_SLOTS - SLOT_SINE, "one group per slot from 3 on");

}  // namespace

// Fills the channel's slots from the table, then points the base, mode and top slots at groups
// already made. Those three own nothing: they share a pointer with a table slot, which is how
// LoadARB can tell that the base wave is the Arb group by comparing pointers.
void CSG::InstantiationParam(CH_Num ch) {
    CSysParam::CHParam& groups = SysParam[ch];
    for (const GroupRow& row : kGroups) groups[row.slot] = row.make(ch, MenuText(row.text));
    // These copies must follow the loop, and the top slot must follow the base slot it is copied
    // from. A new channel thus starts with sine as its base and on top.
    groups[SLOT_BASE] = groups[SLOT_SINE];
    groups[SLOT_MODE] = groups[SLOT_MOD_FIRST];  // AM
    groups[SLOT_TOP] = groups[SLOT_BASE];
}

// Storage, utility and help are given this window and are freed by Qt as its children, so the
// destructor only clears their pointers.
void CSG::InstantiationPanels() {
    SysParam.pCounter = new CCounter(CH_COUNTER, MenuText(3), nullptr);
    SysParam.pDigital = new CDigital(CH_DIGITAL, MenuText(4), nullptr);
    SysParam.pStorage = new CStorage(this, CH_SYSTEM, MenuText(5));
    SysParam.pUtility = new CUtility(this, CH_SYSTEM, MenuText(6), nullptr);
    SysParam.pHelp = new CHelp(this, CH_SYSTEM, MenuText(7));
    SysParam.pUser = new CUser(CH_SYSTEM, MenuText(8), nullptr);
}
