#pragma once
#include <QBitmap>
#include <QPixmap>

class QWidget;

// The picture a dialog is drawn on, with the mask of its shape.
namespace DialogPicture {

// The picture of a board path; a plain dark panel of the fallback size when
// the file is missing, so the dialog still shows its texts.
QPixmap Load(const char* boardPath, QSize fallback = QSize(400, 200));
// The mask of a board path; an empty bitmap (no mask) when it is missing or
// does not fit the picture.
QBitmap Mask(const char* boardPath, QSize pictureSize);
// Makes the widget a frameless child of its parent drawn on the picture,
// cut to the mask, sized to the picture and placed centred in the wave area.
// It never takes the keyboard focus: keys reach it through the key filter.
void Apply(QWidget* widget, const QPixmap& picture, const QBitmap& mask);

}  // namespace DialogPicture
