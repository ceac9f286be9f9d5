#pragma once
#include "Param/menu/CDirectory.h"
#include "Param/texts/CLan.h"
#include "core/record/ChannelState.h"

#include <QPoint>
#include <QVector>

#include <vector>

class QPaintDevice;
class QPainter;
class QWidget;

// Items of a function group that the state model reads. Every group's items
// are bound to the same HWinfo fields, so the state model asks one group for
// each (the pulse group for the base values, AM for the modulating wave).
enum GroupItem {
    GI_FREQ,         // base frequency (Hz)
    GI_AMP,          // base amplitude (Vpp)
    GI_OFFSET,       // base offset (V)
    GI_DUTY,         // duty (%)
    GI_MOD_WAVE,     // modulating wave choice
    GI_MOD_FREQ,     // modulating frequency (Hz)
    GI_FM_DEV,       // FM deviation (Hz)
    GI_FSK_HOP,      // FSK hop frequency (Hz)
    GI_SWEEP_TIME,   // sweep time (s)
    GI_SWEEP_START,  // sweep start frequency (Hz)
    GI_SWEEP_STOP,   // sweep stop frequency (Hz)
};

// One stroke of a wave preview: a vertical line, or a single point where
// from == to after a gap.
struct PreviewStroke {
    QPoint from;
    QPoint to;
    bool operator==(const PreviewStroke& o) const { return from == o.from && to == o.to; }
};

// Base of every function group: the menu of one waveform function or mode of
// one channel, kept by the state model in the channel's group table.
class CGroupParam : public CDirectory {
public:
    CGroupParam(CH_Num ch, const _MenuTEXT* text, int* selection);

    // The carriers a mode accepts (the first replaces a refused one) and its
    // refusal text; the default accepts every carrier.
    virtual void AllowWaveform(const BASE_WAVE_TYPE*& list, int& count, LAN_INDEX& text);
    virtual bool IsLimit_Waveform(BASE_WAVE_TYPE wave, LAN_INDEX& text, BASE_WAVE_TYPE* replacement);
    // The carrier rule: a refused carrier is replaced by the first accepted
    // one, shown in a message box, and info gets the refusal code.
    virtual BASE_WAVE_TYPE WaveformLimit(BASE_WAVE_TYPE& wave, RUN_INFO& info);
    virtual void UpdateItem();
    virtual int CreatWave();
    // Wave previews of the channel; DrawWave draws the carrier, then the
    // modulating wave.
    virtual int DrawWave(QWidget* widget);
    virtual int DrawBaseWave(QWidget* widget);
    virtual int DrawModWave(QWidget* widget);
    // The group's item for a value the state model reads; null when it has none.
    virtual CParam* StateItem(GroupItem which);
    // Every item of the group, whatever its soft keys show in its present
    // state: the items a remote code or command reaches. The default is the
    // soft keys, for a group whose keys never change.
    virtual std::vector<CParam*> Entries();
    // A panel group (counter, digital output) opening over the channel
    // screens, closing, and laying itself out again after the top menu
    // changed; nothing for a channel's group.
    virtual void OpenPanel() {}
    virtual void ClosePanel() {}
    virtual void InitShow() {}

    RUN_INFO Execute() override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    void DrawIndicator(QPaintDevice* device) override;

    // Preview geometry of the channel: left edge, base line, carrier width.
    static int PreviewX0(CH_Num ch);
    static int PreviewBaseLine();
    static int PreviewWidth(CH_Num ch);
    // The strokes of 256 preview points (0x7FFF a gap) drawn from x0 over
    // width pixels above the base line y0.
    static QVector<PreviewStroke> PreviewStrokes(const short* points, int x0, int width, int y0);
    // Draws the strokes in the colour as the painter stands.
    static void DrawStrokes(QPainter& p, const QVector<PreviewStroke>& strokes, const QColor& color);
    // The points the carrier preview shows now: the continuous-mode preview
    // while the base group is on top, else the mode's carrier preview.
    static const short* CarrierPreview(CH_Num ch);
    static const short* ModPreview(CH_Num ch);

protected:
    void DrawStrokes(QWidget* widget, const QVector<PreviewStroke>& strokes, const QColor& color);
    // Yellow for CH1, cyan for CH2.
    static QColor ChannelColor(CH_Num ch);
};
