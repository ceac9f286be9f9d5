// The digital panel's two layouts, its painting and the pattern preview.
#include "functions/digital/CDigital.h"

#include "Param/screen/BoardPicture.h"
#include "Param/menu/CDirectory.h"
#include "Param/screen/RGB.h"
#include "Param/screen/UiRes.h"
#include "core/state/CSysParam.h"
#include "functions/PanelLayout.h"
#include "functions/digital/CDArbStr.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kContentInset = 4;
constexpr const char* kLabelStyle = "font-size:22px;background:rgb(0,0,0,0);color:rgb(255,255,255);";
constexpr const char* kDigitalCellPicture = "/home/images/PopItemNor.png";
constexpr int kDigitalCellsFrom = 120;
constexpr int kFontPoints = 12;
constexpr int kThinWeight = 25;
constexpr int kSendTimePos = 5;
// Must agree with the position of the send mode in the soft-key lists.
constexpr int kDrawSendModePos = 4;

// Soft-key positions each type shows in the title strip.
const QVector<int> kShown[] = {{0, 1, 2, 4, 6, 7}, {0, 1, 2, 4, 6}, {0, 1, 4}, {0, 1, 4}};

// The preview area.
constexpr int kPreviewRows = 96;
constexpr int kPreviewTop = 55;
// Upper limit of a trace's height in pixels; without it a single line would fill most of the
// preview.
constexpr int kMaxTrace = 15;
constexpr int kTraceX0 = 28;
constexpr int kColumns = 632;
const Qt::GlobalColor kTraceColours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

// The data text: long texts keep their end, cut in steps.
constexpr int kCutStep = 30;
constexpr int kLineChars = 30;

// The number of lines chosen in the mask, which sets the row pitch of the preview: 0x00FF gives 8.
int Bits(unsigned short mask) {
    int n = 0;
    for (int b = 0; b < 16; ++b) n += (mask >> b) & 1;
    return n;
}

// Values are white; only the border tells the selected cell. The border pen
// must not carry over into the next cell's value.
void DrawCell(QPainter& p, QRect& cell, CParam* item, bool selected) {
    p.setPen(QColor(RGB::rgb(Qt::white)));
    item->ShowParam(&p, cell, selected ? 1 : 0, nullptr);
    p.setPen(selected ? QColor(RGB::rgb(Qt::white)) : QColor(255, 255, 255, 20));
    p.setBrush(Qt::NoBrush);
    p.drawRect(cell);
    p.setPen(QColor(RGB::rgb(Qt::white)));
}

}  // namespace

void CDigital::InitShow() {
    const bool top = CSysParam::IsTopMenu(this);
    const int bottom = !top && CSysParam::IsOpenCntDgt() ? PanelLayout::kStackedBottom : PanelLayout::kBottom;
    const PanelLayout::Rects r =
        PanelLayout::Apply(*this, UiRes[CH_DIGITAL].img[UI_TAB], top, GetName(), bottom, kContentInset);
    m_title = r.title;
    m_content = r.content;
    if (top) {
        // Makes the panel the label's owner. Qt hides a widget when its parent changes, so show()
        // has to follow.
        m_label->setParent(this);
        m_label->setFont(PanelLayout::Font(kFontPoints, kThinWeight));
        m_label->setStyleSheet(kLabelStyle);
        m_label->setGeometry(m_content);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_label->setWordWrap(true);
        m_label->show();
        // The full layout returns without calling Show or Hide; OpenPanel shows the panel itself.
        return;
    }
    // The small layout paints a short form of the data text instead of using the label.
    m_label->hide();
    if (PanelLayout::ShownSmall(CH_DIGITAL))
        Show();
    else
        Hide();
}

void CDigital::paintEvent(QPaintEvent*) { DisplayParam(); }

void CDigital::DisplayParam() {
    PanelLayout::Paint(CSysParam::IsTopMenu(this), m_actSate, [this] { InitShow(); }, [this] { DisplayActiveParam(); },
                       [this] { DisplayNorParam(); });
}

