// Draws the panel pictures: one dark, flat instrument style, a colour for each
// page (CH1 yellow, CH2 cyan, counter green, digital and system violet) and a
// neutral blue accent for dialogs, lists and marks.
#include "tools/imagegen/Painters.h"

#include "Param/screen/ChoiceBox.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <functional>
#include <map>

namespace {

// Turns a row of the picture table into pixels. DrawPicture looks up the row's kind in Painters(),
// hands that painter a transparent canvas of the row's size, and swaps red and blue only after the
// drawing is done, so the painters work in natural colours. They share this palette and a few
// helpers for rounded shapes, frames and keys, and pick their variants from the row's flags. The
// mask comes from the alpha of the finished picture. WritePicture stores what DrawPicture
// returned, and PanelView undoes the colour swap for viewing.
const QColor kScreen(0x0E, 0x11, 0x16);
const QColor kColumn(0x11, 0x15, 0x1B);
const QColor kBody(0x14, 0x19, 0x20);
const QColor kWindow(0x12, 0x16, 0x1C);
const QColor kBand(0x1C, 0x22, 0x2B);
const QColor kBar(0x16, 0x1B, 0x22);
const QColor kInset(0x0A, 0x0D, 0x11);
const QColor kLine(0x2A, 0x32, 0x3D);
const QColor kEdge(0x46, 0x51, 0x5F);
const QColor kKeyTop(0x2A, 0x33, 0x3F);
const QColor kKeyBottom(0x21, 0x28, 0x32);
const QColor kText(0xE6, 0xEA, 0xEF);
const QColor kMuted(0x7A, 0x85, 0x94);
const QColor kAccent(0x4C, 0x8D, 0xF6);
const QColor kGood(0x5F, 0xD0, 0x68);
const QColor kBad(0xE5, 0x48, 0x4D);
const QColor kAmber(0xE0, 0xA8, 0x3E);

const char* const kFontFamily = "DejaVu Sans";

// t is the share of a, and b gets the rest. Mix(kAccent, kBody, 0.45) has red 76 * 0.45 + 20 *
// 0.55, about 45. The result is opaque whatever alpha a and b had, and t has to stay within 0 to 1
// to give valid channels.
QColor Mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(a.redF() * t + b.redF() * (1 - t), a.greenF() * t + b.greenF() * (1 - t),
                            a.blueF() * t + b.blueF() * (1 - t));
}

// c is a copy, so the shared palette constants keep their own alpha.
QColor WithAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// The page a picture belongs to; invalid for neutral pictures.
QColor PageColour(const PictureRow& s) {
    // The first matching flag wins, so a row carrying both "ch1" and "ch2" would come out yellow.
    if (s.has("ch1")) return QColor(0xF4, 0xD0, 0x3F);
    if (s.has("ch2")) return QColor(0x36, 0xC9, 0xE8);
    if (s.has("counter")) return QColor(0x7B, 0xD8, 0x4A);
    if (s.has("digital")) return QColor(0xC5, 0x8A, 0xF9);
    // Callers tell a neutral picture by isValid() on this colour: SoftKey and Field then take
    // their grey form.
    return QColor();
}

