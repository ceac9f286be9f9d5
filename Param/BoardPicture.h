#pragma once
#include <QPixmap>

// The panel picture at a board path (under /home/images), decoded once and
// kept: every paint draws from the cache. A null pixmap when it is missing.
// GUI thread only, like every pixmap.
const QPixmap& BoardPicture(const char* boardPath);
