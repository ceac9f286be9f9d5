/*
 * Runs the frequency counter: its settings, its periodic measurement and its panel. Execute writes
 * the settings to the hardware and starts the timer once the counter is on. While the panel is
 * visible, TimerDone reads the count registers, computes frequency and duty, and derives the
 * period and both pulse widths from them. The results go into m_values, which the paint methods
 * draw, and a locked copy goes into m_snapshot for other callers. Painting has a full form with
 * settings strip and table, and a short one with three columns.
 */
#include "functions/counter/CCounter.h"

#include "Param/menu/MenuRegistry.h"
#include "Param/screen/BoardPicture.h"
#include "Param/data/CData.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "Param/screen/RGB.h"
#include "Param/screen/UiRes.h"
#include "Param/texts/TextSlots.h"
#include "core/hw/CSetParam.h"
#include "core/record/ChannelState.h"
#include "Param/menu/CHostWindow.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfoCheck.h"
#include "functions/PanelLayout.h"

#include <QPainter>

#include <cstdint>

namespace {

QString Text(int i) { return QString::fromUtf8(*ShortText(i)); }

constexpr int kRefreshMs = 1000;
constexpr double kCountClock = kFpgaClockHz;
// Gates above this carry no usable measurement.
constexpr uint64_t kGateLimit = 0xCFFFFFFFu;
// While the divider is on, one counted cycle stands for eight of the input's.
constexpr uint32_t kPrescale = 8;
constexpr char kGroup = ',';
constexpr int kCouplingPos = 0, kLevelPos = 1, kSensitivityPos = 2, kHfPos = 3;
constexpr int kFrequencyText = 69;  // then period, duty, +width, -width

// Full layout.
constexpr const char* kCellPicture = "/home/images/PopItemNor.png";
constexpr int kCellWidth = 70;
constexpr int kCellsFrom = 200;
constexpr int kLineIndent = 20;
constexpr int kLineHeight = 30;
constexpr int kTableTop = 32;
constexpr int kLabelColumn = 120;
constexpr int kRightFrom = 18;
constexpr int kRightValues = 100;

}  // namespace

CCounter::CCounter(CH_Num ch, const _MenuTEXT* text, int* sel)
    : QDialog(MenuRegistry::MainUI()), CGroupParam(ch, text, sel) {
    setWindowFlags(Qt::FramelessWindowHint);
    // The panel takes no keyboard focus; its keys come in through Onkey.
    setFocusPolicy(Qt::NoFocus);
    m_coupling = Keep(new CParamStr(ch, MenuText(101), HWinfo.CounterCoupling, 2, ShortText(67), ShortText(68)));
    m_level = Keep(new CParamDouble(ch, MenuText(48), HWinfo.CounterLevel, UINT_VOLTAGE, 5,
                                    HWinfoCheck::kCounterLevel.lo, HWinfoCheck::kCounterLevel.hi, 0.001));
    m_sensitivity = Keep(new CParamDouble(ch, MenuText(49), HWinfo.CounterSensitivity, UINT_RATIO, 3,
                                          HWinfoCheck::kCounterSensitivity.lo,
                                          HWinfoCheck::kCounterSensitivity.hi, 1));
    m_hfLimit = Keep(new CParamStr(ch, MenuText(102), HWinfo.CounterHfLimit, 2, ShortText(23), ShortText(22)));
    Add(m_coupling, kCouplingPos);
    Add(m_level, kLevelPos);
    Add(m_sensitivity, kSensitivityPos);
    Add(m_hfLimit, kHfPos);
    InitShow();
    // InitShow may have shown the panel, so hiding it afterwards makes it start hidden in either
    // case.
    Hide();
    connect(&m_timer, &ClockTimer::timeout, this, &CCounter::TimerDone);
    for (QString& t : m_values.text) t = kInvalid;
    // Copied without the lock, as nothing else can hold this object during construction.
    m_snapshot = m_values;
}

CCounter::~CCounter() = default;

void CCounter::Show() { show(); }
void CCounter::Hide() { hide(); }
bool CCounter::isHide() const { return isHidden(); }

int CCounter::SetLineEdit(CMyLineEdit*) { return 0; }

RUN_INFO CCounter::Onkey(KBD_KEY key, int count) {
    const RUN_INFO r = CGroupParam::Onkey(key, count);
    update();
    return r;
}

RUN_INFO CCounter::Execute() {
    if (isHide())
        Hide();
    else
        Show();
    CSetParam::SetCounterAC_HFR(m_coupling->IntValue() != 0, m_hfLimit->IntValue() != 0);
    SetTRGLever(HWinfo.CounterLevel);
    CSetParam::SetCounterTRGPrecision(HWinfo.CounterSensitivity);
    // A running timer is left alone, so repeated calls do not keep putting off the next tick.
    // Stopping is left to TimerDone.
    if (CSysParam::ChState(CH_COUNTER) && !m_timer.IsActive()) m_timer.Start(kRefreshMs);
    return RUN_OK;
}

