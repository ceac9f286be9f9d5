/*
 * Edits a fundamental and its harmonics, bounds each amplitude by what the output can give at that
 * frequency, and draws the spectrum as bars. One amplitude item and one phase item serve all
 * harmonics: PointAt moves them along the record's arrays, and CheckRange uses this to bound every
 * harmonic in reach before returning to the one being edited. Array position j stands for harmonic
 * j + 2 throughout. Execute sends the summed table with an amplitude scaled to its span.
 */
#include "functions/basic/CHarmonic.h"

#include "Param/items/CParamAmp.h"
#include "Param/items/CParamAmplitude.h"
#include "Param/items/CParamDMTime.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamLabel.h"
#include "Param/items/CParamNum.h"
#include "Param/items/CParamOffset.h"
#include "Param/fields/CIndicator.h"
#include "Param/screen/RGB.h"
#include "Param/texts/TextSlots.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/ChRecord.h"
#include "core/record/WaveMemLayout.h"
#include "functions/CCheckParam.h"
#include "core/synth/HarmonicMask.h"
#include "functions/basic/BasicWaveRows.h"
#include "Param/screen/UiFont.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kTopOrder = kHWinfoHarmonics + 1;  // 16
constexpr int kFirstHarmonic = 2;
// These must match the first three cells in the constructor's layout; CheckRange compares Sel()
// with them.
constexpr int kPosFreq = 0, kPosAmp = 1, kPosOffset = 2;

// Texts.
constexpr int kOrderText = 67, kTypeText = 77, kUserText = 8, kSnText = 78;
constexpr int kKindTexts[3] = {69, 68, 70};  // "Odd", "Even", "All"

// The chart.
constexpr int kChartX[2] = {213, 545};
constexpr int kChartTop = 290;
constexpr int kAxisLength = 123;
constexpr int kPitch = 7;
constexpr int kLabelDrop = 11;
constexpr double kBarShare = 0.85;
constexpr const char* kLabels = "123456789ABCDEF";

}  // namespace

CHarmonic::CHarmonic(CH_Num ch, const _MenuTEXT* text, int* selection)
    : CGroupParam(ch, text, selection), m_items(ch, WAVE_HARMONIC) {
    HWinfoParam& rec = ChRecord(ch);
    order = new CParamNum(ch, MenuText(kOrderText), rec.HarmOrder, UINT_NUMBER, 1, kTopOrder, 10, 1);
    // HarmType is the index of the chosen child, so the order of the Add calls fixes its meaning:
    // 0 to 2 are the kinds in kKindTexts and 3 is the user mask.
    type = new CDirectory(ch, MenuText(kTypeText), MT_DIRMENU, &rec.HarmType);
    for (int i = 0; i < 3; ++i) {
        m_kinds[i] = new CParamLabel(ch, MenuText(kKindTexts[i]), 0);
        type->Add(m_kinds[i], -1);
    }
    // 0x7FFF is 15 bits, one for each harmonic from 2 to 16.
    userMask = new CParamNum(ch, MenuText(kUserText), rec.HarmUserMask, UINT_NUMBER, 0, 0x7FFF, 2, 1);
    type->Add(userMask, -1);
    sn = new CParamNum(ch, MenuText(kSnText), rec.HarmEditOrder, UINT_NUMBER, kFirstHarmonic, kTopOrder, 10, 1);
    // Bound to harmonic 2 for now; CheckRange points both at the order held in HarmEditOrder.
    snAmp = MakeItem(ch, BasicRows::SnAmp, WAVE_HARMONIC, rec.HarmAmp[0]);
    snPhase = MakeItem(ch, BasicRows::SnPhase, WAVE_HARMONIC, rec.HarmPhase[0]);
    // Cells 3 to 5 are used twice: sn, snAmp and snPhase take the same ones as phase, type and
    // order.
    LayOut(*this, std::vector<SoftKeyCell>{{m_items.freqPeriod, 0},
                                           {m_items.ampHigh, 1},
                                           {m_items.offsetLow, 2},
                                           {m_items.phase, 3},
                                           {type, 4},
                                           {order, 5},
                                           {sn, 3},
                                           {snAmp, 4},
                                           {snPhase, 5}});
}

