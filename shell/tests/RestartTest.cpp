// A stop and a start on the same root bring back the screen that was left:
// the function or mode on top, its menu, its soft keys and its values.
#include "core/record/HWinfo.h"
#include "shell/tests/PanelFixture.h"
#include "testsupport/PictureCompare.h"

#include <QImage>

#include <functional>
#include <string>

namespace {

struct Left {
    std::string name;
    std::function<void()> choose;  // a record pick made earlier (mode kinds), or nothing
    std::vector<KBD_KEY> keys;
};

class RestartTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        CopyShipped("/home/ArbWaveLib/");  // Arb opens the library's first wave
        // A box left open would hold the test: it is counted and its time passes.
        QObject::connect(&boxes_, &QTimer::timeout, [this] {
            if (CMessageBox::Instance != 1) return;
            ++boxesShown_;
            time.clock().Advance(10'000'000);
        });
        boxes_.start(0);
    }
    void Restart() {
        Stop();
        Start();
        delete ui->pKeyThread;
        ui->pKeyThread = nullptr;
        Settle();
        Run(1000);
    }

    QTimer boxes_;
    int boxesShown_ = 0;
};

std::vector<Left> States() {
    std::vector<Left> s = {
        {"sine", {}, {KEY_SINE}},         {"square", {}, {KEY_SQUARE}}, {"ramp", {}, {KEY_RAMP}},
        {"pulse", {}, {KEY_PULSE}},       {"noise", {}, {KEY_NOISE}},   {"arb", {}, {KEY_ARB}},
        {"harmonic", {}, {KEY_HARMONIC}}, {"dc", {}, {KEY_DC}},         {"sweep", {}, {KEY_SWEEP}},
    };
    for (int kind = 0; kind < MOD_TYPE_COUNT; ++kind)
        s.push_back({"modulation kind " + std::to_string(kind), [kind] { HWinfo.Ch[0].ModType = kind; },
                     // PWM takes only a pulse carrier.
                     kind == MOD_PWM ? std::vector<KBD_KEY>{KEY_PULSE, KEY_MOD} : std::vector<KBD_KEY>{KEY_MOD}});
    for (int type : {BURST_NCYCLE, BURST_GATED, BURST_INFINITE})
        s.push_back({"burst type " + std::to_string(type), [type] { HWinfo.Ch[0].BurstType = type; }, {KEY_BURST}});
    return s;
}

TEST_F(RestartTest, TheScreenLeftComesBack) {
    for (const Left& l : States()) {
        SCOPED_TRACE(l.name);
        StoreSettings([](HWinfoRecord&) {});  // every case from the factory settings
        Restart();
        if (l.choose) l.choose();
        for (KBD_KEY key : l.keys) ui->OnKey(key);
        Run(3000);  // the housekeeping tick saves the record
        const QImage before = ui->ScreenImage();
        Restart();
        const QImage after = ui->ScreenImage();
        EXPECT_EQ(PictureCompare::Differences(before, after), 0);
        EXPECT_EQ(boxesShown_, 0);
        boxesShown_ = 0;
    }
}

}  // namespace
