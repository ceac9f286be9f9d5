// The real main window on a simulated board, in every language: one screen
// per function, mode, panel and menu, kept in <build>/artefacts/screens/ and
// put together as one contact sheet per language, for a look by eye. Not a
// test: the panel-mock target runs it.
#include "core/record/ChannelState.h"
#include "core/record/HWinfo.h"
#include "platform/seams/DiskSpace.h"
#include "shell/tests/PanelFixture.h"
#include "tools/imagegen/Artefacts.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <functional>
#include <vector>

namespace {

// The packs in the order of the language choice (their names sorted).
const char* const kLanguages[] = {"English", "ChineseSimplified", "ChineseTraditional", "Korean"};

struct Screen {
    const char* name;
    std::function<void(HWinfoRecord&)> settings;  // what the stored record holds at start-up
    std::vector<KBD_KEY> keys;                    // pressed after start-up
    std::function<void(const TempRoot&)> board = {};  // what the board holds besides
};

void Ch1On(HWinfoRecord& r) { r.ChOnBits |= 1; }
void BothOn(HWinfoRecord& r) { r.ChOnBits |= 3; }
void Panels(HWinfoRecord& r) { r.ChOnBits |= 0xC; }

// A USB disk of 800 MB with 200 MB free beside the internal store.
void UsbDisk(const TempRoot& root) {
    root.write("/proc/scsi/usb-storage/1", "");
    root.write(QString(DiskSpace::kSimDisks) + "sda1", "800000000 200000000\n");
    QDir().mkpath(root.file("/media/sda1"));
}

// No disk: the screens of the next language start without it.
void NoUsbDisk(const TempRoot& root) {
    for (const char* path : {"/proc/scsi/usb-storage", "/run/disks", "/media/sda1"})
        QDir(root.file(path)).removeRecursively();
}

std::function<void(HWinfoRecord&)> Mode(int work, int wave = WAVE_SINE, int type = MOD_AM) {
    return [work, wave, type](HWinfoRecord& r) {
        Ch1On(r);
        r.Ch[0].WorkMode = work;
        r.Ch[0].ModType = type;
        r.Ch[0].BaseWave = wave;
    };
}

std::function<void(HWinfoRecord&)> Burst(int type) {
    return [type](HWinfoRecord& r) {
        Mode(WORK_BURST)(r);
        r.Ch[0].BurstType = type;
    };
}

std::function<void(HWinfoRecord&)> Digital(int type) {
    return [type](HWinfoRecord& r) {
        r.DigitalType = type;
        r.ChOnBits |= 8;
    };
}

const std::vector<Screen>& Screens() {
    static const std::vector<Screen> screens = {
        {"sine", Ch1On, {KEY_SINE}},
        {"square", Ch1On, {KEY_SQUARE}},
        {"ramp", Ch1On, {KEY_RAMP}},
        {"pulse", Ch1On, {KEY_PULSE}},
        {"noise", Ch1On, {KEY_NOISE}},
        {"arb", Ch1On, {KEY_ARB}},
        {"harmonic", Ch1On, {KEY_HARMONIC}},
        {"dc", Ch1On, {KEY_DC}},
        {"am", Mode(WORK_AM, WAVE_SINE, MOD_AM), {}},
        {"fm", Mode(WORK_FM, WAVE_SINE, MOD_FM), {}},
        {"pm", Mode(WORK_PM, WAVE_SINE, MOD_PM), {}},
        {"ask", Mode(WORK_ASK, WAVE_SINE, MOD_ASK), {}},
        {"fsk", Mode(WORK_FSK, WAVE_SINE, MOD_FSK), {}},
        {"psk", Mode(WORK_PSK, WAVE_SINE, MOD_PSK), {}},
        {"bpsk", Mode(WORK_BPSK, WAVE_SINE, MOD_BPSK), {}},
        {"qpsk", Mode(WORK_QPSK, WAVE_SINE, MOD_QPSK), {}},
        {"osk", Mode(WORK_OSK, WAVE_SINE, MOD_OSK), {}},
        {"qam", Mode(WORK_QAM, WAVE_SINE, MOD_QAM), {}},
        {"pwm", Mode(WORK_PWM, WAVE_PULSE, MOD_PWM), {}},
        {"sum", Mode(WORK_SUM, WAVE_SINE, MOD_SUM), {}},
        {"sweep", Mode(WORK_SWEEP), {}},
        {"burst-ncycle", Burst(BURST_NCYCLE), {}},
        {"burst-gated", Burst(BURST_GATED), {}},
        {"burst-infinite", Burst(BURST_INFINITE), {}},
        {"both-channels", BothOn, {KEY_CH2, KEY_RAMP}},
        {"narrow-arb-qam",
         [](HWinfoRecord& r) {
             BothOn(r);
             Panels(r);
             r.Ch[0].BaseWave = WAVE_ARB;
             r.Ch[1].WorkMode = WORK_QAM;
             r.Ch[1].ModType = MOD_QAM;
         },
         {KEY_CH1}},
        {"counter", [](HWinfoRecord& r) { r.ChOnBits |= 4; }, {KEY_COUNTER}},
        {"digital-uart", Digital(0), {KEY_DIGITAL}},
        {"digital-i2c", Digital(1), {KEY_DIGITAL}},
        {"digital-spi", Digital(2), {KEY_DIGITAL}},
        {"digital-arb", Digital(3), {KEY_DIGITAL}},
        {"small-panels", [](HWinfoRecord& r) { Ch1On(r); Panels(r); }, {KEY_SINE}},
        {"channel-config", Ch1On, {KEY_SINE, KEY_PAGE}},
        {"user", Ch1On, {KEY_USER}},
        {"storage", Ch1On, {KEY_STORAGE}},
        {"storage-over-digital", Ch1On, {KEY_DIGITAL, KEY_STORAGE}},
        {"storage-drives", Ch1On, {KEY_STORAGE}, UsbDisk},
        {"utility-over-panels", Ch1On, {KEY_DIGITAL, KEY_COUNTER, KEY_UTILITY}},
        {"utility", Ch1On, {KEY_UTILITY}},
        {"utility-f1", Ch1On, {KEY_UTILITY, KEY_F1}},
        {"utility-f2", Ch1On, {KEY_UTILITY, KEY_F2}},
        {"utility-f3", Ch1On, {KEY_UTILITY, KEY_F3}},
        {"utility-f4", Ch1On, {KEY_UTILITY, KEY_F4}},
        {"utility-f5", Ch1On, {KEY_UTILITY, KEY_F5}},
        {"utility-f6", Ch1On, {KEY_UTILITY, KEY_F6}},
        {"utility-lan-manual", [](HWinfoRecord& r) { Ch1On(r); r.LanMode = 1; }, {KEY_UTILITY, KEY_F6}},
        {"help", Ch1On, {KEY_HELP}},
    };
    return screens;
}

// A sheet shows twelve screens at half size, each under its name.
constexpr int kColumns = 4;
constexpr int kPerSheet = 12;
constexpr int kScale = 2;
constexpr int kLabelH = 20;
constexpr int kBoxMs = 5000;  // longer than any message box stays

}  // namespace

