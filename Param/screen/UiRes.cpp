/*
 * Supplies the pictures and grid positions that draw the menu screens, and turns a grid cell into
 * a screen point. One page is written out in full; the others are copies of it with some records
 * replaced, so a change to the full page carries over wherever MakePage does not overwrite it.
 * Objects in one file are initialised in the order they are written, so the full page and the
 * differences must stay above the table built from them.
 */
#include "Param/screen/UiRes.h"
#include "Param/menu/KBD_KEY.h"

namespace {

// Joins adjacent string literals, so the argument must itself be a literal.
#define IMG(name) "/home/images/" name

// The records stand in the order of UiResRecord, whose values index this array: one inserted here
// without its enumerator shifts the pictures after it.
const UiResPage kPage0 = {
    {Qt::black, Qt::black},
    {
        {IMG("Ch1Activate.png"), IMG("Ch1Nor.png"), 7, 33, 334, 0, 52},
        {IMG("Ch1ButtonActive.png"), nullptr, 680, 54, 0, 71, 0},
        {IMG("Divider.png"), nullptr, 687, 88, 0, 71, 0},
        {IMG("Ch1FillColor.png"), nullptr, 683, 57, 0, 71, 43},
        {"", nullptr, 774, 107, 0, 71, 43},
        {IMG("PopFlag.png"), IMG("rePopFlag.png"), 687, 99, 0, 71, 43},
        {IMG("inptdialog.png"), IMG("inptdialogMask.png"), 680, 55, 0, 81, 43},
        {IMG("Prompt.png"), IMG("PromptMask.png"), 680, 55, 0, 81, 43},
        {IMG("PopList.png"), IMG("PopListMask.png"), 680, 55, 0, 81, 43},
        {IMG("PopList.png"), IMG("PopListMask.png"), 680, 55, 0, 81, 43},
        {IMG("blackboard.png"), nullptr, 9, 130, 336, 0, 0},
        {IMG("ParamNormal.png"), nullptr, 22, 100, 336, 30, 0},
        {IMG("ParamSelected.png"), nullptr, 22, 100, 336, 30, 0},
    },
};

// What the other pages change against page 0.
struct PageDiff {
    CImgLocation tab;
    const char* button;
    const char* fill;
};

// Works on a full copy, so records not assigned here, such as the divider and the blackboard, keep
// page 0's pictures and positions.
UiResPage MakePage(const PageDiff& d) {
    UiResPage p = kPage0;
    p.img[UI_TAB] = d.tab;
    p.img[UI_BUTTON].image = d.button;
    p.img[UI_BUTTON].image2 = IMG("NorButton.png");
    p.img[UI_FILL].image = d.fill;
    p.img[UI_FILL].height = 0;
    p.img[UI_PROMPT] = p.img[UI_INPUT_DIALOG];  // the message box reads page 0 only
    p.img[UI_PARAM_SELECTED].image = IMG("ParamSelected2.png");
    return p;
}

const PageDiff kCh2 = {{IMG("Ch2Activate.png"), IMG("Ch2Nor.png"), 7, 33, 334, 0, 52},
                       IMG("Ch2ButtonActive.png"), IMG("Ch2FillColor.png")};
const PageDiff kCounter = {{IMG("CounterActivate.png"), IMG("CounterNor.png"), 0, 0, 0, 0, 39},
                           IMG("CounterButtonActive.png"), IMG("CounterFillColor.png")};
const PageDiff kDigital = {{IMG("DigitActivate.png"), IMG("DigitNor.png"), 0, 0, 0, 0, 39},
                           IMG("DigitButtonActive.png"), IMG("DigitFillColor.png")};

#undef IMG

}  // namespace

// The system menus' page repeats the digital page.
const UiResPage UiRes[UiResPageCount] = {kPage0, MakePage(kCh2), MakePage(kCounter), MakePage(kDigital),
                                         MakePage(kDigital)};

// With six rows to a page, row 8 gives 8 % 6 = 2 and lands at y0 + 2 * dy, level with row 2. The
// column is not wrapped.
QPoint GetImgLocation(const CImgLocation& loc, int column, int row) {
    return QPoint(loc.x0 + column * loc.dx, loc.y0 + (row % SOFT_KEY_COUNT) * loc.dy);
}
