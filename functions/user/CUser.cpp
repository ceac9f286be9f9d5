/*
 * Fills a menu with one entry for each user key and routes the key presses to them. A soft key
 * first selects its entry and then hands it the press, OK acts on the entry already selected, and
 * the knob just moves the selection.
 */
#include "functions/user/CUser.h"

#include "Param/screen/RGB.h"
#include "Param/screen/SoftKeyColumn.h"
#include "core/state/CSysParam.h"
#include "functions/user/CUserN.h"
#include "Param/screen/UiFont.h"

#include <QPainter>
#include <QWidget>

namespace {
constexpr int kUser1Text = 71;  // "User1"; the others follow
constexpr int kTitlePoints = 18;
}  // namespace

CUser::CUser(CH_Num ch, const _MenuTEXT* text, int* selection) : CGroupParam(ch, text, selection) {
    for (int n = 0; n < USER_KEYS; ++n) Add(new CUserN(ch, CLan::MStr(MSTR_INDEX(kUser1Text + n)), n), -1);
    SetMenuType(MT_DIR);
}

CUser::~CUser() {}

int CUser::enter(int flag) {
    OpenSub(flag != 0);
    return 0;
}

RUN_INFO CUser::Onkey(KBD_KEY key, int) {
    if (IsSoftKey(key)) {
        Sel(key);
        return Cur()->Onkey(key, 1);
    }
    switch (key) {
    case KEY_OK:
        return Cur()->Onkey(key, 1);
    case KEY_KNOB_UP:
    case KEY_KNOB_DOWN:
        return ShiftPosition(key == KEY_KNOB_UP ? -1 : 1);
    case KEY_USER:
    case KEY_PAGE:
        SysParam.SetAnalogCH(CSysParam::GetTopSignCh(), OPT_REFRESH);
        return RUN_OK;
    default:
        // Needs KEY_0 to KEY_SIGN to be one unbroken run of codes; these keys count as handled
        // although they do nothing here.
        return key >= KEY_0 && key <= KEY_SIGN ? RUN_OK : RUN_NOT_HANDLED;
    }
}

void CUser::ShowTitle(QWidget* widget) { DrawTitle(widget, GetAlias(), kTitlePoints); }
