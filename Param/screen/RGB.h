#pragma once
#include <QColor>
#include <Qt>

// Every colour drawn on the panel passes through here: the panel shows red
// and blue swapped, so they are swapped once more before drawing. Results are
// always opaque.
namespace RGB {

QRgb rgb(Qt::GlobalColor color);
QRgb rgb(unsigned int value);  // alpha of the value is ignored
QColor rgb(const QColor& color);

}  // namespace RGB
