/*
 * Holds a channel at a constant level set by one offset item, and draws it as a horizontal line in
 * the preview. GetDCLinePos turns the offset into a screen row, which both Line and Marks use, so
 * the line and the arrow pointing at it cannot disagree.
 */
#include "functions/basic/CDC.h"

#include "Param/items/CParamDouble.h"
#include "Param/screen/PreviewFrame.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "functions/CCheckParam.h"
#include "functions/basic/BasicWaveRows.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

CDC::CDC(CH_Num ch, const _MenuTEXT* text, int* selection) : CGroupParam(ch, text, selection) {
    offset = MakeItem(ch, BasicRows::Offset, WAVE_DC);
    Add(offset, 0);
}

CDC::~CDC() { delete offset; }

RUN_INFO CDC::CheckRange() {
    // There is no frequency or amplitude item here, so both are passed as null and the offset is
    // checked alone.
    CCheckParam::CheckOffset(nullptr, nullptr, offset);
    return RUN_OK;
}

RUN_INFO CDC::Execute() {
    const CH_Num ch = CH();
    CSetParam::SetWorkMode(ch, CSysParam::ChState(ch), *CSysParam::WorkMode(ch));
    CSetParam::SetBaseWaveType(ch);
    CSetParam::SetAmpOffset(ch, 0.0, 0.0, offset->DoubleValue());
    return RUN_OK;
}

int CDC::GetDCLinePos() {
    const PreviewFrame f = PreviewFrame::Of(CH());
    // Clamped as a double first: a stored offset may be anything.
    double c = -(f.k * offset->DoubleValue());
    // The negated test is also true for NaN, which goes to the centre row. At 61 px per volt, 0.5
    // V gives -30.5, cut to 30 rows above the centre; 2 V gives -122, held at -71.
    if (!(c >= -f.maxMarker)) c = std::isnan(c) ? 0 : -f.maxMarker;
    c = std::min<double>(c, f.maxMarker);
    return f.centreY + int(std::trunc(c));
}

PreviewSketch CDC::Line() {
    const PreviewFrame f = PreviewFrame::Of(CH());
    PreviewSketch s;
    const int y = GetDCLinePos();
    s.wave.push_back(QLine(f.startX, y, f.endX, y));
    return s;
}

PreviewSketch CDC::Marks() {
    const PreviewFrame f = PreviewFrame::Of(CH());
    PreviewSketch s;
    // The arrow runs from the zero row to the line, so its length and direction show the offset.
    s.verticalArrows.push_back(QLine(f.arrowX, f.centreY, f.arrowX, GetDCLinePos()));
    s.dashed.push_back(QLine(f.startX, f.centreY, f.endX, f.centreY));
    s.grounds.push_back(QPoint(f.groundX, f.centreY));
    return s;
}

int CDC::DrawBaseWave(QWidget* widget) {
    Line().Paint(widget, CH());
    return 0;
}

void CDC::DrawIndicator(QPaintDevice* device) { Marks().Paint(device, CH()); }

CParam* CDC::StateItem(GroupItem which) { return which == GI_OFFSET ? offset : nullptr; }
