#pragma once
#include <QPoint>
#include "Param/screen/SoftKeyColumn.h"
#include <QSize>

// Where the dialogs go: centred in the wave area left of the soft-key column
// and 14 pixels below the screen's middle.
namespace DialogPlace {

constexpr int WaveAreaWidth = SoftKeyColumn::X;
constexpr int ScreenHeight = 480;
constexpr int BelowMiddle = 14;

inline QPoint TopLeft(const QSize& size) {
    return QPoint((WaveAreaWidth - size.width()) / 2, (ScreenHeight - size.height()) / 2 + BelowMiddle);
}

}  // namespace DialogPlace