QVector<CDigital::StripCell> CDigital::StripCells() {
    // Without the picture the cells fall back to 56 by 28 pixels.
    const QSize cellSize = BoardPicture(kDigitalCellPicture).isNull() ? QSize(56, 28) : BoardPicture(kDigitalCellPicture).size();
    const DigitMode mode = Mode();
    QVector<int> shown;
    for (int pos : kShown[mode]) {
        shown << pos;
        // In automatic mode the send time follows the send mode. The size test leaves it out for
        // DArb, whose list then ends at position 4.
        if (pos == kDrawSendModePos && SendMode(mode) == 0 && Size() > kSendTimePos) shown << kSendTimePos;
    }
    QVector<StripCell> cells;
    int x = m_title.left() + kDigitalCellsFrom;
    const int y = m_title.top() + (m_title.height() - cellSize.height()) / 2;
    for (int i = 0; i < shown.size(); ++i) {
        const int pos = shown[i];
        // Skipped before x moves on, so a missing item leaves no gap.
        if (pos >= Size()) continue;
        // The second cell is wider for its longer value: 56 pixels become 89, and the 1.2 factor
        // gives 67.
        double w = cellSize.width();
        if (i == 1)
            w *= 1.6;
        else if (pos == kSendTimePos || (mode == DArb && pos == kDrawSendModePos))
            w *= 1.2;
        cells.push_back({pos, QRect(x, y, int(w), cellSize.height())});
        // QRect::right() is the last column inside the cell, so adding 2 leaves one free pixel
        // between cells.
        x = cells.back().cell.right() + 2;
    }
    return cells;
}

