/*
 * Gives the burst groups their type item and the drawing and restart steps they share. The derived
 * groups place the type item in their own layouts but leave its deletion to this class. Their
 * previews read levels through TraceY and reach the widget through DrawBurst.
 */
#include "functions/sweep/CBurst.h"

#include "core/hw/CSetParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/ChRecord.h"
#include "core/record/WaveMemLayout.h"
#include "functions/sweep/CBurstType.h"

#include <QPainter>

namespace {
constexpr int kBurstTypeText = 97;        // "Type"
constexpr int kPeriodsShown = 8;
}  // namespace

CBurst::CBurst(CH_Num ch, const _MenuTEXT* text, int* selection) : CGroupParam(ch, text, selection) {
    type = new CBurstType(ch, CLan::MStr(MSTR_INDEX(kBurstTypeText)), ChRecord(ch).BurstType, 3,
                          CLan::TStr(TXT_N_CYCLES), CLan::TStr(TXT_GATED), CLan::TStr(TXT_INFINITE));
}

CBurst::~CBurst() { delete type; }

// Works in either direction and includes the end point even when both ends are equal. From 5 to 10
// it gives 5, 7, 9 and 10.
QVector<QPoint> CBurst::DotVLine(int endY, int x, int startY) {
    QVector<QPoint> points;
    const int step = endY >= startY ? 1 : -1;
    for (int y = startY; y != endY; y += step)
        if ((endY - y) % 2 != 0) points.push_back(QPoint(x, y));
    points.push_back(QPoint(x, endY));
    return points;
}

// Kept as part of the class's interface; nothing in the program calls it.
void CBurst::DrawDotVLine(QPainter& painter, int endY, int x, int startY) {
    painter.drawPoints(DotVLine(endY, x, startY));
}

// The remainder wraps the index: pixel 0 reads sample 8, pixel 31 reads sample 0.
int CBurst::TraceY(CH_Num ch, int i) {
    const short* base = CWaveGreate::GetWaveMem(ch) + WM_BASE_PREVIEW;
    return PreviewBaseLine() - base[((i + 1) * kPeriodsShown) % PREVIEW_POINTS];
}

void CBurst::Restart(int source) {
    if (source == SOURCE_MANUAL) return;
    CSetParam::SetBurstStart(CH(), false);
    CSetParam::SetBurstStart(CH(), true);
}

void CBurst::DrawBurst(QWidget* widget, const QVector<PreviewStroke>& strokes) {
    if (widget) DrawStrokes(widget, strokes, ChannelColor(CH()));
}
