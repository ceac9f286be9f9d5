/*
 * Supplies the steps from which the modulation kinds build their Execute, and the soft-key layout
 * they share. A kind calls the steps in its own order; they read the channel's stored state and
 * program it through CSetParam. The groups of one channel share a single Type choice, while the
 * other items belong to the group that made them.
 */
#include "functions/mod/CMod.h"

#include "Param/data/CData.h"
#include "Param/menu/GlobalMethod.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "functions/GroupLayout.h"
#include "functions/ModeCarriers.h"
#include "functions/mod/CModTypeStr.h"
#include "functions/mod/ModOverlays.h"

#include <algorithm>

CModTypeStr* CMod::Mods[2] = {nullptr, nullptr};

namespace {
int Index(CH_Num ch) { return ch == CH2 ? 1 : 0; }
}  // namespace

// The first group built for a channel creates the Type choice and later ones reuse it. It is not
// passed to Own, so destroying one group leaves it valid for the others.
CMod::CMod(CH_Num ch, const _MenuTEXT* text, int kind) : CGroupParam(ch, text, nullptr), m_kind(kind) {
    CModTypeStr*& type = Mods[Index(ch)];
    if (!type) type = new CModTypeStr(ch);
    m_type = type;
    Add(m_type, 0);
}

// Popping from the back fixes the order of destruction, which the vector's own destructor does not
// promise.
CMod::~CMod() {
    while (!m_own.empty()) m_own.pop_back();
}

void CMod::AllowWaveform(const BASE_WAVE_TYPE*& list, int& count, LAN_INDEX& text) {
    if (m_kind == kNoKind)
        CGroupParam::AllowWaveform(list, count, text);
    else
        ModeCarriers::Allow(SLOT_MOD_FIRST + m_kind, list, count, text);
}

CModTypeStr* CMod::GetMods() const { return m_type; }

void CMod::LayOutItems(const std::vector<CParam*>& items) {
    std::vector<SoftKeyCell> cells{{m_type, 0}};
    // The position is the number of cells already placed, so three items get 1, 2 and 3 after the
    // Type choice at 0.
    for (CParam* item : items) cells.push_back({item, int(cells.size())});
    LayOut(*this, cells);
}

void CMod::LayOutKeyed(CParam* source, CParam* rate, CParam* last) {
    std::vector<CParam*> items{source};
    // With an external source the rate is left out and last moves up from position 3 to 2, leaving
    // no gap.
    if (!IsExternalCode(source)) items.push_back(rate);
    if (last) items.push_back(last);
    LayOutItems(items);
}

std::vector<CParam*> CMod::EntriesWith(const std::vector<CParam*>& items) const {
    std::vector<CParam*> all{m_type};
    all.insert(all.end(), items.begin(), items.end());
    return all;
}

RUN_INFO CMod::CarrierStep() { return ModeCarriers::Limit(*this, true); }

void CMod::WorkModeStep() {
    const CH_Num ch = CH();
    CSetParam::SetWorkMode(ch, CSysParam::ChState(ch), *CSysParam::WorkMode(ch));
}

void CMod::TrigConnectorStep() { CSetParam::SetTrigIO(CSysParam::VerdictTrogIO(CH()), TRIG_OUT_OFF); }

void CMod::KeyedSourceSteps(CParam* source) {
    TrigConnectorStep();
    CSetParam::SetTrigAndEdge(CH(), IsExternalCode(source) ? 1 : 0, 2);
    CSetParam::SetModWaveType(CH(), MOD_WAVE_TYPE(source->IntValue()));
}

// The bounds must be set before the check, which would otherwise clamp to the old ones.
void CMod::ClampInto(CParam* item, double min, double max) {
    item->GetData()->Set(min, max, -1, -1);
    item->CheckRange();
}

void CMod::InternalCodeStep() {
    CSetParam::SetTrigAndEdge(CH(), 0, 2);
    CSetParam::SetModWaveType(CH(), MODWAVE_SINE);
}

bool CMod::IsExternalCode(CParam* source) { return source->IntValue() == MODWAVE_EXTERNAL; }

void CMod::CarrierScope(double& lowest, double& highest) const {
    // Both bounds start at 0, so the caller does not read unset values.
    lowest = highest = 0;
    CChCharacter::GetBWFreScope(*CSysParam::BaseWave(CH()), lowest, highest);
}

void CMod::AmpOffsetStep() {
    const CH_Num ch = CH();
    // The base group is checked first, so the amplitude and offset read next are those the check
    // leaves. A channel without a base group skips this.
    if (CGroupParam* base = SysParam[ch][SLOT_BASE]) base->CheckRange();
    CSetParam::SetAmpOffset(ch, SysParam.GetCurWorkModeMaxFreq(ch), SysParam.GetBaseWaveAmp(ch),
                            SysParam.GetBaseWaveOffset(ch));
}

int CMod::DrawKeyingSteps(QWidget* widget) {
    const CH_Num ch = CH();
    ModOverlays::DrawKeyingSteps(
        widget, ModOverlays::KeyingSteps(MOD_Type(m_kind), PreviewX0(ch), PreviewBaseLine(), CSysParam::IsOpenCntDgt()));
    return 0;
}

short* CMod::ModTable(bool arb) const { return CWaveGreate::GetWaveMem(CH()) + (arb ? WM_MOD_ARB : WM_SOURCE); }

void CMod::TableStep(bool arb) { CSetParam::SetModWaveData(CH(), ModTable(arb), SOURCE_POINTS); }

void CMod::NormalizedTableStep(bool arb) {
    // One buffer serves both channels and is overwritten on each call, so this step must not run
    // on two threads at once.
    static short scratch[SOURCE_POINTS];
    std::copy(ModTable(arb), ModTable(arb) + SOURCE_POINTS, scratch);
    GlobalMethod::Normalize<short>(scratch, SOURCE_POINTS, -WAVE_FULL_SCALE, WAVE_FULL_SCALE);
    CSetParam::SetModWaveData(CH(), scratch, SOURCE_POINTS);
}

void CMod::ModFreStep(CParam* freq, bool noise) {
    if (noise)
        CSetParam::SetModFre(CH(), MOD_NOISE_FRE);
    else
        CSetParam::SetModFre(freq);
}
