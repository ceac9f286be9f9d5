#pragma once
// A basic-group test with a shown main window, the shipped pictures and the
// English texts: for what loads files or opens dialogs and message boxes.
#include "Param/dialogs/CMessageBox.h"
#include "Param/tests/DialogFixture.h"
#include "functions/tests/BasicGroupFixture.h"

template <class Group>
class WindowedGroupTest : public BasicGroupTest<Group> {
protected:
    void SetUp() override {
        BasicGroupTest<Group>::SetUp();
        QDir().mkpath(this->board_.root.file("/home"));
        QFile::link(WAVEGEN_SOURCE_DIR "/data/home/images", this->board_.root.file("/home/images"));
        CLan().MakeLPKEnglish();
        ui_ = std::make_unique<PanelWindow>();
        ui_->show();
        CMessageBox::SetParent(ui_.get());
    }
    void TearDown() override {
        this->group_.reset();
        CMessageBox::SetParent(nullptr);
        ui_.reset();
        CLan::ClearLanMap(LanMemMap, LanMapCount);
        BasicGroupTest<Group>::TearDown();
    }
    std::unique_ptr<PanelWindow> ui_;
};