// The size is in pixels, not points, so the lettering does not change with the resolution of the
// machine that draws it.
QFont Font(int pixels, bool bold = false) {
    QFont f(kFontFamily);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Radii run clockwise from the top left. Each side stops one radius short of its corner and arcTo
// turns from there: Qt counts degrees anticlockwise from three o'clock, so a sweep of -90 goes
// clockwise. With right = 100 and tr = 6 the top line ends at x 94, just where the arc in the box
// 88 to 100 starts. A radius of 0 skips its arc and leaves a square corner. Radii are not clamped:
// two on one side must not add up to more than its length.
QPainterPath Rounded(const QRectF& r, double tl, double tr, double br, double bl) {
    QPainterPath p;
    p.moveTo(r.left() + tl, r.top());
    p.lineTo(r.right() - tr, r.top());
    if (tr > 0) p.arcTo(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr, 90, -90);
    p.lineTo(r.right(), r.bottom() - br);
    if (br > 0) p.arcTo(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
    p.lineTo(r.left() + bl, r.bottom());
    if (bl > 0) p.arcTo(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
    p.lineTo(r.left(), r.top() + tl);
    if (tl > 0) p.arcTo(r.left(), r.top(), 2 * tl, 2 * tl, 180, -90);
    p.closeSubpath();
    return p;
}

QPainterPath Rounded(const QRectF& r, double radius) { return Rounded(r, radius, radius, radius, radius); }

// A framed shape with a title band of the given height.
void Framed(QPainter& p, const QPainterPath& shape, const QColor& body, int band, const QColor& bandLine,
            const QColor& edge, double edgeWidth) {
    // The order is body, band, border: the border comes last so that it covers the ends of the
    // band and of its line.
    p.fillPath(shape, body);
    if (band > 0) {
        // The clip keeps the band inside the rounded corners. Without the restore it would still
        // hold for the border and shave off the outer half of its pen.
        p.save();
        p.setClipPath(shape);
        // The band is measured from the top of the canvas, not of the shape, so callers must place
        // the shape at the top of the picture.
        p.fillRect(QRectF(0, 0, shape.boundingRect().right() + 1, band), kBand);
        p.setPen(QPen(bandLine, 1.5));
        // A 1.5 px pen centred 0.75 above the band's foot ends exactly on it: for a band of 52 the
        // line covers 50.5 to 52.
        p.drawLine(QPointF(0, band - 0.75), QPointF(shape.boundingRect().right() + 1, band - 0.75));
        p.restore();
    }
    p.setPen(QPen(edge, edgeWidth));
    // Without this, drawPath would also fill the shape with whatever brush was set before and hide
    // the body and band.
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

// The inset should be half the pen width, so that the whole border stays inside the image. A 1 px
// pen at 0.5 covers exactly the outermost pixel row; the 2 px frames pass 1 and the 1.5 px ones
// 0.75.
QRectF Inner(const QImage& img, double inset = 0.5) {
    return QRectF(inset, inset, img.width() - 2 * inset, img.height() - 2 * inset);
}

// An invalid page gives the idle grey key with a thin edge; a valid one gives a key tinted with 30
// % of the page's colour and a 2 px border in it.
void SoftKey(QPainter& p, const QRectF& r, const QColor& page) {
    const QPainterPath shape = Rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 6);
    if (!page.isValid()) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0x1E, 0x25, 0x2F));
        g.setColorAt(1, QColor(0x18, 0x1D, 0x25));
        p.fillPath(shape, g);
        p.setPen(QPen(kLine, 1));
    } else {
        p.fillPath(shape, Mix(page, kBody, 0.30));
        p.setPen(QPen(page, 2));
    }
    p.setBrush(Qt::NoBrush);
    // The outline sits 1 px in, so the 2 px page border covers 0 to 2 and is not cut at the edge
    // of the key.
    p.drawPath(Rounded(r.adjusted(1, 1, -1, -1), 5.5));
}

// lit outranks dim for the face and the border, but the label's colour follows dim alone. An empty
// label leaves the face blank for a glyph drawn on top afterwards.
void Key(QPainter& p, const QRectF& r, const QString& label, bool dim, bool lit) {
    const QPainterPath shape = Rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 4);
    if (lit) {
        p.fillPath(shape, Mix(kAccent, kBody, 0.45));
    } else {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, dim ? kBand : kKeyTop);
        g.setColorAt(1, dim ? kBar : kKeyBottom);
        p.fillPath(shape, g);
    }
    p.setPen(QPen(lit ? kAccent : (dim ? kLine : QColor(0x3A, 0x44, 0x52)), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    if (!label.isEmpty()) {
        p.setFont(Font(18));
        p.setPen(dim ? kMuted : kText);
        p.drawText(r, Qt::AlignCenter, label);
    }
}

// ---- the kinds --------------------------------------------------------------

void Screen(QPainter& p, QImage& img, const PictureRow&) {
    // The background is filled edge to edge, so this picture has no transparent pixels.
    p.fillRect(img.rect(), kScreen);
    p.fillRect(QRect(0, 0, 679, 28), kBar);
    p.setPen(QPen(kLine, 1));
    p.drawLine(QPointF(0, 28.5), QPointF(678, 28.5));
    // The soft-key column takes 679 to 799 of the 800 px width; the separator line stands on pixel
    // 678, just outside it.
    p.fillRect(QRect(679, 0, 121, 480), kColumn);
    p.drawLine(QPointF(678.5, 0), QPointF(678.5, 480));
    // The pen is still the one of the separator lines, so both caption boxes get the same thin
    // edge.
    p.setBrush(kBand);
    p.drawPath(Rounded(QRectF(680.5, 1.5, 117, 26), 4));
    p.setBrush(kBar);
    p.drawPath(Rounded(QRectF(680.5, 31.5, 117, 19), 4));
    // Keys are 69 high at a pitch of 71. The last one starts at 54 + 71 * 5 = 409 and ends at 478,
    // inside the 480 rows.
    for (int k = 0; k < 6; ++k) SoftKey(p, QRectF(680, 54 + 71 * k, 118, 69), QColor());
}

void Splash(QPainter& p, QImage& img, const PictureRow&) {
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, kScreen);
    g.setColorAt(1, QColor(0x16, 0x1C, 0x26));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(WithAlpha(kLine, 160), 1));
    // The half pixel puts the 1 px grid lines on pixel centres, so antialiasing does not smear
    // them over two columns.
    for (int x = 100; x < 800; x += 100) p.drawLine(QPointF(x + 0.5, 90), QPointF(x + 0.5, 330));
    for (int y = 90; y <= 330; y += 60) p.drawLine(QPointF(50, y + 0.5), QPointF(750, y + 0.5));
    QPainterPath sine, square;
    for (int x = 50; x <= 750; ++x) {
        // One period is 350 px, so the 700 px hold two. y grows downward, hence the minus: the
        // curve starts at 210 and first rises to 120 near x = 137.
        const double y = 210 - 90 * std::sin((x - 50) * 2 * M_PI / 350.0);
        x == 50 ? sine.moveTo(x, y) : sine.lineTo(x, y);
    }
    square.moveTo(50, 260);
    // Four periods of 175 px start at 50, 225, 400 and 575. Each begins with the rising edge from
    // 260 to 160 at its own x and ends low at the start of the next, so the path joins up without
    // a gap.
    for (int x = 50; x < 750; x += 175) {
        square.lineTo(x, 160);
        square.lineTo(x + 87.5, 160);
        square.lineTo(x + 87.5, 260);
        square.lineTo(x + 175, 260);
    }
    p.setPen(QPen(QColor(0x36, 0xC9, 0xE8), 3));
    // The square wave is drawn first so that the sine crosses over it.
    p.drawPath(square);
    p.setPen(QPen(QColor(0xF4, 0xD0, 0x3F), 3));
    p.drawPath(sine);
    p.setPen(kText);
    p.setFont(Font(30, true));
    p.drawText(QRect(0, 360, 800, 44), Qt::AlignCenter, "Function / Arbitrary Waveform Generator");
    p.setPen(kMuted);
    p.setFont(Font(18));
    p.drawText(QRect(0, 410, 800, 30), Qt::AlignCenter, "Starting ...");
}

