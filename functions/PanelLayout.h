#pragma once
#include <QFont>
#include <QRect>
#include <QString>
#include <functional>

#include "core/record/CH_Num.h"

class QWidget;
struct CImgLocation;

// What the counter and the digital panels share: each is a frameless child
// of the main window over the lower left of the screen, drawn on its page's
// full picture while it is the top menu and on the small one otherwise.
namespace PanelLayout {

struct Rects {
    QRect title;
    QRect content;
};

constexpr int kLeft = 7;
constexpr int kBottom = 477;           // the lower edge of a panel
constexpr int kStackedBottom = 444;    // the small digital panel above the small counter
constexpr int kTitleHeight = 39;
constexpr int kContentTop = 44;

// The window font at the size and weight.
QFont Font(int points, int weight);

// The panel's name in its title strip: a fixed indent from the strip's left
// edge (two spaces would be as wide as the font that draws them, narrower in
// a CJK face), in the title font of the window font `window`.
QRect NameBox(const QRect& title, bool full);
QFont NameFont(const QFont& window, bool full);

// Draws the picture (the tab's full or small form) with the name painted
// into its title strip, makes the panel a frameless child drawn on it, sized
// to it and standing on the bottom edge. The full layout's content lies
// below the title, inset by contentInset on both sides; the small layout's
// rectangles are the whole picture.
Rects Apply(QWidget& panel, const CImgLocation& tab, bool full, const char* name, int bottom, int contentInset);

// Whether the small form of a bottom panel shows while another menu is on
// top: its output is on and no other bottom panel has the top.
bool ShownSmall(CH_Num panel);

// Paints a panel in its full form while it is the top menu and in its small
// form otherwise; form (1 full, 0 small) remembers the last one, and a change
// lays the panel out again first.
void Paint(bool top, unsigned char& form, const std::function<void()>& layOut, const std::function<void()>& full,
           const std::function<void()>& small);

// The small layout's three texts, left edges 90, 340 and 520.
void DrawColumns(QWidget& panel, const QString& first, const QString& second, const QString& third);

}  // namespace PanelLayout
