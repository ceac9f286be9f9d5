/*
 * Lets the load be edited as a number, with the top of its scale shown as a text in place of
 * digits. The display methods test HighZ first and leave ordinary values to CParamNum. Soft keys
 * go to EntryDialog, while the knob and arrow keys change the value or move the digit cursor
 * directly.
 */
#include "functions/channel/CParamLoad.h"

#include "Param/menu/CHostWindow.h"
#include "Param/dialogs/CInputDialog.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/texts/CLan.h"
#include "Param/menu/CMenuLock.h"
#include "Param/fields/MyLineEdit.h"
#include "core/state/CSysParam.h"

#include <QByteArray>
#include <QPainter>

namespace {
const char kHighZText[] = "HighZ";
}

CParamLoad::CParamLoad(CH_Num ch, const _MenuTEXT* text, int& setting, UintType type, int min, int max, int radix,
                       int lowestDigit, int unused)
    : CParamNum(ch, text, setting, type, min, max, radix, lowestDigit, unused) {}

CParamLoad::~CParamLoad() = default;

// Tests for at least kHighZ, so a larger setting would show as high impedance too.
bool CParamLoad::HighZ() { return Setting() >= kHighZ; }

QString CParamLoad::GetParamStr() { return HighZ() ? QString(kHighZText) : CParamNum::GetParamStr(); }

int CParamLoad::ShowParam(MyLineEdit* field, int focused, const char* label) {
    if (!HighZ()) return CParamNum::ShowParam(field, focused, label);
    if (!field) return 0;
    // The text has no digits to edit, so digit editing is switched off and the cursor is parked by
    // the highest digit.
    m_data.SetActive(false);
    m_data.MoveCur2MaxBit(Setting());
    field->setname(QString::fromUtf8(label ? label : GetAlias()));
    field->setText(kHighZText, 0, 0);
    return 0;
}

int CParamLoad::ShowParam(QPainter* painter, QRect& rect, int flags, const char* text) {
    if (!HighZ()) return CParamNum::ShowParam(painter, rect, flags, text);
    if (painter) painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, GetParamStr());
    return 0;
}

// The soft key that opened the entry picks its unit row first: the row's
// preset is then what closing the dialog stores.
RUN_INFO CParamLoad::EntryDialog(KBD_KEY key, int count) {
    const RUN_INFO entered = RUN_INFO(enter(count));
    CHostWindow* ui = MenuRegistry::MainUI();
    // Without a main window, or with the menu locked, no dialog opens and the unit row's result
    // stands.
    if (!ui || CMenuLock::Forbidden("CParamLoad::Onkey")) return entered;
    QByteArray title = QByteArray(*CLan::TStr(TXT_PLEASE_INPUT)) + GetName() + ":";
    m_data.CurMaxBit(Setting());
    CInputDialog dialog(ui, m_data, title);
    dialog.Operation(CH(), key);
    ui->update();
    dialog.exec();
    double value = 0;
    // Reached without a usable entry, this keeps what enter has already set.
    if (!dialog.GetStr(value)) return entered;
    return SetValueAndUint(UintType(dialog.SelUint), value);
}

RUN_INFO CParamLoad::Onkey(KBD_KEY key, int count) {
    if (IsSoftKey(key)) return EntryDialog(key, count);
    // Relies on the digit keys up to KEY_SIGN being consecutive in KBD_KEY.
    if (key >= KEY_0 && key <= KEY_SIGN) return RUN_OK;  // the directory opens the entry
    switch (key) {
    // Cursor positions count up towards the left, hence -1 for the right key.
    case KEY_RIGHT: return MoveCur(-1);
    case KEY_LEFT: return MoveCur(1);
    case KEY_OK: m_data.AlterActive(); return RUN_OK;
    case KEY_KNOB_UP: return ChangeValue(1);
    case KEY_KNOB_DOWN: return ChangeValue(-1);
    case KEY_NONE: return RUN_OK;
    default: return RUN_NOT_HANDLED;
    }
}
