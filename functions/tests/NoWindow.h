#pragma once
// A face's window that does nothing: for tests of the record and the codes,
// which need no main window; a test overrides what it watches.
#include "functions/RemoteFace.h"

#include <QImage>
#include <QString>

struct NoWindow : RemoteWindow {
    void Key(int) override {}
    void StepKey(int) override {}
    void RemoteChanged() override {}
    void Screenshot(QImage*) override {}
    void InitUI(int) override {}
    void UpdateUI() override {}
    void SyncOpt(int, int) override {}
    QString SysInfoLine(int) override { return QString(); }
    void SetBrightness(int) override {}
};
