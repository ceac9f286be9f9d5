// The storage menu: its items, views and keys.
#include "shell/menus/CStorage.h"

#include "Param/menu/MenuRegistry.h"
#include "Param/screen/BoardPicture.h"
#include "Param/menu/CHostWindow.h"
#include "Param/dialogs/CKeyBoard.h"
#include "Param/dialogs/CMessageBox.h"
#include "Param/menu/CMyFileList.h"
#include "Param/fields/CMyLineEdit.h"
#include "Param/items/CNullButton.h"
#include "Param/items/CParamLabel.h"
#include "Param/items/CParamStr.h"
#include "Param/dialogs/CProgressBar.h"
#include "Param/screen/UiRes.h"
#include "Param/texts/TextSlots.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfoStore.h"
#include "functions/digital/CDigital.h"
#include "platform/seams/CommandRunner.h"
#include "platform/seams/Root.h"
#include "shell/menus/StorageCopy.h"

#include <QDebug>
#include <QFile>
#include <QLabel>
#include <iterator>
#include <unistd.h>
#include <vector>

// Shared by all code that names a drive by index. updateUSB puts the internal store at index 0 and
// the USB disks after it; IsSysRoot and CopyKey rely on that order.
QList<SDiscDescribe> CStorage::drive;

namespace {


constexpr int kListDepth = 3;
constexpr int kNameChars = 10;
constexpr int kKeyboardText = 2;  // characters
// The batch item's value names what the key will do next, not the present state: kSelectAll is
// shown while nothing is selected.
constexpr int kSelectAll = 0;
constexpr int kSelectNone = 1;
constexpr int kNoticeMs = 3000;
constexpr const char* kPathStyle = "font-size:22px;background:rgb(0,0,0,0);color:rgb(255,255,255);";
constexpr Qt::WindowFlags kChildWindow = Qt::FramelessWindowHint;  // 0x800: a frameless child
const QSize kFallbackSize(678, 450);  // the wave area, without the picture

// name goes in as the proposal and comes back as the text the operator left in the dialog.
void RunKeyBoard(QString& name) {
    CKeyBoard kb(MenuRegistry::MainUI(), CH_SYSTEM, "FileName");
    kb.SetDataInfo(name, kKeyboardText, kNameChars, 0, kKeyboardText);
    kb.SetFileName();
    kb.exec();
    kb.GetDataInfo(name, nullptr, 0, nullptr, nullptr);
}

// A typed name stays in its folder: no '/', no "..", not empty.
bool IsPlainName(const QString& name) { return !name.isEmpty() && !name.contains('/') && !name.contains(".."); }

// Listed files carry host paths. The loaders and the log take the board path made here, while
// copying and deleting use the host path directly.
QString Board(const QFileInfo& file) { return Root::BoardPath(file.absoluteFilePath()); }

}  // namespace

CStorage::KeyBoardFn CStorage::KeyBoardRunner = &RunKeyBoard;
CStorage::ProgressFn CStorage::ProgressShown = nullptr;

