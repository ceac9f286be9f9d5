#pragma once
#include <QFont>
#include <QRect>
#include <QString>

// The one place that sizes the program's fonts. The screens were laid out on
// the board's framebuffer, which drew a point as one pixel; Qt turns points
// into pixels at each display's own dots per inch. Every font therefore takes
// its size in pixels: a font of N points is N pixels high on every display.
namespace UiFont {

// The family of light texts: its light faces cover Latin and CJK alike.
constexpr const char* kLightFamily = "Noto Sans CJK SC";

// base in the family and style it has, at the size and, when given, weight;
// a weight below normal takes the light family first.
QFont Sized(QFont base, int points, int weight = -1);

// A font of the family at the size and weight.
QFont Make(const QString& family, int points, int weight = QFont::Normal);

// font, condensed as far as needed (down to kMinStretch percent of its
// width) for the text to fit width pixels; unchanged when it fits.
constexpr int kMinStretch = 75;
QFont Fitted(QFont font, const QString& text, int width);

// A text keeps this gap to the frame of the box it stands in.
constexpr int kFrameGap = 3;

// Where a line of text in the font stands centred in box: a rectangle as
// wide as the text's advance, to draw it into left-aligned and vertically
// centred. Qt's own centring of a condensed text may land a pixel or two
// off the middle of its advance.
QRect Centred(const QRect& box, const QFont& font, const QString& text);

}  // namespace UiFont
