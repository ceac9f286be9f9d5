#pragma once
// The main window with the storage menu on a fresh board: the internal
// store's size fixed, USB disks laid out as folders "/media/sdX" with their
// sizes, and every message box that opens answered by a script of keys and
// waits, its texts recorded.
#include "Param/dialogs/CMessageBox.h"
#include "core/state/CSysParam.h"
#include "core/record/StorePaths.h"
#include "platform/seams/DiskSpace.h"
#include "platform/seams/Root.h"
#include "shell/menus/CStorage.h"
#include "shell/tests/PanelFixture.h"

#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QVariant>
#include <deque>
#include <functional>
#include <string>

class StorageTest : public PanelTest {
protected:
    // How a box that opens is answered: a soft key, or its time passing.
    struct Answer {
        KBD_KEY key;
        int waitMs;                   // with KEY_NONE
        std::function<void()> first;  // done while the box is open, before the answer
    };
    static Answer Press(KBD_KEY key, std::function<void()> first = {}) { return {key, 0, std::move(first)}; }
    static Answer Wait(int ms) { return {KEY_NONE, ms, {}}; }

    void SetUp() override {
        DiskSpace::SetSource([](const std::string& path, DiskSpace::Space& out) {
            if (path != StorePaths::UserStore) return false;
            out = {kStoreTotal, kStoreFree};
            return true;
        });
        board.root.write("/proc/scsi/usb-storage/1", "");
        SysParam.StorageKind = STORAGE_BSV;  // as at power-up
        BeforeStart();
        PanelTest::SetUp();  // its first housekeeping tick included
    }
    // What a test lays out before the window starts.
    virtual void BeforeStart() {}
    void TearDown() override {
        PanelTest::TearDown();
        DiskSpace::SetSource(nullptr);
        CStorage::KeyBoardRunner = savedKeyBoard_;
        CStorage::ProgressShown = nullptr;
    }

    CStorage* Storage() const { return dynamic_cast<CStorage*>(SysParam.pStorage); }

public:
    // A disk folder with its sizes (no size file: the simulation's defaults).
    void Disk(const QString& name, qint64 total = -1, qint64 free = -1) const {
        QDir().mkpath(board.root.file("/media/" + name));
        if (total >= 0)
            board.root.write("/run/disks/" + name, QByteArray::number(total) + " " + QByteArray::number(free) + "\n");
    }
    void Put(const QString& boardPath, const QByteArray& bytes = "x") const { board.root.write(boardPath, bytes); }

protected:

    // Runs f; each message box opening meanwhile takes the next answer (and
    // is left to time out after its own wait when the answers run out).
    template <typename F>
    void WithBoxes(std::deque<Answer> answers, F f) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (CMessageBox::Instance != 1) return;
            for (QDialog* d : CMessageBox::Parent->findChildren<QDialog*>()) {
                if (!d->isVisible() || d->property("seen").toBool()) continue;
                d->setProperty("seen", true);
                QString shown;
                for (QLabel* l : d->findChildren<QLabel*>()) shown += l->text() + "|";
                boxes << shown;
                commandsAtBox << Commands().size();
                const Answer a = answers.empty() ? Wait(kLongestBoxMs) : answers.front();
                if (!answers.empty()) answers.pop_front();
                if (a.first) a.first();
                if (a.key != KEY_NONE)
                    ui->FilterKey(0, a.key);
                else
                    time.clock().Advance(int64_t(a.waitMs) * 1000);
                return;
            }
        });
        poll.start(0);
        f();
        poll.stop();
        Settle();
    }

    // A key to the menus, boxes answered by time.
    RUN_INFO Key(KBD_KEY key) {
        RUN_INFO r = RUN_NOT_HANDLED;
        WithBoxes({}, [&] { r = SysParam.Onkey(key, 1); });
        return r;
    }
    // The Storage key (twice when the menu is on top): it opens anew.
    void Open() {
        if (CSysParam::GetTopMenu() == SysParam.pStorage) ui->OnKey(KEY_STORAGE);
        ui->OnKey(KEY_STORAGE);
        Settle();
        ASSERT_EQ(CSysParam::GetTopMenu(), SysParam.pStorage);
    }
    // The file names of the list as the board sees them.
    QStringList Listed() const {
        QStringList out;
        for (const QFileInfo& f : Storage()->Files()) out << Root::BoardPath(f.absoluteFilePath());
        return out;
    }
    // Moves the cursor onto the file and returns its index, or -1.
    int CursorTo(const QString& boardPath) {
        const int at = Listed().indexOf(boardPath);
        if (at < 0) return -1;
        while (Storage()->Cursor() != at) Key(KEY_KNOB_DOWN);
        return at;
    }
    void TypeName(const QString& name) {
        static QString typed;
        typed = name;
        CStorage::KeyBoardRunner = [](QString& text) { text = typed; };
    }
    // Command-log lines that start with the program's name.
    QStringList Ran(const QString& program) const {
        QStringList out;
        for (const QString& l : Commands())
            if (l.startsWith(program + " ")) out << l;
        return out;
    }
    static QString Store(const QString& name) { return QString(StorePaths::UserStore) + "/" + name; }

    static constexpr uint64_t kStoreTotal = 8000000000;
    static constexpr uint64_t kStoreFree = 2000000000;
    static constexpr int kLongestBoxMs = 600000;

    QStringList boxes;
    QList<int> commandsAtBox;  // command-log lines when each box opened

private:
    CStorage::KeyBoardFn savedKeyBoard_ = CStorage::KeyBoardRunner;
};

inline QString FileErrorBox() { return "Message|The file data or parameter errors.|"; }