CStorage::CStorage(QWidget* parent, CH_Num ch, const _MenuTEXT* text)
    : CGroupParam(ch, text, nullptr), QWidget(parent, kChildWindow), m_pathLabel(new QLabel(this)) {
    // Static, so the variable handed to m_batch outlives the item. It would also keep its value
    // from an earlier menu, hence the reset on the next line.
    static int optvalue;
    optvalue = kSelectAll;  // a new menu has nothing selected
    m_browser = new CParamStr(ch, MenuText(128), SysParam.StorageKind, 4, ShortText(107), ShortText(108), ShortText(109), ShortText(110));
    m_save = new CParamLabel(ch, MenuText(129), 0);
    m_load = new CParamLabel(ch, MenuText(130), 0);
    m_import = new CParamLabel(ch, MenuText(131), 0);
    m_export = new CParamLabel(ch, MenuText(132), 0);
    m_delete = new CParamLabel(ch, MenuText(133), 0);
    m_batch = new CParamStr(ch, MenuText(134), optvalue, 2, ShortText(112), ShortText(113));
    m_ok = new CParamLabel(ch, MenuText(135), 0);
    // Each soft-key cell has a blank of its own, so UpdateItem can fill several empty cells
    // without adding one item twice.
    for (CNullButton*& b : m_blank) b = new CNullButton;

    setFocusPolicy(Qt::NoFocus);
    const QPixmap& background = BoardPicture(kBackground);
    resize(background.isNull() ? kFallbackSize : background.size());
    move(GetImgLocation(UiRes[0].img[UI_TAB], 0, 0) + QPoint(1, 0));
    if (parent) m_pathLabel->setFont(parent->font());
    m_pathLabel->setStyleSheet(kPathStyle);
    m_pathLabel->setGeometry(10, 0, width() - 10, 41);
    m_pathLabel->setText("C:/");
    // No directory is set yet, so this lays out the drive list with m_ok in the first cell. The
    // widget then stays hidden until init().
    UpdateItem();
    hide();
}

CStorage::~CStorage() {
    // The menu goes with its window: nothing may point at it afterwards.
    Children().clear();
    // The current cells hold only some of the items, so all of them are gathered here to be
    // deleted. The menu itself joins the list only to have the active pointers checked against it.
    std::vector<CParam*> items = {m_browser, m_save, m_load, m_import, m_export, m_delete, m_batch, m_ok};
    items.insert(items.end(), std::begin(m_blank), std::end(m_blank));
    items.push_back(this);
    for (CParam* item : items) {
        if (CParam::ActiveParam == item) CParam::ActiveParam = nullptr;
        if (MenuRegistry::ActiveMenu() == item) MenuRegistry::SetActiveMenu(nullptr);
        if (item != this) delete item;
    }
}

QString CStorage::nameFilter(int kind) {
    static const char* const kPatterns[] = {"*.bsv", "*.ddf", "*.set", "*.png"};
    // The table is indexed by the kind, so its order must follow the STORAGE_ codes. A kind
    // outside the range falls back to the pattern of STORAGE_BSV.
    return kPatterns[kind >= STORAGE_BSV && kind <= STORAGE_IMG ? kind : STORAGE_BSV];
}

// Plain files only, and no links: nothing outside a disk is listed.
QDir::Filters CStorage::FileFilter() { return QDir::Files | QDir::NoSymLinks; }

CParam* CStorage::Cell(int cell) { return cell >= 0 && cell < Size() ? (*this)[cell] : nullptr; }

QString CStorage::PathText() const { return m_pathLabel->text(); }

// Views -------------------------------------------------------------------

bool CStorage::IsTopView() { return m_directory.isEmpty(); }

// Kept as part of the class's interface; nothing in the program calls it.
bool CStorage::IsRoot() {
    for (const SDiscDescribe& d : drive)
        if (d.path == m_directory) return true;
    return false;
}

// True while the internal store is the chosen drive, in either view. UpdateItem uses it to offer
// Export on the store and Import on a disk.
bool CStorage::IsSysRoot() { return m_drive == 0; }

// Rereads the files of the current kind, down to kListDepth. Cursor and selection are left alone,
// so a caller that changes the kind or the drive has to deal with them.
void CStorage::RefreshList() {
    m_files.clear();
    if (m_directory.isEmpty()) return;
    CMyFileList(m_directory, nameFilter(SysParam.StorageKind), m_files, kListDepth, FileFilter());
}

// An index outside the list changes nothing. The selection survives a change of drive, which is
// why SelectedInList filters it before files are copied or deleted.
void CStorage::OpenDrive(int index) {
    if (index < 0 || index >= drive.size()) return;
    m_cursor = 0;
    m_title = drive[index].name;
    m_directory = drive[index].path;
    RefreshList();
}

