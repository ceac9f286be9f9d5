#pragma once
#include "mediaflash/Cmediaflash.h"
#include "platform/seams/Clock.h"
#include "platform/seams/CommandRunner.h"
#include "testsupport/FakeHalBus.h"
#include "testsupport/TempRoot.h"
#include "testsupport/UpdateKeys.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// A virtual clock that lets the test act while the watcher sleeps on it.
class HookClock : public Clock::Source {
public:
    int64_t NowUs() override { return now_; }
    void SleepUs(int64_t us) override {
        if (onSleep) onSleep(us);
        if (us > 0) now_ += us;
        slept_ += us;
    }
    int64_t sleptMs() const { return slept_ / 1000; }
    std::function<void(int64_t)> onSleep;

private:
    int64_t now_ = 0;
    int64_t slept_ = 0;
};

// One watcher on a fresh root, its private bus with the fake HAL, the update
// key installed, the reboot counted instead of ending the test, and the
// diagnostic lines collected.
class WatcherTest : public testing::Test {
public:
    explicit WatcherTest(bool withHal = true);
    ~WatcherTest() override;

    static const QByteArray& Body();
    static QString Udi(const QString& disk) { return FakeHalBus::VolumeUdi(disk); }

    // A signed update file directly on a disk, under the given name.
    void PutSigned(const QString& disk, const QString& name = "ZKR7XXX", const QByteArray& body = Body());
    // Starts the watcher (after the test has laid out what start-up sees).
    void Start();
    // HAL plugs the disk; returns once the watcher's slot has run.
    void Plug(const QString& disk);
    bool Logged(const QString& start) const;
    QByteArray Commands() const { return root.read(CommandRunner::kLogPath); }

    TempRoot root;
    HookClock clock;
    FakeHalBus bus;
    std::unique_ptr<Cmediaflash> watcher;
    int reboots = 0;
    QStringList lines() const;
};