// A channel's tab. Its middle rows are drawn twice when the tab is stretched
// by 32 px, so the body carries nothing but its side edges. Its first column
// stays empty: the storage and utility screens stand one pixel right of the
// tab's place and cover the rest of it.
void ChannelPanel(QPainter& p, QImage& img, const PictureRow& s) {
    const QColor page = PageColour(s);
    const bool active = s.has("active");
    const int band = 52;
    const double inset = active ? 1 : 0.5;
    // The adjustment moves only the left edge. With the 2 px active border it lands at 2 and the
    // pen covers 1 to 3; with the 1 px border it lands at 1.5 and covers 1 to 2. Column 0 stays
    // transparent either way.
    const QPainterPath shape = Rounded(Inner(img, inset).adjusted(1, 0, 0, 0), 8);
    Framed(p, shape, kBody, band, active ? page : kLine, active ? page : kLine, active ? 2 : 1);
    const QRectF badge(8.5, 9.5, 62, 33);
    const QPainterPath b = Rounded(badge, 5);
    // A row without "ch1" is labelled CH2, so panel rows need one of the two channel flags.
    const QString name = s.has("ch1") ? "CH1" : "CH2";
    p.setFont(Font(19, true));
    if (active) {
        p.fillPath(b, page);
        p.setPen(kScreen);
    } else {
        p.setPen(QPen(Mix(page, kBand, 0.55), 1.5));
        // Framed left the brush empty, so the inactive badge is only an outline on the band, while
        // the active one is filled and lettered in the dark screen colour.
        p.drawPath(b);
        p.setPen(Mix(page, kBand, 0.70));
    }
    p.drawText(badge, Qt::AlignCenter, name);
}

void Button(QPainter& p, QImage& img, const PictureRow& s) { SoftKey(p, QRectF(img.rect()), PageColour(s)); }

void Fill(QPainter& p, QImage& img, const PictureRow& s) {
    const QColor page = PageColour(s);
    p.fillPath(Rounded(Inner(img), 4), QColor(0x1D, 0x24, 0x2D));
    p.setPen(QPen(Mix(page, kInset, 0.45), 1));
    p.setBrush(kInset);
    // The dark inset takes its rectangle from ChoiceBox::kInFill, so a change of that constant
    // also changes this picture, which then has to be drawn again.
    p.drawPath(Rounded(QRectF(ChoiceBox::kInFill).adjusted(0.5, 0.5, -0.5, -0.5), 3));
}

// A light row above a dark one gives an engraved look. Each fades in over the first 15 % of the
// width and out over the last 15 %; rows below the second stay transparent.
void Divider(QPainter& p, QImage& img, const PictureRow&) {
    for (int row = 0; row < 2; ++row) {
        const QColor c = row == 0 ? kEdge : kInset;
        QLinearGradient g(0, 0, img.width(), 0);
        // The ends use the same colour with zero alpha, so only the opacity changes along the fade
        // and not the hue.
        g.setColorAt(0, WithAlpha(c, 0));
        g.setColorAt(0.15, c);
        g.setColorAt(0.85, c);
        g.setColorAt(1, WithAlpha(c, 0));
        p.fillRect(QRect(0, row, img.width(), 1), g);
    }
}