class ScreenSheet : public PanelTest {
protected:
    QImage Take(int language, const Screen& s) {
        // A message box that opens on the way (a refusal, a missing file)
        // runs its own loop: its time passes, then the screen is taken.
        QTimer boxes;
        QObject::connect(&boxes, &QTimer::timeout, [&] {
            if (CMessageBox::Instance == 1) time.clock().Advance(kBoxMs * 1000);
        });
        boxes.start(0);
        Stop();
        StoreSettings([&](HWinfoRecord& r) {
            r.Language = language;
            if (s.settings) s.settings(r);
        });
        NoUsbDisk(board.root);
        if (s.board) s.board(board.root);
        Start();
        delete ui->pKeyThread;
        ui->pKeyThread = nullptr;
        Run(500);
        for (KBD_KEY k : s.keys) {
            ui->OnKey(k);
            Run(300);
        }
        boxes.stop();
        return ui->ScreenImage();
    }
};

TEST_F(ScreenSheet, EveryFunctionAndMenuInEachLanguage) {
    const std::vector<Screen>& screens = Screens();
    const int cellH = 480 / kScale + kLabelH;
    for (int lang = 0; lang < 4; ++lang) {
        QImage sheet;
        QPainter p;
        for (int i = 0; i < int(screens.size()); ++i) {
            const int at = i % kPerSheet;
            if (at == 0) {
                sheet = QImage(kColumns * 800 / kScale, kPerSheet / kColumns * cellH, QImage::Format_RGB32);
                sheet.fill(Qt::black);
                p.begin(&sheet);
                p.setPen(Qt::white);
            }
            const QImage shot = Take(lang, screens[i]);
            Keep(shot, QString("screens/") + kLanguages[lang] + "/" + screens[i].name + ".png");
            const QPoint corner(at % kColumns * 800 / kScale, at / kColumns * cellH);
            p.drawImage(QRect(corner + QPoint(0, kLabelH), QSize(800 / kScale, 480 / kScale)),
                        shot.convertToFormat(QImage::Format_RGB32).rgbSwapped());
            p.drawText(QRect(corner, QSize(800 / kScale, kLabelH)), Qt::AlignCenter, screens[i].name);
            if (at == kPerSheet - 1 || i + 1 == int(screens.size())) {
                p.end();
                const QString name = QString("screens/sheet-%1-%2.png").arg(kLanguages[lang]).arg(i / kPerSheet + 1);
                ASSERT_TRUE(sheet.save(ArtefactDir() + "/" + name)) << name.toStdString();
            }
        }
    }
}
