/*
 * Gives a function group's menu its default behaviour: refusing carriers, routing keys and drawing
 * the wave previews. A derived group names its accepted carriers in AllowWaveform;
 * IsLimit_Waveform tests against that list and WaveformLimit carries out the replacement. Onkey
 * ends with the range check, whichever way the key went. For a preview, points are read from the
 * core's wave memory, turned into strokes and painted on the widget.
 */
#include "Param/menu/CGroupParam.h"

#include "Param/dialogs/CMessageBox.h"
#include "Param/screen/RGB.h"
#include "Param/menu/MenuCore.h"
#include "Param/menu/MenuRegistry.h"
#include "core/record/ChRecord.h"
#include "core/record/WaveMemLayout.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {
// The largest short, so it cannot also serve as a height: such a point draws nothing and breaks
// the trace.
constexpr short kGap = 0x7FFF;
constexpr int kPreviewTop = 300;
}  // namespace

CGroupParam::CGroupParam(CH_Num ch, const _MenuTEXT* text, int* selection)
    : CDirectory(ch, text, MT_GROUP, selection) {}

void CGroupParam::AllowWaveform(const BASE_WAVE_TYPE*& list, int& count, LAN_INDEX& text) {
    list = nullptr;
    count = 0;
    text = LAN_INDEX_FIRST;
}

bool CGroupParam::IsLimit_Waveform(BASE_WAVE_TYPE wave, LAN_INDEX& text, BASE_WAVE_TYPE* replacement) {
    const BASE_WAVE_TYPE* list = nullptr;
    int count = 0;
    AllowWaveform(list, count, text);
    // A null or empty list accepts every carrier and leaves replacement untouched.
    if (!list || count <= 0) return false;
    for (int i = 0; i < count; ++i)
        if (list[i] == wave) return false;
    if (replacement) *replacement = list[0];
    return true;
}

BASE_WAVE_TYPE CGroupParam::WaveformLimit(BASE_WAVE_TYPE& wave, RUN_INFO& info) {
    LAN_INDEX text = LAN_INDEX_FIRST;
    BASE_WAVE_TYPE replacement = wave;
    if (!IsLimit_Waveform(wave, text, &replacement)) {
        info = RUN_OK;
        return wave;
    }
    const CH_Num ch = CH();
    MenuRegistry::SetTopCh(ch);
    // This overwrites the caller's variable, before the wave is rebuilt and the message box is
    // constructed.
    wave = replacement;
    if (IsAnalog(ch)) MenuRegistry::Core()->ResetBaseMenu(ch);
    CreatWave();
    CMessageBox box(TXT_MESSAGE, text, true, RUN_INFO_PROMPT_MS, "", "");
    info = RUN_WAVE_LIMITED;
    return replacement;
}

void CGroupParam::UpdateItem() {}

std::vector<CParam*> CGroupParam::Entries() { return std::vector<CParam*>(Children().begin(), Children().end()); }

int CGroupParam::CreatWave() {
    MenuRegistry::Core()->GreateWave(this);
    return 0;
}

RUN_INFO CGroupParam::Execute() { return RUN_OK; }

RUN_INFO CGroupParam::Onkey(KBD_KEY key, int count) {
    RUN_INFO result;
    if (key == KEY_KNOB_UP || key == KEY_KNOB_DOWN) {
        CParam* cur = Cur();
        // A knob step shifts the position by one when there is no current item, when it is a
        // directory or when it does not handle the key. The item receives count, but the shift
        // ignores it.
        result = !cur || cur->IsDir() ? RUN_NOT_HANDLED : cur->Onkey(key, count);
        if (result == RUN_NOT_HANDLED) result = ShiftPosition(key == KEY_KNOB_UP ? -1 : 1);
    } else {
        result = CDirectory::Onkey(key, 1);
    }
    PopPrompt(CheckRange());
    return result;
}

void CGroupParam::DrawIndicator(QPaintDevice* device) {
    if (CParam* cur = Cur()) cur->DrawIndicator(device);
}

// Previews ---------------------------------------------------------------

int CGroupParam::PreviewX0(CH_Num ch) {
    // The harmonic carrier moves the left edge 20 pixels left: 48 becomes 28, and 380 becomes 360
    // for CH2.
    const bool harmonic = IsAnalog(ch) && BASE_WAVE_TYPE(ChRecord(ch).BaseWave) == WAVE_HARMONIC;
    return (ch == CH2 ? 380 : 48) - (harmonic ? 20 : 0);
}

