/*
 * Turns a start phase into an arrow over the channel's preview and draws it with the preview's
 * centre line. The geometry is kept apart from the painting, so it can be had without a device.
 */
#include "functions/CPhase.h"

#include "Param/fields/CIndicator.h"
#include "Param/screen/PreviewFrame.h"

#include <QColor>

#include <cmath>

namespace {
constexpr double kTurn = 360.0;
}

CPhase::CPhase(CH_Num ch, const _MenuTEXT* text, double& setting, UintType type, int digits, double min,
               double max, double resolution)
    : CParamDouble(ch, text, setting, type, digits, min, max, resolution, false) {}

CPhase::~CPhase() = default;

QLine CPhase::Arrow(CH_Num ch, double phase) {
    // Infinity or NaN counts as 0, since neither could be turned into a pixel position.
    double p = std::isfinite(phase) ? phase : 0.0;
    if (std::fabs(p) > kTurn) {
        // Whole turns at once (a stored value may lie far out); a whole
        // number of turns stays one full turn.
        p = std::fmod(p, kTurn);
        // 450 leaves 90, while 720 leaves 0 and becomes 360 again, with the sign of the input.
        if (p == 0) p = phase > 0 ? kTurn : -kTurn;
    }
    const PreviewFrame f = PreviewFrame::Of(ch);
    const int w = f.endX - f.startX;
    const int y = PreviewFrame::kTimeArrowY;
    // On a preview 200 wide, -90 covers 50 pixels from the left end and 90 covers 50 from the
    // right.
    if (p <= 0) return QLine(f.startX, y, f.startX + int(w * std::fabs(p) / kTurn), y);
    return QLine(f.endX, y, f.endX - int(w * p / kTurn), y);
}

void CPhase::DrawIndicator(QPaintDevice* device) {
    const QLine a = Arrow(CH(), DoubleValue());
    CIndicator().DrawArrowsHorizontal(device, QColor(Qt::white), a.x1(), a.x2(), a.y1());
    PreviewFrame::Of(CH()).DrawCentreLine(device);
}