void PopFlag(QPainter& p, QImage& img, const PictureRow& s) {
    const double w = img.width(), h = img.height();
    // The flag "left" puts the tip at x = 1, and without it the tip is at the right edge. h is a
    // double, so h / 2 centres the tip for odd heights too.
    QPolygonF tri = s.has("left") ? QPolygonF({QPointF(w - 1, 0.5), QPointF(w - 1, h - 0.5), QPointF(1, h / 2)})
                                  : QPolygonF({QPointF(1, 0.5), QPointF(1, h - 0.5), QPointF(w - 1, h / 2)});
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC8, 0xCE, 0xD6));
    p.drawPolygon(tri);
}

void Dialog(QPainter& p, QImage& img, const PictureRow& s) {
    const QPainterPath shape = Rounded(Inner(img, 0.75), 10);
    // The band height may come from the row and is 36 when the row gives none.
    Framed(p, shape, kWindow, s.number("band", 36), kAccent, kEdge, 1.5);
    if (s.has("entry")) {
        p.setPen(QPen(kLine, 1));
        p.setBrush(kInset);
        // The entry box keeps 20 px free on both sides and covers rows 50 to 79. The typed value
        // is painted over it later, so its place must match the code that writes the value.
        p.drawPath(Rounded(QRectF(20.5, 50.5, img.width() - 41, 29), 5));
    }
}