void CCounter::SetTRGLever(double level) {
    // The correction table is used if its marker is present. It holds one offset per pair of
    // coupling and HF settings: coupling 1 with HF limit 0 picks entry 2. The level is a local
    // copy, so the stored setting stays uncorrected.
    if (HWinfo.CounterOffsetMarker == kCounterOffsetMarker)
        level += double(HWinfo.CounterLevelOffset[m_coupling->IntValue() * 2 + m_hfLimit->IntValue()]);
    CSetParam::SetCounterTRGLever(level);
}

CCounter::Values CCounter::Snapshot() const {
    // The guard lives until the return value has been copied, so a caller on another thread gets a
    // complete set and not one half written by Publish.
    std::lock_guard<std::mutex> guard(m_snapshotLock);
    return m_snapshot;
}

void CCounter::Publish() {
    std::lock_guard<std::mutex> guard(m_snapshotLock);
    m_snapshot = m_values;
}

void CCounter::TimerDone() {
    // Stops further ticks once the counter is off; the current one still runs to its end if the
    // panel is visible.
    if (!CSysParam::ChState(CH_COUNTER)) m_timer.Stop();
    // While hidden, no registers are read and the snapshot keeps its last contents.
    if (isHide()) return;
    Values& v = m_values;
    // Cleared first so that values not derived in this tick read 0 and not the previous result.
    for (double& x : v.value) x = 0;
    // A register of all ones wraps to 0 here, which the cycles == 0 test below turns into an
    // invalid reading.
    uint32_t cycles = uint32_t(CSetParam::GetCnterTimeSingle()) + 1u;
    // Wide enough that a gate register near 2^32 cannot wrap to a small gate.
    const uint64_t gate = uint64_t(uint32_t(CSetParam::GetCnterTimeGate())) + 2u;
    const uint32_t high = uint32_t(CSetParam::GetCnterTimeHigh());
    if (m_prescaled) cycles *= kPrescale;
    // Cycles divided by the gate time, with the gate counted in clock ticks: 1000 cycles in a gate
    // of a tenth of a second give 10000 Hz.
    v.value[FREQUENCY] = double(cycles) * kCountClock / double(gate);
    v.value[DUTY] = double(high) * 100.0 / double(gate);
    // Refreshed after the counts have been scaled, because they are matched with the divider
    // setting of the previous tick. Moving this above the scaling would apply the new factor to
    // the old counts.
    m_prescaled = CSetParam::GetCnterDivider() != 0;
    CSetParam::SetCounterDivider(m_prescaled);
    // The texts alone mark a reading as invalid: value[FREQUENCY] and value[DUTY] still hold the
    // raw results, so a reader should go by the text.
    if (gate > kGateLimit || cycles == 0) {
        for (QString& t : v.text) t = kInvalid;
    } else {
        double freq = 0, duty = 0, period = 0;
        // The conversion also hands a number back through its last argument, and the derived
        // figures start from that one. With 1000 Hz and 25 % handed back, the period is 1 ms, the
        // positive width 0.25 ms and the negative width 0.75 ms.
        v.text[FREQUENCY] = CData::DoubleToStr(v.value[FREQUENCY], 10, 1e-6, UINT_FREQUENCY, kGroup, &freq);
        v.text[DUTY] = CData::DoubleToStr(v.value[DUTY], 6, 0.001, UINT_RATIO, kGroup, &duty);
        // Guards the division: the number handed back could be 0 even though cycles is not.
        if (freq > 0) {
            v.value[PERIOD] = 1 / freq;
            v.text[PERIOD] = CData::DoubleToStr(v.value[PERIOD], 6, 1e-12, UINT_PERIOD, kGroup, &period);
            v.value[PWIDTH] = duty * period / 100;
            v.value[NWIDTH] = period - v.value[PWIDTH];
            v.text[PWIDTH] = CData::DoubleToStr(v.value[PWIDTH], 6, 1e-9, UINT_PERIOD, kGroup, nullptr);
            v.text[NWIDTH] = CData::DoubleToStr(v.value[NWIDTH], 6, 1e-9, UINT_PERIOD, kGroup, nullptr);
        } else {
            v.text[PERIOD] = v.text[PWIDTH] = v.text[NWIDTH] = kInvalid;
        }
    }
    // Comes after the last assignment, so the snapshot holds values and texts of the same tick.
    Publish();
    update();
}

// Layout and painting ------------------------------------------------------------

void CCounter::InitShow() {
    const bool top = CSysParam::IsTopMenu(this);
    const PanelLayout::Rects r =
        PanelLayout::Apply(*this, UiRes[CH_COUNTER].img[UI_TAB], top, GetName(), PanelLayout::kBottom, 0);
    m_title = r.title;
    m_content = r.content;
    // As the top menu the panel is just laid out and its visibility left as it is; otherwise the
    // small-panel setting decides.
    if (top) return;
    if (PanelLayout::ShownSmall(CH_COUNTER))
        Show();
    else
        Hide();
}

void CCounter::paintEvent(QPaintEvent*) { DisplayParam(); }

