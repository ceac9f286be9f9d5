#pragma once
#include "Param/screen/CImgLocation.h"

#include <QColor>
#include <QPoint>

// Records of a UiRes page.
enum UiResRecord {
    UI_TAB = 0,              // channel or panel tab: top / not on top
    UI_BUTTON = 1,           // highlighted soft key
    UI_DIVIDER = 2,          // divider under a soft key's caption
    UI_FILL = 3,             // fill of a soft key
    UI_NONE = 4,             // no picture
    UI_POPFLAG = 5,          // mark on a soft key that opens a list
    UI_INPUT_DIALOG = 6,     // numeric input dialog and its mask
    UI_PROMPT = 7,           // message box and its mask (page 0)
    UI_POPLIST = 8,          // pop-up list and its mask
    UI_POPLIST2 = 9,
    UI_BLACKBOARD = 10,      // behind the value fields
    UI_PARAM_NORMAL = 11,    // value field, not selected
    UI_PARAM_SELECTED = 12,  // value field, selected
};

constexpr int UiResPageCount = 5;     // one per menu owner, indexed by CH_Num
constexpr int UiResRecordCount = 13;

struct UiResPage {
    QColor color[2];
    CImgLocation img[UiResRecordCount];
};

// Filled before main runs; read-only afterwards.
extern const UiResPage UiRes[UiResPageCount];

// Screen position of a record's grid cell. Rows wrap every six (soft keys and
// value-field rows come in pages of six); the remainder truncates, so a
// negative row gives a negative offset.
QPoint GetImgLocation(const CImgLocation& loc, int column, int row);