void CStorage::init() {
    m_drive = 0;
    m_cursor = 0;
    // Opening the menu only refreshes the drives; passing false keeps the update-script offer from
    // popping up here.
    updateUSB(QString(), false);
    // With the store alone there is nothing to choose, so its files are shown at once. Otherwise
    // the directory stays empty, which is what marks the drive list.
    if (drive.size() == 1) {
        OpenDrive(0);
    } else {
        m_title = drive.isEmpty() ? QString() : drive[0].name;
        m_directory.clear();
    }
    m_pathLabel->setText(m_title);
    show();
}

void CStorage::release() { hide(); }

// Chooses the item for each soft key from the view, the kind, the drives and the number of files.
// For STORAGE_SET on the store with one disk attached and three files, the cells are browser,
// save, load, export, batch and delete.
void CStorage::UpdateItem() {
    CParam* cells[SOFT_KEY_COUNT];
    for (int i = 0; i < SOFT_KEY_COUNT; ++i) cells[i] = m_blank[i];
    if (IsTopView()) {
        cells[0] = m_ok;
    } else {
        const int kind = SysParam.StorageKind;
        cells[0] = m_browser;
        if (kind == STORAGE_SET) cells[1] = m_save;
        if (kind != STORAGE_IMG) cells[2] = m_load;
        if (drive.size() > 1) cells[3] = IsSysRoot() ? static_cast<CParam*>(m_export) : m_import;
        if (m_files.size() >= 2) cells[4] = m_batch;
        if (!m_files.isEmpty()) cells[5] = m_delete;
    }
    Children().clear();
    // The cells are added in key order, blanks included, because SoftKey uses the key as the index
    // into this list.
    for (CParam* c : cells) Add(c, -1);
    SetLineEdit(pLEParam);
}

// Selection -----------------------------------------------------------------

bool CStorage::IsExistInSelFiles(const QFileInfo& file) { return m_selection.contains(file); }

void CStorage::AddFileInSelFiles(const QFileInfo& file) { m_selection.append(file); }

void CStorage::RemovFileFromSelFiles(const QFileInfo& file) { m_selection.removeOne(file); }

// Keeps the selected files that are in the list on show, so that files picked earlier on another
// drive are not copied or deleted unseen.
QList<QFileInfo> CStorage::SelectedInList() const {
    QList<QFileInfo> out;
    for (const QFileInfo& f : m_selection)
        if (m_files.contains(f)) out.append(f);
    return out;
}

// Keys ----------------------------------------------------------------------

RUN_INFO CStorage::Onkey(KBD_KEY key, int) {
    // SoftKey clears this when a load may have destroyed the menu. From then on no member may be
    // touched; only the local result is returned.
    bool closing = true;
    RUN_INFO result = RUN_OK;
    if (IsSoftKey(key)) {
        result = SoftKey(key, closing);
    } else {
        switch (key) {
        case KEY_OK: result = OkKey(); break;
        case KEY_RIGHT: break;
        case KEY_LEFT:
            // An empty directory is the drive list. The old files and cursor may stay, since
            // OpenDrive replaces both.
            if (!IsTopView()) m_directory.clear();
            break;
        case KEY_KNOB_UP: Step(-1); break;
        case KEY_KNOB_DOWN: Step(1); break;
        default: return RUN_NOT_HANDLED;
        }
    }
    if (closing) {
        // Ties the batch item to the selection after every handled key, so picking a single file
        // with OK already turns it to kSelectNone.
        m_batch->SetValue(m_selection.isEmpty() ? kSelectAll : kSelectNone);
        update();
    }
    return result;
}

