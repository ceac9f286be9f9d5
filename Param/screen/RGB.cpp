/*
 * Swaps red and blue in a colour given as a Qt constant, a number or a QColor. Swapping twice
 * restores the original order, so a colour should pass through once.
 */
#include "Param/screen/RGB.h"

namespace {

// RGB of the Qt colour constants by enumerator value (color0 .. transparent).
constexpr unsigned int kGlobal[] = {
    0x000000, 0x000001, 0x000000, 0xFFFFFF, 0x808080, 0xA0A0A4, 0xC0C0C0,
    0xFF0000, 0x00FF00, 0x0000FF, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x800000,
    0x008000, 0x000080, 0x008080, 0x800080, 0x808000, 0x000000,
};
constexpr int kGlobalCount = sizeof kGlobal / sizeof kGlobal[0];

}  // namespace

namespace RGB {

// A constant outside the table gives black.
QRgb rgb(Qt::GlobalColor color) {
    const int i = static_cast<int>(color);
    return rgb(i >= 0 && i < kGlobalCount ? kGlobal[i] : 0u);
}

// 0xFF0000 becomes 0xFF0000FF: opaque, with the red value now in blue.
QRgb rgb(unsigned int value) {
    return qRgb(qBlue(value), qGreen(value), qRed(value));
}

QColor rgb(const QColor& color) {
    return QColor(color.blue(), color.green(), color.red());
}

}  // namespace RGB
