#pragma once
#include "tools/imagegen/PictureTable.h"

#include <QImage>

struct DrawnPicture {
    QImage picture;  // as stored: ARGB32 with red and blue swapped for the panel
    QImage mask;     // null when the picture has none; black inside the shape
};

// Draws one picture of the table. False, with the reason, for a derived
// picture, an unknown kind or a missing font.
bool DrawPicture(const PictureRow& pic, DrawnPicture* out, QString* error);

// Writes the picture and its mask into the folder.
bool WritePicture(const PictureRow& pic, const DrawnPicture& drawn, const QString& dir, QString* error);

// The colours an operator sees of a stored picture or a grabbed screen: the
// panel swaps red and blue once more.
QImage PanelView(const QImage& stored);

// The font every picture's lettering uses; false when it is not installed,
// since another font would draw other pixels.
bool PictureFontAvailable();
