#pragma once
// Pictures compared as a person sees them. Text is anti-aliased: another
// FreeType, font release or display platform moves edge shades and may shift
// a glyph edge by a pixel. So a pixel matches when a pixel of the other
// picture within one pixel of it has nearly its colour; a changed colour,
// shape or layout still shows.
#include <QImage>
#include <cstdlib>

namespace PictureCompare {

constexpr int kShadeTolerance = 48;  // per channel, of 255
constexpr int kReach = 1;            // pixels

inline bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= kShadeTolerance && std::abs(qGreen(a) - qGreen(b)) <= kShadeTolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= kShadeTolerance && std::abs(qAlpha(a) - qAlpha(b)) <= kShadeTolerance;
}

inline bool Found(QRgb colour, const QImage& in, int c, int r) {
    for (int dr = -kReach; dr <= kReach; ++dr)
        for (int dc = -kReach; dc <= kReach; ++dc) {
            const int x = c + dc, y = r + dr;
            if (x >= 0 && y >= 0 && x < in.width() && y < in.height() && Near(colour, in.pixel(x, y))) return true;
        }
    return false;
}

// Number of pixels of either picture with no match in the other.
inline int Differences(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            if (x.pixel(c, r) == y.pixel(c, r)) continue;
            n += !Found(x.pixel(c, r), y, c, r) || !Found(y.pixel(c, r), x, c, r);
        }
    return n;
}

}  // namespace PictureCompare
