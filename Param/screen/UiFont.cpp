#include "Param/screen/UiFont.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

namespace UiFont {

QFont Sized(QFont base, int points, int weight) {
    base.setPixelSize(points);
    if (weight >= 0) base.setWeight(weight);
    // The interface family's light face covers no CJK, whose fallback would
    // then be of another weight within one line.
    if (base.weight() < QFont::Normal && !base.families().startsWith(kLightFamily))
        base.setFamilies({kLightFamily, base.family()});
    return base;
}

QFont Make(const QString& family, int points, int weight) { return Sized(QFont(family), points, weight); }

namespace {
int WidestLine(const QFont& font, const QString& text) {
    const QFontMetrics m(font);
    int w = 0;
    for (const QString& line : text.split('\n')) w = std::max(w, m.horizontalAdvance(line));
    return w;
}
}  // namespace

QFont Fitted(QFont font, const QString& text, int width) {
    const int natural = WidestLine(font, text);
    if (natural <= width || natural <= 0) return font;
    // Hinted glyphs do not shrink exactly in proportion: step down from the estimate.
    for (int stretch = std::max(kMinStretch, std::min(99, 100 * width / natural)); stretch >= kMinStretch; --stretch) {
        font.setStretch(stretch);
        if (WidestLine(font, text) <= width) break;
    }
    return font;
}

QRect Centred(const QRect& box, const QFont& font, const QString& text) {
    const int width = QFontMetrics(font).horizontalAdvance(text);
    return QRect(box.left() + (box.width() - width) / 2, box.top(), width, box.height());
}

}  // namespace UiFont
