/*
 * Handles the keys and indicators of the offset and low-level pair. Key handling ends in a range
 * check, and drawing picks the indicator by the selected line, scaled from the linked amplitude.
 */
#include "Param/items/CParamOffset.h"

#include "Param/fields/CIndicator.h"
#include "Param/items/CParamAmp.h"
#include "Param/screen/PreviewFrame.h"

#include <QColor>

CParamOffset::CParamOffset(CH_Num ch, int& levelSelection, CParamAmp* amp)
    : CParamDoubleMultiple(ch, levelSelection, Paired{}), m_amp(amp) {}

CParamOffset::~CParamOffset() = default;

int CParamOffset::enter(int flag) {
    // A nonzero flag flips the shared selector: 1 becomes 0, anything else becomes 1. Zero enters
    // without flipping.
    if (flag) *m_sel = *m_sel == 1 ? 0 : 1;
    return GetMember(-1)->enter(flag);
}

RUN_INFO CParamOffset::Onkey(KBD_KEY key, int count) {
    const RUN_INFO r = IsSoftKey(key) ? RUN_INFO(enter(count)) : CParamDoubleMultiple::Onkey(key, count);
    // Runs after either route; its result is dropped, so the caller sees the key's own code.
    CParamDoubleMultiple::CheckRange();
    return r;
}

void CParamOffset::DrawIndicator(QPaintDevice* device) {
    if (!m_amp) return;
    const double a = m_amp->DoubleValue();
    if (a == 0) return;
    const PreviewFrame f = PreviewFrame::Of(CH());
    if (at() == 0) {
        const int y0 = f.MarkerY(a, GetMember(0)->DoubleValue());
        CIndicator().DrawArrowsVertical(device, QColor(Qt::white), f.centreY, y0, f.arrowX);
        f.DrawCentreLine(device);
        f.DrawZeroRow(device, y0);
    } else {
        // Half the amplitude lifts the low level to the wave's centre: low 1 with amplitude 4
        // gives 3.
        f.DrawZeroMarker(device, f.bottomY, f.MarkerY(a, GetMember(1)->DoubleValue() + a / 2));
    }
}