int CGroupParam::PreviewBaseLine() { return kPreviewTop + (MenuRegistry::IsOpenCntDgt() ? 90 : 122); }

int CGroupParam::PreviewWidth(CH_Num ch) {
    return IsAnalog(ch) && BASE_WAVE_TYPE(ChRecord(ch).BaseWave) == WAVE_HARMONIC ? 160 : PREVIEW_POINTS;
}

// Each stroke runs in its own column from the previous point's height to its own, which joins
// neighbours without slanted lines. With y0 422, full width and points 10 and 30, the first stroke
// is a dot at 412 and the second runs from 412 up to 392.
QVector<PreviewStroke> CGroupParam::PreviewStrokes(const short* points, int x0, int width, int y0) {
    QVector<PreviewStroke> strokes;
    strokes.reserve(PREVIEW_POINTS);
    bool gap = false;
    // If the first point is a gap this value goes unused, since the next real point becomes a dot.
    int prev = y0 - points[0];
    for (int i = 0; i < PREVIEW_POINTS; ++i) {
        if (points[i] == kGap) {
            gap = true;
            continue;
        }
        // At width 160 several points share a column: points 8 and 9 both land on x0 + 5.
        const int x = x0 + (i * width) / PREVIEW_POINTS;
        const int y = y0 - points[i];
        strokes.push_back(gap ? PreviewStroke{{x, y}, {x, y}} : PreviewStroke{{x, prev}, {x, y}});
        gap = false;
        prev = y;
    }
    return strokes;
}

const short* CGroupParam::CarrierPreview(CH_Num ch) {
    MenuCore* core = MenuRegistry::Core();
    return core->GetWaveMem(ch) + (core->IsBaseMenu(ch) ? WM_BASE_PREVIEW : WM_OUT_PREVIEW);
}

const short* CGroupParam::ModPreview(CH_Num ch) {
    return MenuRegistry::Core()->GetWaveMem(ch) + WM_SOURCE_PREVIEW;
}

void CGroupParam::DrawStrokes(QWidget* widget, const QVector<PreviewStroke>& strokes, const QColor& color) {
    // Qt allows painting on a widget only within its paint event, so callers must be inside one.
    QPainter p(widget);
    DrawStrokes(p, strokes, RGB::rgb(color));
}

// A vertical stroke is one pixel column, filled as a rectangle: the same
// pixels as the line the pen would draw, at a fraction of the cost of the
// line rasterizer (a long wave's preview is 256 full-height strokes, redrawn
// on every repaint).
void CGroupParam::DrawStrokes(QPainter& p, const QVector<PreviewStroke>& strokes, const QColor& color) {
    p.setPen(color);
    for (const PreviewStroke& s : strokes) {
        if (s.from == s.to) {
            p.drawPoint(s.from);
        } else if (s.from.x() == s.to.x()) {
            const int top = std::min(s.from.y(), s.to.y());
            // Both ends belong to the stroke, hence the added 1: from 412 to 392 fills 21 rows
            // starting at 392.
            p.fillRect(s.from.x(), top, 1, std::abs(s.to.y() - s.from.y()) + 1, color);
        } else {
            p.drawLine(s.from, s.to);
        }
    }
}

QColor CGroupParam::ChannelColor(CH_Num ch) { return ch == CH1 ? QColor(Qt::yellow) : QColor(Qt::cyan); }

int CGroupParam::DrawWave(QWidget* widget) {
    DrawBaseWave(widget);
    DrawModWave(widget);
    return 0;
}

int CGroupParam::DrawBaseWave(QWidget* widget) {
    const CH_Num ch = CH();
    if (!IsAnalog(ch) || !widget) return 0;
    DrawStrokes(widget, PreviewStrokes(CarrierPreview(ch), PreviewX0(ch), PreviewWidth(ch), PreviewBaseLine()),
                ChannelColor(ch));
    return 0;
}

int CGroupParam::DrawModWave(QWidget* widget) {
    const CH_Num ch = CH();
    if (!IsAnalog(ch) || !widget || MenuRegistry::Core()->IsBaseMenu(ch)) return 0;
    // The modulating wave spans PREVIEW_POINTS even where the carrier is narrowed.
    DrawStrokes(widget, PreviewStrokes(ModPreview(ch), PreviewX0(ch), PREVIEW_POINTS, PreviewBaseLine()),
                QColor(Qt::green));
    return 0;
}

CParam* CGroupParam::StateItem(GroupItem) { return nullptr; }
