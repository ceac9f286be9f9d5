/*
 * Gives a widget the background, shape, size and place of a panel dialog. The picture is loaded
 * first, since Mask checks its size against it and Apply takes the widget's size and position from
 * it.
 */
#include "Param/dialogs/DialogPicture.h"

#include "Param/screen/BoardPicture.h"
#include "Param/dialogs/DialogPlace.h"
#include "platform/seams/Root.h"

#include <QPalette>
#include <QWidget>

namespace DialogPicture {

QPixmap Load(const char* boardPath, QSize fallback) {
    const QPixmap& picture = BoardPicture(boardPath);
    if (!picture.isNull()) return picture;
    QPixmap plain(fallback);
    plain.fill(QColor(30, 30, 30));
    return plain;
}

QBitmap Mask(const char* boardPath, QSize pictureSize) {
    QBitmap mask(Root::Path(QString(boardPath ? boardPath : "")));
    return mask.size() == pictureSize ? mask : QBitmap();
}

void Apply(QWidget* widget, const QPixmap& picture, const QBitmap& mask) {
    // Changing window flags hides a widget, so callers show it after Apply.
    widget->setWindowFlags(Qt::FramelessWindowHint);
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setAutoFillBackground(true);
    widget->setBackgroundRole(QPalette::Window);
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::Window, QBrush(picture));
    widget->setPalette(palette);
    if (!mask.isNull())
        widget->setMask(mask);
    else
        widget->clearMask();
    widget->resize(picture.size());
    // A 400 x 200 picture gets its top at (480 - 200) / 2 + 14 = 154.
    widget->move(DialogPlace::TopLeft(picture.size()));
}

}  // namespace DialogPicture