void CDigital::DisplayActiveParam() {
    QPainter p(this);
    p.setFont(PanelLayout::Font(kFontPoints, kThinWeight));
    for (StripCell& c : StripCells()) DrawCell(p, c.cell, (*this)[c.pos], Sel() == c.pos);
    const QRect right = m_title;
    if (DArbWave && DArbWave->loaded) {
        p.setPen(QColor(RGB::rgb(Qt::white)));
        p.drawText(QRect(right.right() - 260, right.top(), 200, right.height()), Qt::AlignRight | Qt::AlignVCenter,
                   DArbWave->fileName);
        // A pattern point takes two bytes, so 1024 bytes show as 512P.
        p.drawText(QRect(right.right() - 50, right.top(), 40, right.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::asprintf("%dP", dataLength / 2));
        m_label->hide();
        // DrawDarb opens its own painter on this widget, and Qt allows only one active painter per
        // device.
        p.end();
        DrawDarb(*this, DArbWave->buffer, DArbWave->capacity, (unsigned short)DArbWave->mask);
        return;
    }
    static const char* const kFormats[] = {"DEC", "HEX", "Char"};
    // Any format other than 0 or 1 is shown as Char, which also keeps the index inside the array.
    p.drawText(QRect(right.right() - 50, right.top(), 40, right.height()), Qt::AlignCenter,
               kFormats[dataFormat == 0 || dataFormat == 1 ? dataFormat : 2]);
    p.end();
    m_label->setText(FitDataText(m_text, QFontMetrics(m_label->font()), m_content.width()));
    m_label->show();
}

void CDigital::DisplayNorParam() {
    auto field = [](CParam* item) {
        return item ? QString::fromUtf8(item->GetName()) + ":" + item->GetParamStr() : QString();
    };
    // Ten characters at most are shown; the dots appear from the eleventh on, unless a loaded
    // pattern puts DDF there.
    QString data = QString::fromUtf8(m_data->GetName()) + ":" + m_text.left(10);
    if (DArbWave && DArbWave->loaded)
        data += "DDF";
    else if (m_text.size() >= 11)
        data += "...";
    PanelLayout::DrawColumns(*this, field(m_type), field(Size() > 1 ? (*this)[1] : nullptr), data);
}

QString CDigital::FitDataText(QString text, const QFontMetrics& metrics, int width) {
    bool cut = false;
    // Cuts in two stages from the front. Steps of 30 characters bring a long text near the limit
    // with few measurements, then single characters bring it within four lines' width. For a width
    // of 400 the limits are 1900 and 1520 pixels.
    while (!text.isEmpty() && metrics.horizontalAdvance(text) > 5 * width - 100) {
        text.remove(0, kCutStep);
        cut = true;
    }
    while (!text.isEmpty() && metrics.horizontalAdvance(text) > 4 * (width - 20)) {
        text.remove(0, 1);
        cut = true;
    }
    // Added after the cutting, so the mark's own width is not part of the measurement.
    if (cut) text.prepend("<<");
    QString out;
    while (!text.isEmpty()) {
        if (text.size() < kLineChars + 1) {
            out += text;
            break;
        }
        // A line takes at least 30 characters without a width check and grows while one more still
        // fits. This minimum also makes sure that each round shortens the text.
        int n = kLineChars;
        while (n < text.size() && metrics.horizontalAdvance(text.left(n + 1)) < width) ++n;
        out += text.left(n) + "\n";
        text.remove(0, n);
    }
    return out;
}

// Pattern preview ------------------------------------------------------------

QVector<PreviewStroke> CDigital::DWaveStrokes(const unsigned short* words, int count, unsigned short mask,
                                               int height, int x0, int base) {
    QVector<PreviewStroke> strokes;
    if (!words || count < 1) return strokes;
    strokes.reserve(kColumns);
    int previous = 0;
    for (int i = 0; i < kColumns; ++i) {
        // Spreads the words over the columns, with the first and last word at the two ends. For
        // 512 words, column 100 shows word 80 and column 631 shows word 511.
        const int j = i * (count - 1) / (kColumns - 1);
        const int x = x0 + i;
        // An edge is drawn where the masked bits differ from the word of the column before. Words
        // 0 and 511 always give a point. Screen y grows downwards, so a high level lies at base -
        // height.
        if (j != 0 && j != 511 && ((words[previous] ^ words[j]) & mask) != 0) {
            strokes.append({QPoint(x, base - height), QPoint(x, base)});
        } else {
            const QPoint at(x, (words[j] & mask) ? base - height : base);
            strokes.append({at, at});
        }
        previous = j;
    }
    return strokes;
}

void CDigital::DrawDWave(QPainter& painter, unsigned short* words, int count, unsigned short mask, int height, int x0,
                         int base) {
    // Draws with the pen the caller has set, which is how each trace gets its colour.
    for (const PreviewStroke& s : DWaveStrokes(words, count, mask, height, x0, base)) {
        if (s.from == s.to)
            painter.drawPoint(s.from);
        else
            painter.drawLine(s.from, s.to);
    }
}

void CDigital::DrawDarb(QWidget& widget, unsigned short* words, int count, unsigned short mask) {
    const int n = Bits(mask);
    if (n == 0) return;  // nothing chosen: no trace, and no row pitch to divide by
    const double pitch = double(kPreviewRows) / n;
    // Leaves an eighth of the pitch free between rows. Eight lines give a pitch of 12 and a height
    // of 10; one line gives a pitch of 96, and its height is held to 15.
    const int height = std::min(kMaxTrace, int(pitch * 7 / 8));
    double y = int(pitch / 2) + kPreviewTop;
    QPainter p(&widget);
    p.setFont(PanelLayout::Font(kFontPoints, kThinWeight));
    int k = 0;
    for (int b = 0; b < 16; ++b) {
        if (!((mask >> b) & 1)) continue;
        // The colour follows the count of traces drawn, not the line number, so neighbouring
        // traces differ even when the mask has gaps.
        p.setPen(QColor(kTraceColours[k++ % 4]));
        const int yi = int(y);
        const QString digit = QString::number(b, 16).toUpper();
        p.drawText(n < 9 ? 15 : 3 + 12 * (b % 2), yi, digit);
        DrawDWave(p, words, count, (unsigned short)(1u << b), height, kTraceX0, yi - 1);
        y += int(pitch);
    }
}