// One-row list: head 0-25, entry row 26-43 (repeated per entry), bottom edge.
// The corner that meets the soft key is square and marked.
void PopList(QPainter& p, QImage& img, const PictureRow& s) {
    const bool down = s.has("down");
    const QRectF r = Inner(img);
    // The zero radius goes to the top right corner for "down" and to the bottom right one
    // otherwise.
    const QPainterPath shape = down ? Rounded(r, 6, 0, 6, 6) : Rounded(r, 6, 6, 0, 6);
    p.fillPath(shape, kWindow);
    p.save();
    p.setClipPath(shape);
    p.fillRect(QRectF(0, 0, img.width(), 26), kBand);
    p.setPen(QPen(kLine, 1));
    p.drawLine(QPointF(0, 25.5), QPointF(img.width(), 25.5));
    p.restore();
    p.setPen(QPen(kEdge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    // The mark keeps out of rows 26 to 43: it lies either in the head or from row 44 down. Inside
    // the entry row it would be repeated with each further entry.
    const QRectF mark = down ? QRectF(img.width() - 3, 0, 3, 9) : QRectF(img.width() - 3, 44, 3, img.height() - 44);
    p.fillRect(mark, kAccent);
}

void PopSel(QPainter& p, QImage& img, const PictureRow&) {
    // The bar is translucent, alpha 220 at the top and 200 at the bottom, so the list under it
    // still shows through.
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, WithAlpha(kAccent.lighter(115), 220));
    g.setColorAt(1, WithAlpha(kAccent, 200));
    p.fillPath(Rounded(Inner(img), 3), g);
}

void Blackboard(QPainter& p, QImage& img, const PictureRow&) {
    p.setPen(QPen(QColor(0x1F, 0x26, 0x2F), 1));
    p.setBrush(kInset);
    p.drawPath(Rounded(Inner(img), 6));
}

void Field(QPainter& p, QImage& img, const PictureRow& s) {
    const QColor page = PageColour(s);
    // A field without a page colour is the plain one and is finished here; the rest draws the
    // highlighted form.
    if (!page.isValid()) {
        p.setPen(QPen(QColor(0x26, 0x2E, 0x38), 1));
        p.setBrush(QColor(0x1A, 0x20, 0x28));
        p.drawPath(Rounded(Inner(img), 4));
        return;
    }
    p.setPen(QPen(page, 1.5));
    p.setBrush(Mix(page, kBody, 0.22));
    p.drawPath(Rounded(Inner(img, 0.75), 4));
    // The 3 px bar on the left is rounded on its outer side only, and drawn last so that it covers
    // the frame there.
    p.fillPath(Rounded(QRectF(0.75, 0.75, 3, img.height() - 1.5), 2, 0, 0, 2), page);
}

// Counter and digital-output panels: full (title band 39) or a one-line strip.
void CountPanel(QPainter& p, QImage& img, const PictureRow& s) {
    const QColor page = PageColour(s);
    // The full panel has a 2 px frame in the page's colour. The strip has a neutral edge and shows
    // its page only by the 4 px bar on the left.
    if (s.has("full")) {
        Framed(p, Rounded(Inner(img, 1), 8), kBody, 39, page, page, 2);
        return;
    }
    const QPainterPath shape = Rounded(Inner(img), 6);
    p.fillPath(shape, QColor(0x17, 0x1C, 0x23));
    p.fillPath(Rounded(QRectF(0.5, 0.5, 4, img.height() - 1), 3, 0, 0, 3), page);
    p.setPen(QPen(kLine, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

void PopItem(QPainter& p, QImage& img, const PictureRow&) { p.fillPath(Rounded(Inner(img), 4), QColor(0x1E, 0x25, 0x2F)); }

// The seven points are offsets from the centre of the key, so the arrow follows the key wherever
// it is placed. It is filled while capitals are on.
void CapsGlyph(QPainter& p, const QRectF& r, bool filled) {
    const QPointF c = r.center();
    QPolygonF arrow({c + QPointF(0, -10), c + QPointF(9, 0), c + QPointF(4, 0), c + QPointF(4, 9),
                     c + QPointF(-4, 9), c + QPointF(-4, 0), c + QPointF(-9, 0)});
    p.setPen(QPen(kText, 1.5));
    p.setBrush(filled ? QBrush(kText) : QBrush(Qt::NoBrush));
    p.drawPolygon(arrow);
}

void DeleteGlyph(QPainter& p, const QRectF& r) {
    const QPointF c = r.center();
    QPolygonF shape({c + QPointF(-11, 0), c + QPointF(-5, -7), c + QPointF(10, -7), c + QPointF(10, 7),
                     c + QPointF(-5, 7)});
    p.setPen(QPen(kText, 1.5));
    // Left unfilled so that the face of the key already drawn stays visible behind the cross.
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(shape);
    p.drawLine(c + QPointF(-1, -3), c + QPointF(5, 3));
    p.drawLine(c + QPointF(-1, 3), c + QPointF(5, -3));
}

void EnterGlyph(QPainter& p, const QRectF& r) {
    const QPointF c = r.center();
    p.setPen(QPen(kText, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath line;
    line.moveTo(c + QPointF(8, -9));
    line.lineTo(c + QPointF(8, 3));
    line.lineTo(c + QPointF(-8, 3));
    p.drawPath(line);
    p.drawPolyline(QPolygonF({c + QPointF(-3, -2), c + QPointF(-8, 3), c + QPointF(-3, 8)}));
}

// One row of keys: its top edge, the left edge of its first key, and one character per key in each
// string. Both strings must list the keys in the same order, since a key's position comes from its
// index.
struct KeyRow {
    int y, x0;
    const char* lower;
    const char* upper;
};

void Keyboard(QPainter& p, QImage& img, const PictureRow& s) {
    const int w = img.width();
    p.fillRect(img.rect(), kWindow);
    p.fillRect(QRect(0, 0, w, 60), kBand);
    p.setPen(QPen(kAccent, 1.5));
    p.drawLine(QPointF(0, 59.25), QPointF(w, 59.25));
    p.setPen(QPen(kEdge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(Inner(img));
    p.setPen(QPen(kLine, 1));
    p.setBrush(kInset);
    // The box is 259 wide plus the 1 px pen, 260 in all, and centred. Text shown in it must start
    // from the same (w - 260) / 2.
    p.drawPath(Rounded(QRectF((w - 260) / 2 + 0.5, 29.5, 259, 25), 4));

    // "num" counts as a hex layout too: both have two rows and ignore "upper".
    const bool hexLayout = s.has("hex") || s.has("num");
    // Special keys of the text layout are written as '^' (caps), '<' (delete), '~' (enter).
    static const KeyRow kTextRows[] = {{71, 9, "1234567890", "1234567890"},
                                   {118, 9, "qwertyuiop", "QWERTYUIOP"},
                                   {165, 26, "asdfghjkl", "ASDFGHJKL"},
                                   {212, 9, "^zxcvbnm<~", "^ZXCVBNM<~"}};
    static const KeyRow kHex[] = {{66, 14, "12345678", "12345678"}, {113, 14, "90ABCDEF", "90ABCDEF"}};
    static const KeyRow kNum[] = {{66, 14, "12345678", "12345678"}, {113, 14, "90", "90"}};
    // "num" is tested first because hexLayout is also true for it.
    const KeyRow* rows = s.has("num") ? kNum : hexLayout ? kHex : kTextRows;
    // This must match the length of the chosen table: the loop has no other end and would read
    // past the two-row tables.
    const int count = hexLayout ? 2 : 4;
    const bool upper = s.has("upper");
    for (int r = 0; r < count; ++r) {
        const char* keys = upper || hexLayout ? rows[r].upper : rows[r].lower;
        for (int i = 0; keys[i]; ++i) {
            // Keys are 32 wide at a pitch of 34: the tenth key of a row starting at 9 covers 315
            // to 347. The row that starts at 26 is shifted by half a pitch.
            const QRectF k(rows[r].x0 + 34 * i, rows[r].y, 32, 45);
            switch (keys[i]) {
            case '^':
                // The caps key is lit in the upper-case picture, together with its filled arrow.
                Key(p, k, QString(), false, upper);
                CapsGlyph(p, k, upper);
                break;
            case '<':
                Key(p, k, QString(), false, false);
                DeleteGlyph(p, k);
                break;
            case '~':
                Key(p, k, QString(), false, false);
                EnterGlyph(p, k);
                break;
            default:
                // In the "num" layout the keys come out dim, with a flat face and muted digits.
                Key(p, k, QString(QChar(keys[i])), s.has("num"), false);
            }
        }
    }
}

// The drive list draws the empty radio over the filled one: the empty one is
// opaque inside, in the window's colour, so that it hides the dot.
void Radio(QPainter& p, QImage& img, const PictureRow& s) {
    const bool on = s.has("on");
    const double d = img.width();
    if (!on) {
        p.setPen(Qt::NoPen);
        p.setBrush(kWindow);
        // The disc spans the full diameter, more than the ring, so that no rim of a dot or ring
        // below it shows. The filled form has no such disc and stays transparent between ring and
        // dot.
        p.drawEllipse(QRectF(0, 0, d, d));
    }
    p.setPen(QPen(on ? kAccent : kMuted, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1.25, 1.25, d - 2.5, d - 2.5));
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        // The dot has 40 % of the diameter and is centred: for d = 20 it covers 6 to 14.
        p.drawEllipse(QRectF(d * 0.3, d * 0.3, d * 0.4, d * 0.4));
    }
}

void RadioPage(QPainter& p, QImage& img, const PictureRow&) {
    p.setPen(QPen(kLine, 1));
    p.setBrush(kBand);
    // The radius is half the height of the inset shape, which turns both ends into half circles: a
    // height of 24 leaves 23 inside and gives 11.5.
    p.drawPath(Rounded(Inner(img), img.height() / 2.0 - 0.5));
}

void Window(QPainter& p, QImage& img, const PictureRow& s) {
    const QColor page = PageColour(s);
    // Three forms: "lan" is a small page with its own frame, "storage" a window with one line
    // under its heading, and a row with neither flag gets three columns and an information block.
    if (s.has("lan")) {
        Framed(p, Rounded(Inner(img, 0.75), 8), kBar, 28, page, page, 1.5);
        return;
    }
    Framed(p, Rounded(Inner(img), 8), kWindow, 41, page, kLine, 1);
    p.setPen(QPen(kLine, 1));
    if (s.has("storage")) {
        p.drawLine(QPointF(10, 79.5), QPointF(img.width() - 10, 79.5));
        return;
    }
    // Integer division drops the remainder, so the last column takes the odd pixels: a width of
    // 665 puts the lines at 221 and 442.
    const int third = img.width() / 3;
    for (int c = 1; c < 3; ++c) p.drawLine(QPointF(c * third + 0.5, 74), QPointF(c * third + 0.5, 250));
    p.setBrush(kInset);
    // The information block, under the LAN page (at x 226, 437 wide) and as wide.
    p.drawPath(Rounded(QRectF(226.5, 256.5, 436, 156), 6));
}

// The first matching flag decides, and the final branch takes whatever is left, so a new icon
// needs its own branch before it. Shapes have fixed pixel coordinates up to about 22 and do not
// scale: a smaller picture would cut them off.
void Icon(QPainter& p, QImage& img, const PictureRow& s) {
    const QPen line(kText, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setBrush(Qt::NoBrush);
    if (s.has("disk")) {
        p.setPen(line);
        p.drawPath(Rounded(QRectF(3.5, 6.5, 17, 12), 2.5));
        p.drawLine(QPointF(6.5, 14.5), QPointF(13.5, 14.5));
        p.setPen(Qt::NoPen);
        p.setBrush(kGood);
        p.drawEllipse(QRectF(15.5, 12.5, 3, 3));
    } else if (s.has("udisk")) {
        p.setPen(line);
        p.drawPath(Rounded(QRectF(7.5, 9.5, 9, 12), 2));
        p.drawRect(QRectF(9.5, 3.5, 5, 6));
        p.setPen(Qt::NoPen);
        p.setBrush(kText);
        p.drawRect(QRectF(10.5, 5, 1, 2));
        p.drawRect(QRectF(12.5, 5, 1, 2));
    } else if (s.has("folder")) {
        QPainterPath f;
        f.moveTo(2.5, 6.5);
        f.lineTo(9, 6.5);
        f.lineTo(11, 8.5);
        f.lineTo(21.5, 8.5);
        f.lineTo(21.5, 19.5);
        f.lineTo(2.5, 19.5);
        f.closeSubpath();
        p.setPen(QPen(kAmber.darker(130), 1));
        p.setBrush(kAmber);
        p.drawPath(f);
        p.fillRect(QRectF(3, 11, 18, 1), kAmber.lighter(120));
    } else if (s.has("file")) {
        QPainterPath f;
        f.moveTo(5.5, 2.5);
        f.lineTo(14.5, 2.5);
        f.lineTo(19.5, 7.5);
        f.lineTo(19.5, 21.5);
        f.lineTo(5.5, 21.5);
        f.closeSubpath();
        p.setPen(QPen(QColor(0xC8, 0xCE, 0xD6), 1.2));
        p.setBrush(QColor(0x2A, 0x33, 0x3F));
        p.drawPath(f);
        p.drawPolyline(QPolygonF({QPointF(14.5, 2.5), QPointF(14.5, 7.5), QPointF(19.5, 7.5)}));
        for (double y : {11.5, 14.5, 17.5}) p.drawLine(QPointF(8, y), QPointF(17, y));
    } else if (s.has("pcom") || s.has("pcoff")) {
        // The connected and disconnected icons have the same shape and differ only in colour.
        const QColor c = s.has("pcom") ? kGood : kMuted;
        p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(Rounded(QRectF(2.5, 4.5, 19, 12), 1.5));
        p.drawLine(QPointF(12, 16.5), QPointF(12, 19.5));
        p.drawLine(QPointF(7.5, 20), QPointF(16.5, 20));
        p.drawPolyline(QPolygonF({QPointF(6, 11), QPointF(9, 8), QPointF(12, 11), QPointF(15, 8), QPointF(18, 11)}));
    } else if (s.has("netok")) {
        p.setPen(QPen(kGood, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 7), QPointF(12, 12));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawLine(QPointF(5, 12), QPointF(5, 16));
        p.drawLine(QPointF(19, 12), QPointF(19, 16));
        p.setPen(Qt::NoPen);
        p.setBrush(kGood);
        p.drawRect(QRectF(9, 2, 6, 5));
        p.drawRect(QRectF(2, 16, 6, 5));
        p.drawRect(QRectF(16, 16, 6, 5));
    } else if (s.has("usb")) {
        p.setPen(line);
        p.drawLine(QPointF(12, 4), QPointF(12, 19));
        p.drawPolyline(QPolygonF({QPointF(12, 15), QPointF(6.5, 11.5), QPointF(6.5, 9)}));
        p.drawPolyline(QPolygonF({QPointF(12, 13), QPointF(17.5, 9.5), QPointF(17.5, 7.5)}));
        p.setPen(Qt::NoPen);
        p.setBrush(kText);
        p.drawPolygon(QPolygonF({QPointF(12, 1.5), QPointF(14.5, 5), QPointF(9.5, 5)}));
        p.drawEllipse(QRectF(10, 18, 4, 4));
        p.drawEllipse(QRectF(5, 6.5, 3, 3));
        p.drawRect(QRectF(16, 5, 3, 3));
    } else if (s.has("lock")) {
        p.setPen(QPen(kAmber, 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, unlike arcTo in Rounded, which takes whole
        // degrees. 180 * 16 is the upper half circle; its ends at y = 9 are carried down by the
        // two lines to the body.
        p.drawArc(QRectF(7, 3, 10, 12), 0, 180 * 16);
        p.drawLine(QPointF(7, 9), QPointF(7, 11));
        p.drawLine(QPointF(17, 9), QPointF(17, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(kAmber);
        p.drawPath(Rounded(QRectF(4.5, 10.5, 15, 11), 2));
        // The keyhole is painted in the dark screen colour, not cut out, so the lock stays opaque
        // there.
        p.setBrush(kScreen);
        p.drawEllipse(QRectF(10.5, 13.5, 3, 3));
        p.drawRect(QRectF(11.25, 15, 1.5, 3.5));
    } else {  // extclk, extclkerror
        const bool bad = s.has("extclkerror");
        const QColor c = bad ? kBad : kGood;
        p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(QRectF(2.5, 3.5, 17, 17));
        p.drawLine(QPointF(11, 12), QPointF(11, 7));
        p.drawLine(QPointF(11, 12), QPointF(15, 12));
        p.setPen(c);
        p.setFont(Font(10, true));
        // The lettering gets what is left to the right of the clock face, so the picture has to be
        // clearly wider than 21 px.
        p.drawText(QRectF(21, 0, img.width() - 21, img.height()), Qt::AlignCenter, "EXT");
        if (bad) {
            p.setPen(QPen(kBad, 2, Qt::SolidLine, Qt::RoundCap));
            // The stroke is drawn after the clock face so that it crosses over it.
            p.drawLine(QPointF(3, 21), QPointF(19, 3));
        }
    }
}

void CheckBox(QPainter& p, QImage& img, const PictureRow& s) {
    // "act" changes the frame and "sel" adds the tick, independently of each other, which gives
    // four pictures.
    const bool act = s.has("act");
    const QRectF box(1.5, 1.5, img.width() - 3, img.height() - 3);
    p.setPen(QPen(act ? kAccent : kMuted, act ? 2 : 1.4));
    p.setBrush(act ? WithAlpha(kAccent, 64) : QBrush(Qt::NoBrush));
    p.drawPath(Rounded(box, 3));
    if (s.has("sel")) {
        p.setPen(QPen(kText, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(5, 9.5), QPointF(8, 12.5), QPointF(13.5, 5.5)}));
    }
}

using Painter = std::function<void(QPainter&, QImage&, const PictureRow&)>;

// The map is built on the first call and reused. Its keys must equal the kind names in the table:
// a painter that is not entered here is never called, and DrawPicture refuses its kind.
const std::map<QString, Painter>& Painters() {
    static const std::map<QString, Painter> kinds = {
        {"screen", Screen},     {"splash", Splash},       {"panel", ChannelPanel}, {"button", Button},
        {"fill", Fill},         {"divider", Divider},     {"popflag", PopFlag},    {"dialog", Dialog},
        {"poplist", PopList},   {"popsel", PopSel},       {"blackboard", Blackboard}, {"field", Field},
        {"cntpanel", CountPanel}, {"popitem", PopItem},   {"keyboard", Keyboard},  {"radio", Radio},
        {"radiopage", RadioPage}, {"window", Window},     {"icon", Icon},          {"checkbox", CheckBox},
    };
    return kinds;
}

// Black where the picture is at least half opaque: the same shape.
QImage MaskOf(const QImage& picture) {
    QImage mask(picture.size(), QImage::Format_Mono);
    // Index 1 has to be black: QBitmap takes dark pixels as set, and those are the ones a mask
    // shows. An edge pixel with alpha 128 is inside, one with 127 outside.
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) mask.setPixel(x, y, qAlpha(picture.pixel(x, y)) >= 128 ? 1 : 0);
    return mask;
}

}  // namespace

bool PictureFontAvailable() {
    // Qt silently replaces a missing family. QFontInfo reports the family really used, so the
    // comparison notices the replacement.
    return QFontInfo(Font(12)).family() == QLatin1String(kFontFamily);
}

// Both checks come before any drawing, so *out is untouched when false is returned. error may be
// null, out may not.
bool DrawPicture(const PictureRow& pic, DrawnPicture* out, QString* error) {
    const auto found = Painters().find(pic.kind);
    if (pic.derived() || found == Painters().end()) {
        if (error) *error = pic.name + ": nothing to draw for kind " + pic.kind;
        return false;
    }
    if (!PictureFontAvailable()) {
        if (error) *error = QString("font %1 is not installed").arg(kFontFamily);
        return false;
    }
    QImage img(pic.width, pic.height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill, the areas a painter leaves free would
    // show noise and end up in the mask.
    img.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is converted and read below.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        found->second(p, img, pic);
    }
    const QImage natural = img.convertToFormat(QImage::Format_ARGB32);
    // The swap happens once, here. A colour swapped earlier, inside a painter, would end up wrong
    // on the panel.
    out->picture = natural.rgbSwapped();
    out->mask = pic.mask.isEmpty() ? QImage() : MaskOf(natural);
    return true;
}

bool WritePicture(const PictureRow& pic, const DrawnPicture& drawn, const QString& dir, QString* error) {
    const bool bmp = pic.name.endsWith(".bmp", Qt::CaseInsensitive);
    // RGB888 has no alpha channel, so a picture stored as BMP loses its transparency; any other
    // name is written as PNG, whatever its ending.
    const QImage stored = bmp ? drawn.picture.convertToFormat(QImage::Format_RGB888) : drawn.picture;
    bool ok = stored.save(QDir(dir).filePath(pic.name), bmp ? "BMP" : "PNG");
    // The mask is written only after its picture was. When the mask fails, the picture is already
    // in the folder, and the error names the picture.
    if (ok && !drawn.mask.isNull()) ok = drawn.mask.save(QDir(dir).filePath(pic.mask), "PNG");
    if (!ok && error) *error = "cannot write " + pic.name + " into " + dir;
    return ok;
}

// Swapping twice restores the colour: the accent 4C8DF6 is stored as F68D4C and comes back as
// 4C8DF6.
QImage PanelView(const QImage& stored) { return stored.convertToFormat(QImage::Format_ARGB32).rgbSwapped(); }