CHarmonic::~CHarmonic() {
    // The kind labels and the mask are children of type, but the group deletes them itself, before
    // type.
    delete snPhase;
    delete snAmp;
    delete sn;
    delete userMask;
    for (CParamLabel* k : m_kinds) delete k;
    delete type;
    delete order;
}

void CHarmonic::PointAt(int j, double vmax) {
    HWinfoParam& rec = ChRecord(CH());
    const double f = SysParam.GetCurWorkModeMaxFreq(CH());
    // The limit is twice the output's maximum at the harmonic's own frequency, and never above
    // vmax. Position 0 with f at 10 MHz looks up 20 MHz; a maximum of 3 there gives 6, or 5 if
    // vmax is 5.
    double a = 2 * CSysParam::Character(CH())->GetMaxAmpAtFreq((j + kFirstHarmonic) * f);
    if (a > vmax) a = vmax;
    // The items must point at position j before the range is set, because CheckRange then corrects
    // the stored amplitude through them. They stay on j afterwards.
    snAmp->SetDataHand(&rec.HarmAmp[j]);
    snPhase->SetDataHand(&rec.HarmPhase[j]);
    snAmp->GetData()->Set(0.0, a, -1.0, -1);
    snAmp->CheckRange();
}

RUN_INFO CHarmonic::CheckRange() {
    const CH_Num ch = CH();
    double f = SysParam.GetCurWorkModeMaxFreq(ch);
    // The frequency is bounded first, since the highest usable order below is worked out from it.
    m_items.freqPeriod->CheckRange();
    // A foreign record may hold any SN: it never indexes past harmonic 16.
    const int j = std::clamp(ChRecord(ch).HarmEditOrder, kFirstHarmonic, kTopOrder) - kFirstHarmonic;
    double lo = 0, vmax = 0;
    m_items.ampHigh->GetMember(-1)->GetData()->Get(lo, vmax);
    // Highest order whose frequency fits under twice MaxHarmonicFre. If that product is 100 MHz, a
    // 20 MHz fundamental gives n = 5 and the loop covers positions 0 to 3, harmonics 2 to 5. The
    // cap is applied before the cast, because a very low frequency could give a quotient too large
    // for an int.
    const double n0 = 2 * Bandwidth.MaxHarmonicFre / CSetParam::GetFre(m_items.freqPeriod);
    const int n = n0 >= kTopOrder ? kTopOrder : std::max(1, int(n0));
    for (int i = 0; i <= n - 2; ++i) PointAt(i, vmax);
    // Must follow the loop, which leaves the items on the last harmonic it bounded. It also bounds
    // the edited harmonic when that lies above n.
    PointAt(j, vmax);
    order->GetData()->Set(1, n, -1, -1);
    order->CheckRange();
    const std::unique_ptr<CParamDouble> F = CBasicWaveItems::FrequencyItem(ch, f);
    const int pos = Sel();
    // With the frequency selected the amplitude leads and the levels follow. On the two level
    // cells the edited value leads, and on the other cells the levels are left alone.
    if (pos == kPosFreq) {
        CCheckParam::CheckAmp(F.get(), m_items.amp, m_items.offset);
        CCheckParam::CheckHighLow(F.get(), m_items.amp, m_items.offset, m_items.high, m_items.low);
    } else if (pos == kPosAmp || pos == kPosOffset) {
        m_items.CheckEditedPair(F.get(), Cur());
    }
    return RUN_OK;
}

