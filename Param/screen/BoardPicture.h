#pragma once
#include <QPixmap>

// The panel picture at a board path (under /home/images), decoded once and
// kept: every paint draws from the cache. A null pixmap when it is missing.
// GUI thread only, like every pixmap.
const QPixmap& BoardPicture(const char* boardPath);

// Decodes every PNG picture of a board folder on a thread of its own, so the
// decoding runs while the start-up waits for the board; BoardPicture then
// takes each one as it is asked for, already premultiplied as painting needs
// it. A picture asked for before the thread got to it is decoded by the
// caller instead; one the thread is decoding is waited for. Called once, on
// the GUI thread.
void PreloadBoardPictures(const char* boardFolder);
// Ends the preloading thread, which leaves the pictures it has not begun to
// whoever asks for them; returns once it has ended. Called while the
// application object still lives: Qt's image code is not for a thread that
// outlives it (a stop signal can come while pictures still decode).
void StopBoardPicturePreload();