RUN_INFO CStorage::SoftKey(KBD_KEY key, bool& closing) {
    // Files or disks may have changed since the cells were last laid out, so they are rebuilt
    // before the key is matched to an item.
    UpdateItem();
    CParam* item = Cell(key);
    if (IsTopView()) return key == KEY_F1 ? OkKey() : RUN_OK;
    if (item == m_browser) {
        m_browser->Onkey(key, 1);
        // The browser key may have changed the kind, so the list is reread, and the cursor and
        // selection, which belonged to the old list, are dropped.
        RefreshList();
        m_cursor = 0;
        m_selection.clear();
        return RUN_OK;
    }
    if (item == m_save) return SaveKey();
    if (item == m_load) {
        // Taken before LoadKey runs, because m_files may no longer exist afterwards.
        const QString suffix = m_cursor < m_files.size() ? m_files[m_cursor].suffix() : QString();
        const RUN_INFO r = LoadKey();
        // A settings record or a pattern returns at once: the menus may be gone.
        if (suffix == "set" || suffix == "ddf") closing = false;
        return r;
    }
    if (item == m_export || item == m_import) return m_selection.isEmpty() ? RUN_OK : CopyKey(item == m_export);
    if (item == m_batch) return BatchKey(key);
    if (item == m_delete) return DeleteKey();
    return RUN_OK;
}

RUN_INFO CStorage::OkKey() {
    if (IsTopView()) {
        OpenDrive(m_drive);
        return RUN_OK;
    }
    if (m_cursor >= 0 && m_cursor < m_files.size()) {
        const QFileInfo& f = m_files[m_cursor];
        // OK toggles the file under the cursor in and out of the selection.
        if (IsExistInSelFiles(f))
            RemovFileFromSelFiles(f);
        else
            AddFileInSelFiles(f);
    }
    return RUN_OK;
}

void CStorage::Step(int step) {
    const int n = IsTopView() ? drive.size() : m_files.size();
    int& at = IsTopView() ? m_drive : m_cursor;
    // The remainder of a negative number is negative in C++, so n is added before the second one.
    // From 0 with step -1 and n 4 this gives -1, then 3. An empty list gives 0.
    at = n > 0 ? ((at + step) % n + n) % n : 0;
}

// Proposes the name of the file under the cursor up to its first dot, so "a.b.set" gives "a". The
// new file goes into that file's own folder, which may lie below the drive's, or into the drive's
// folder when the list is empty.
RUN_INFO CStorage::SaveKey() {
    m_selection.clear();
    const bool empty = m_files.isEmpty();
    const int at = m_cursor >= 0 && m_cursor < m_files.size() ? m_cursor : 0;
    QString name = empty ? QString() : m_files[at].fileName().section('.', 0, 0);
    if (KeyBoardRunner) KeyBoardRunner(name);
    if (!IsPlainName(name)) {
        PopPrompt(RUN_INVALID);
        return RUN_INVALID;
    }
    const QString folder = empty ? m_directory : Root::BoardPath(m_files[at].absolutePath());
    ForceSaveSysParam(folder + "/" + name + ".set");
    RefreshList();
    return RUN_OK;
}

RUN_INFO CStorage::LoadKey() {
    if (m_cursor >= m_files.size()) {
        m_cursor = 0;
        return RUN_OK;
    }
    // A copy, not a reference: the list it comes from can vanish while a settings file is loaded.
    const QFileInfo file = m_files[m_cursor];
    m_selection = {file};
    const QString suffix = file.suffix();
    const QString path = Board(file);
    // The suffix alone decides how the file is loaded. One that matches none of the three branches
    // loads nothing and still returns RUN_OK.
    if (suffix == "bsv") {
        const CH_Num ch = CSysParam::GetTopSignCh();
        CSysParam::SetWorkMode(ch, WORK_CONTINUOUS);
        SysParam.GetArbFileInfo(ch) = QFileInfo(path);
        SysParam.SetArb(ch);
    } else if (suffix == "set") {
        if (!LoadSysParam(path)) {
            PopPrompt(RUN_FILE_ERR);
            return RUN_LOAD_REFUSED;
        }
        // Comes last in its branch, since this menu may be gone afterwards; a refused file returns
        // earlier and leaves the menus as they are.
        SysParam.InitChsMenu();
    } else if (suffix == "ddf") {
        if (CDigital::LoadDArbFile(path) != RUN_OK) {
            PopPrompt(RUN_FILE_ERR);
            return RUN_LOAD_REFUSED;
        }
        HWinfo.DigitalType = CDigital::DArb;
        SysParam.SetDigitalCH(OPT_TOGGLE);
    }
    return RUN_OK;
}

