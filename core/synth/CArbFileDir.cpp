/*
 * Builds the menu tree for picking an arbitrary-wave file and loads the picked file into the
 * channel's tables. The constructor hangs three branches below the menu: the built-in library
 * folders, the user store and the USB device. Their browsers share one result record owned by the
 * caller, which ShowParam displays. LoadArbFile is a separate step, given its file by the caller.
 */
#include "core/synth/CArbFileDir.h"

#include "Param/menu/CFileBrowse.h"
#include "Param/menu/CFileBrowseDir.h"
#include "Param/menu/CHostWindow.h"
#include "Param/menu/MenuDialogs.h"
#include "Param/menu/MenuRegistry.h"
#include "core/record/ChRecord.h"
#include "core/record/StorePaths.h"

// The order is tied to the folder texts: entry i is labelled with text 27 + i, so "Common" takes
// 27 and the last entry 37.
const char* const CArbFileDir::kBuiltInPaths[kBuiltInFolders] = {
    "/home/ArbWaveLib/Common",   "/home/ArbWaveLib/Maths",    "/home/ArbWaveLib/Trigonome",
    "/home/ArbWaveLib/AntiTrigonome", "/home/ArbWaveLib/Window", "/home/ArbWaveLib/Bioelect",
    "/home/ArbWaveLib/Engine",   "/home/ArbWaveLib/Medical",  "/home/ArbWaveLib/SectMod",
    "/home/ArbWaveLib/Standard", "/home/ArbWaveLib/Complex Wavelets",
};

namespace {

constexpr int kMenuMsg = 135;     // "Message"
constexpr int kFileErrMsg = 106;  // "The file data or parameter errors."
constexpr int kPromptMs = 3000;
constexpr int kMinAccepted = 8;   // a file load must give more than 7 points

// The MSTR texts of the folder tree.
constexpr int kBuiltInText = 38, kStoredText = 39, kExternalText = 42;
constexpr int kFolderText0 = 27;

}  // namespace

CArbFileDir::CArbFileDir(CParam* parent, CH_Num ch, const _MenuTEXT* text, MenuTypes type, QFileInfo& result,
                         int* selection)
    : CDirectory(ch, text, type, selection), m_result(result) {
    m_parent = parent;
    const QString filter = "*.bsv";
    // The record is passed on by reference and must outlive this menu.
    Add(NewBuiltInDir(parent, this, ch, result, &ChRecord(ch).ArbFolder), -1);
    Add(new CFileBrowse(parent, ch, CLan::MStr(MSTR_INDEX(kStoredText)), StorePaths::UserStore, filter, result), -1);
    Add(new CFileBrowse(parent, ch, CLan::MStr(MSTR_INDEX(kExternalText)), CHostWindow::USBdev, filter, result), -1);
}

CFileBrowseDir* CArbFileDir::NewBuiltInDir(CParam* ret, CParam* menu, CH_Num ch, QFileInfo& result, int* selection) {
    auto* builtIn = new CFileBrowseDir(ch, CLan::MStr(MSTR_INDEX(kBuiltInText)), MT_DIR, selection);
    for (int i = 0; i < kBuiltInFolders; ++i)
        builtIn->Add(new CFileBrowse(ret, ch, CLan::MStr(MSTR_INDEX(kFolderText0 + i)), kBuiltInPaths[i], "*.bsv",
                                     result),
                     -1);
    // The folder's parent is the menu, while the browsers inside were given ret, so the two may
    // lead to different places.
    builtIn->SetParentMenu(menu);
    return builtIn;
}

CArbFileDir::~CArbFileDir() {}

void CArbFileDir::init() {}

void CArbFileDir::release() {
    if (CParam* cur = Cur()) cur->release();
}

int CArbFileDir::enter(int flag) {
    // Any nonzero flag counts as true for OpenSub.
    OpenSub(flag != 0);
    return 0;
}

RUN_INFO CArbFileDir::Onkey(KBD_KEY key, int n) {
    // Number keys are reported as handled and go no further, since the tree has no value to type.
    if (key >= KEY_0 && key <= KEY_SIGN) return RUN_OK;
    return CDirectory::Onkey(key, n);
}

void CArbFileDir::ShowName(QWidget* widget, int n, QColor color, CParam::MenuArea, QString) {
    CParam::ShowName(widget, n, color, CParam::MenuArea(m_cell));
}

int CArbFileDir::ShowParam(MyLineEdit* field, int, const char*) {
    if (field) MenuRegistry::Dialogs().ShowFileName(*field, QString::fromUtf8(GetAlias()), m_result.fileName());
    return 0;
}

int CArbFileDir::LoadArbFile(CH_Num ch, ArbParam& p, QFileInfo& file, short* t16k, short* t2k) {
    CHostWindow* ui = MenuRegistry::MainUI();
    // Returns -1 without touching the file while there is no visible main window.
    if (!ui || ui->isHidden()) return -1;
    const int n = SetArbToPFGA(file.absoluteFilePath(), ch, p, t16k, t2k);
    // Eight or more points count as loaded. Fewer, or a negative result, bring up the error
    // message for three seconds and return 0, which callers can tell from the -1 above.
    if (n > kMinAccepted - 1) return n;
    MenuRegistry::Dialogs().MessageBox(LAN_INDEX(kMenuMsg), LAN_INDEX(kFileErrMsg), true, kPromptMs, "", "");
    return 0;
}