RUN_INFO CHarmonic::Execute() {
    const CH_Num ch = CH();
    CSysParam::SetBaseWave(ch, WAVE_HARMONIC);
    CSetParam::SetBaseWaveData(ch, CWaveGreate::GetWaveMem(ch) + WM_BASE, WAVE_POINTS, CSetParam::kBothBanks);
    CSetParam::SetWorkMode(ch, CSysParam::ChState(ch), *CSysParam::WorkMode(ch));
    CSetParam::SetBaseWaveType(ch);
    CSetParam::SetFre(m_items.freqPeriod);
    // The amplitude is that of the whole sum, not the fundamental's: a largest Vpp of 2 and a span
    // of 1.5 send 3.
    CSetParam::SetAmpOffset(ch, SysParam.GetCurWorkModeMaxFreq(ch),
                            GetHarmonicMaxVpp(ch) * CWaveGreate::GetHarmonicSpan(ch), m_items.offset->DoubleValue());
    CSetParam::SetPhase(ch, 0.0);
    return RUN_OK;
}

QVector<QLine> CHarmonic::Bar(int x, int y, int index, int pitch, int height, double value, double max) {
    QVector<QLine> lines;
    // Also true for NaN, so neither that nor a zero maximum reaches the division.
    if (!(max > 0)) return lines;
    // A value equal to max fills 85% of the height: 122 gives 103.7, cut to 103. With a pitch of 7
    // each bar is 5 columns wide, leaving a gap of 2.
    const int h = int(height * kBarShare * value / max);
    const int x0 = index * pitch + x + 2;
    for (int c = 0; c < pitch - 2; ++c) lines.push_back(QLine(x0 + c, y, x0 + c, y - h));
    return lines;
}

// Kept as part of the class's interface; nothing in the program calls it.
void CHarmonic::Histogram(QPainter* p, int x, int y, int index, int pitch, int height, double value, double max) {
    if (p) p->drawLines(Bar(x, y, index, pitch, height, value, max));
}

CHarmonic::Chart CHarmonic::GetChart() {
    const CH_Num ch = CH();
    const HWinfoParam& rec = ChRecord(ch);
    const int xh = kChartX[ch == CH2 ? 1 : 0];
    const int h = CSysParam::IsOpenCntDgt() ? 90 : 122;
    const int yh = kChartTop + h;
    Chart c;
    c.axisRight = QLine(xh, yh, xh + kAxisLength, yh);
    c.axisUp = QLine(xh, yh, xh, kChartTop);
    const unsigned short mask = GetHarmonicOnOffMask(ch);
    const double top = GetHarmonicMaxVpp(ch);
    for (int i = 0, n = HarmonicPositions(ch); i < n; ++i)
        if (mask & (0x4000 >> i)) c.bars += Bar(xh, yh - 1, i + 1, kPitch, h, rec.HarmAmp[i], top);
    // The fundamental does not depend on the mask, and shares the harmonics' scale. Bars start one
    // row above the axis so as not to cover it.
    c.bars += Bar(xh, yh - 1, 0, kPitch, h, rec.AmpVpp, top);
    for (int k = 0; k < 15; ++k) c.labels.push_back(QPoint(xh + 2 + kPitch * k, yh + kLabelDrop));
    return c;
}

int CHarmonic::DrawBaseWave(QWidget* widget) {
    CGroupParam::DrawBaseWave(widget);
    if (!widget || !IsAnalog(CH())) return 0;
    const Chart c = GetChart();
    CIndicator ind;
    ind.DrawArrowRight(*widget, QColor(Qt::white), c.axisRight.x1(), c.axisRight.x2(), c.axisRight.y1());
    ind.DrawArrowUp(*widget, QColor(Qt::white), c.axisUp.y1(), c.axisUp.y2(), c.axisUp.x1());
    // Opened only after the arrow calls, which take the widget itself: Qt allows one active
    // painter on a device at a time.
    QPainter p(widget);
    p.setPen(RGB::rgb(QColor(Qt::green)));
    p.drawLines(c.bars);
    p.setFont(UiFont::Sized(widget->font(), 12, 25));
    p.setPen(RGB::rgb(QColor(Qt::white)));
    for (int k = 0; k < c.labels.size(); ++k) p.drawText(c.labels[k], QString(QChar(kLabels[k])));
    return 0;
}

CParam* CHarmonic::StateItem(GroupItem which) { return m_items.StateItem(which); }
