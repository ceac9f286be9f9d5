/*
 * Loads the file bound to a user key and draws the key's two-line caption. A press takes the slot
 * number in m_value to the file that SysParam keeps for it, and LoadBoundFile picks the action by
 * the suffix found in the path. The drawing is static and takes the item as a parameter, so other
 * menu items can show a binding in the same way.
 */
#include "functions/user/CUserN.h"

#include "Param/dialogs/CMessageBox.h"
#include "core/synth/CArbReader.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfoStore.h"
#include "platform/seams/Root.h"

#include <QWidget>

namespace {

constexpr int kLowerWidth = 108;  // pixels of the base name

void FileError() { CMessageBox box(TXT_MESSAGE, TXT_FILE_ERROR, true, RUN_INFO_PROMPT_MS, "", ""); }

}  // namespace

CUserN::CUserN(CH_Num ch, const _MenuTEXT* text, int slot) : CParamLabel(ch, text, slot) { SetMenuType(MT_USER); }

CUserN::~CUserN() {}

RUN_INFO CUserN::Onkey(KBD_KEY, int) { return LoadBoundFile(SysParam.GetUserFileInfo(m_value)); }

RUN_INFO CUserN::LoadBoundFile(const QFileInfo& file) {
    // The kind is read from the board path, never from the folder the simulation adds.
    const QString p = Root::BoardPath(file.absoluteFilePath());
    if (file.filePath().isEmpty() || !QFileInfo(Root::Path(p)).isFile()) return RUN_WAVE_LIMITED;
    if (p.contains(".bsv")) {
        if (!CArbReader::CheckArb(QFileInfo(p))) {
            FileError();
            return RUN_OK;
        }
        const CH_Num ch = CSysParam::GetTopSignCh();
        CSysParam::SetWorkMode(ch, WORK_CONTINUOUS);
        // SetArb is given just the channel, so the file has to be stored for that channel first.
        SysParam.GetArbFileInfo(ch) = QFileInfo(p);
        SysParam.SetArb(ch);
        return RUN_OK;
    }
    if (p.contains(".csv")) return RUN_OK;
    if (p.contains(".set")) {
        if (!LoadSysParam(p)) {
            FileError();
            return RUN_LOAD_REFUSED;
        }
        SysParam.InitChsMenu();
    }
    return RUN_OK;
}

CUserN::Caption CUserN::CaptionOf(const char* name, const QFileInfo& file, const QFont& font) {
    return {QString::fromUtf8(name) + '(' + file.suffix() + ')',
            CParam::DelStrMid(file.baseName(), font, kLowerWidth)};
}

void CUserN::ShowBinding(CParam& item, QWidget* widget, int n, QColor color, const QFileInfo& file) {
    const Caption c = CaptionOf(item.GetName(), file, widget->font());
    // The qualified calls go past the override; a plain ShowName on a CUserN would come back here
    // without end.
    item.CParam::ShowName(widget, n, color, CParam::AREA_UPPER, c.upper);
    item.CParam::ShowName(widget, n, color, CParam::AREA_LOWER, c.lower);
}

void CUserN::ShowName(QWidget* widget, int n, QColor color, CParam::MenuArea, QString) {
    ShowBinding(*this, widget, n, color, SysParam.GetUserFileInfo(m_value));
}