void CCounter::DisplayParam() {
    PanelLayout::Paint(CSysParam::IsTopMenu(this), m_actSate, [this] { InitShow(); }, [this] { DisplayActiveParam(); },
                       [this] { DisplayNorParam(); });
}

namespace {
// Values are white; only the border tells the selected cell, and its pen
// must not carry over into the next cell's value.
void DrawCellBorder(QPainter& p, const QRect& cell, bool selected) {
    p.setPen(selected ? QColor(RGB::rgb(Qt::white)) : QColor(85, 85, 85));
    p.drawRect(cell);
    p.setPen(QColor(RGB::rgb(Qt::white)));
}
}  // namespace

void CCounter::DisplayOneParam(QPainter& p, QRect& cell, CParam* item, bool selected) {
    p.setPen(QColor(RGB::rgb(Qt::white)));
    item->ShowParam(&p, cell, selected ? 1 : 0, nullptr);
    DrawCellBorder(p, cell, selected);
}

void CCounter::DisplayOneParam(QPainter& p, QRect& cell, QString text, bool selected) {
    p.setPen(QColor(RGB::rgb(Qt::white)));
    p.drawText(cell, Qt::AlignCenter, " " + text + " ");
    DrawCellBorder(p, cell, selected);
}

QVector<QRect> CCounter::StripCells() const {
    const QPixmap& cellPicture = BoardPicture(kCellPicture);
    // The picture supplies no more than the cell height; 28 pixels stand in when it cannot be
    // loaded.
    const int h = cellPicture.isNull() ? 28 : cellPicture.height();
    QVector<QRect> cells;
    QRect cell(m_title.left() + kCellsFrom, m_title.top() + (m_title.height() - h) / 2, kCellWidth, h);
    for (int i = 0; i <= kHfPos; ++i) {
        cells.push_back(cell);
        // One pixel separates neighbours, so the four cells start 0, 71, 142 and 213 pixels from
        // the first.
        cell.translate(kCellWidth + 1, 0);
    }
    return cells;
}

void CCounter::DisplayActiveParam() {
    const Values& v = m_values;
    QPainter p(this);
    p.setBrush(Qt::NoBrush);
    p.setFont(PanelLayout::Font(12, 87));
    p.setPen(QColor(RGB::rgb(Qt::white)));
    QVector<QRect> cells = StripCells();
    CParam* items[] = {m_coupling, m_level, m_sensitivity};
    // These items draw themselves into their cells, while the HF limit below goes through the text
    // overload and is centred.
    for (int i = 0; i < 3; ++i) DisplayOneParam(p, cells[i], items[i], Sel() == i);
    DisplayOneParam(p, cells[kHfPos], m_hfLimit->GetParamStr(), Sel() == kHfPos);

    p.setFont(PanelLayout::Font(18, 87));
    p.setPen(QColor(RGB::rgb(Qt::white)));
    const QRect line(m_content.left() + kLineIndent, m_content.top(), m_content.width() - kLineIndent, kLineHeight);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, Text(kFrequencyText) + "   " + v.text[FREQUENCY]);

    p.setFont(PanelLayout::Font(12, 25));
    // The table starts below the large frequency line and is split into two halves of three rows:
    // frequency, period and duty on the left, the two widths on the right.
    const QRect table = m_content.adjusted(kLineIndent, kTableTop, 0, 0);
    const int w = table.width() / 2, rowH = table.height() / 3;
    const auto cellAt = [&](int dx, int row, int width) {
        return QRect(table.left() + dx, table.top() + row * rowH, width, rowH);
    };
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    for (int row = 0; row < 3; ++row) {
        p.drawText(cellAt(0, row, kLabelColumn), flags, " " + Text(kFrequencyText + row));
        // Depends on FREQUENCY, PERIOD and DUTY being consecutive and in the order of the label
        // texts; row 1 pairs text 70 with the period.
        p.drawText(cellAt(kLabelColumn, row, w - kLabelColumn), flags, v.text[FREQUENCY + row]);
    }
    for (int row = 0; row < 2; ++row) {
        // The width labels follow the first three, so the rows use texts 72 and 73, and PWIDTH
        // must come directly before NWIDTH.
        p.drawText(cellAt(w + kRightFrom, row, kRightValues - kRightFrom), flags, " " + Text(kFrequencyText + 3 + row));
        p.drawText(cellAt(w + kRightValues, row, w - kRightValues), flags, "   " + v.text[PWIDTH + row]);
    }
}

void CCounter::DisplayNorParam() {
    const Values& v = m_values;
    // Uses the formatted texts, so an invalid reading shows its marker here as well; the pulse
    // widths appear in the full form alone.
    PanelLayout::DrawColumns(*this, Text(kFrequencyText) + ": " + v.text[FREQUENCY],
                             Text(kFrequencyText + 1) + ": " + v.text[PERIOD],
                             Text(kFrequencyText + 2) + ": " + v.text[DUTY]);
}

void CCounter::OpenPanel() { Show(); }
void CCounter::ClosePanel() { Hide(); }
