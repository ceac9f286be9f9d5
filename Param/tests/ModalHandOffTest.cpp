// Queued work from other threads runs inside a modal dialog's nested loop.
// A box it opens there must leave the open dialog in charge of the keys
// when it closes, so no key reaches the menu under the dialog.
#include "Param/dialogs/CMessageBox.h"
#include "Param/items/CMyStr.h"
#include "Param/dialogs/CPopList.h"
#include "Param/tests/DialogFixture.h"
#include "platform/seams/GuiThread.h"

#include <QCoreApplication>
#include <atomic>
#include <memory>
#include <thread>

namespace {
const char* const kHandOffNames[] = {"Sine", "Square", "Ramp"};
}

TEST_F(DialogTest, RemoteWorkThatOpensABoxInsideAPopListGivesTheListItsKeysBack) {
    std::vector<std::unique_ptr<CMyStr>> own;
    QVector<CMyStr*> entries;
    for (int i = 0; i < 3; ++i) {
        own.push_back(std::make_unique<CMyStr>(const_cast<const char**>(&kHandOffNames[i]), i, false));
        entries.append(own.back().get());
    }
    bool boxShown = false;
    bool listHasKeys = false;
    QTimer::singleShot(0, ui_.get(), [&] {
        std::atomic<bool> done{false};
        std::thread remote([&] {
            // What a remote parameter write may do: a refusal shown for a while.
            GuiThread::Run([&] {
                CMessageBox box("Message", "Waveform is limited.", true, 100, "Ok", "Cancel");
                boxShown = CMessageBox::Instance == 1;
            });
            done = true;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        remote.join();
        listHasKeys = bool(ui_->KeyFilter) && Shown<CPopList>() != nullptr;
        Press(KEY_0 + 2);
    });
    // Only a guard against a hang: a loaded machine may take seconds.
    QTimer::singleShot(20000, ui_.get(), [this] {
        if (CPopList* list = Shown<CPopList>()) {
            ADD_FAILURE() << "the list never got its key";
            list->close();
        }
    });
    const int chosen = CPopList::Open(ui_.get(), 0, 1, entries);
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(listHasKeys);
    EXPECT_EQ(chosen, 2);
    EXPECT_FALSE(bool(ui_->KeyFilter)) << "the list gives back what it found";
}