RUN_INFO CStorage::BatchKey(KBD_KEY key) {
    m_selection.clear();
    // The value is read before Onkey changes it. With kSelectAll the whole list is taken; with
    // kSelectNone the clearing above is all that is needed.
    if (m_batch->IntValue() == kSelectAll) m_selection = m_files;
    m_batch->Onkey(key, 1);
    return RUN_OK;
}

RUN_INFO CStorage::DeleteKey() {
    for (const QFileInfo& f : SelectedInList()) ::unlink(QFile::encodeName(f.absoluteFilePath()).constData());
    m_selection.clear();
    CommandRunner::SyncFileSystems();
    // Reading the disk again shows what is really left, including a file that could not be
    // removed.
    RefreshList();
    m_cursor = 0;
    return RUN_OK;
}

// Export and Import -----------------------------------------------------------

namespace {

void ShowProgress(CProgressBar& bar, int percent) {
    // Without a parent window the bar stays hidden, but its value is still set and the
    // ProgressShown hook still told.
    if (CProgressBar::Parent && bar.isHidden()) bar.show();
    bar.setValue(percent);
    if (CStorage::ProgressShown) CStorage::ProgressShown(percent);
}

// Every file into the folder (host path) under its own name; true when all
// were copied whole.
bool CopyFiles(const QList<QFileInfo>& files, const QString& folder) {
    CProgressBar bar("Is being copied ...");
    const int n = files.size();
    bool all = true;
    for (int i = 0; i < n; ++i) {
        const auto progress = [&](int64_t size, int64_t remaining) {
            // Each file counts as an equal share of 99 percent, whatever its size. Halfway through
            // the second of two files this is (0.5 + 1) * 99 / 2, cut to 74.
            const int percent = int((double(size - remaining) / double(size) + i) * 99 / n);
            if (percent > 1) ShowProgress(bar, percent);
        };
        if (!StorageCopy::Copy(files[i].absoluteFilePath(), folder + "/" + files[i].fileName(), progress)) {
            qDebug().noquote() << "copy failed:" << CMyFileList::Shown(Board(files[i]));
            // One failure does not stop the rest; it only makes the final result false.
            all = false;
        }
    }
    // Holds at 99 until the file systems are synced, so 100 appears only after the sync call has
    // returned.
    ShowProgress(bar, 99);
    CommandRunner::SyncFileSystems();
    ShowProgress(bar, 100);
    return all;
}

}  // namespace

RUN_INFO CStorage::CopyKey(bool toDisk) {
    const QList<QFileInfo> files = SelectedInList();
    // Export goes to the first USB disk, index 1, however many are attached; import goes to the
    // store, index 0. If that disk has gone from the list, nothing is done.
    const int target = toDisk ? 1 : 0;
    if (files.isEmpty() || target >= drive.size()) return RUN_OK;
    const QString folder = drive[target].path;
    const QString host = Root::Path(folder);
    // A missing target folder is created, parents included; only if that fails is the copy
    // refused.
    if (!QFileInfo(host).isDir() && !QDir().mkpath(host)) {
        if (toDisk) qDebug().noquote() << "creat dir erro:" << folder + "/";
        return RUN_LOAD_REFUSED;
    }
    if (!CopyFiles(files, host)) {
        PopPrompt(RUN_FILE_ERR);
        return RUN_LOAD_REFUSED;
    }
    CMessageBox::SetTopMsg(QString::fromUtf8(*CLan::TStr(toDisk ? TXT_SAVED_DISK : TXT_SAVED_HERE)), kNoticeMs);
    return RUN_OK;
}
