#pragma once
#include "Param/screen/UiFont.h"

#include <QRect>

// Soft-key column of the 800 x 480 screen.
namespace SoftKeyColumn {
constexpr int X = 679;
constexpr int Width = 120;
constexpr QRect TitleBox{X, 0, Width, 29};
// The title's room inside the box's frame, with a gap to the frame each side.
constexpr int TitleMargin = 5;
constexpr int TitleRoom = Width - 2 * TitleMargin;
constexpr QRect PageBox{X, 31, Width, 21};
constexpr int CellTop = 53;
constexpr int CellHeight = 71;
// A caption's room: the button stands one pixel inside its cell, and its
// frame is two pixels wide.
constexpr int ButtonInset = 1;
constexpr int ButtonFrame = 2;
constexpr int CaptionRoom = Width - 2 * (ButtonInset + ButtonFrame + UiFont::kFrameGap);
}  // namespace SoftKeyColumn
