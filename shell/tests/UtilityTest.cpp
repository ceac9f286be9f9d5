// The utility menu in the running main window: its tree and columns, the
// information block, the date answer on every key, and the System and IO
// Setting menus with what they apply to the panel and the FPGAs.
#include "Param/dialogs/CMessageBox.h"
#include "Param/items/CNullButton.h"
#include "Param/items/CParamStr.h"
#include "Param/menu/MenuRegistry.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "functions/channel/CChCongfig.h"
#include "functions/user/CUserSetDir.h"
#include "platform/seams/FpgaReg.h"
#include "shell/menus/CIOSeting.h"
#include "shell/menus/CLanConfig.h"
#include "shell/menus/CLanguage.h"
#include "shell/menus/CSys.h"
#include "shell/menus/CUtility.h"
#include "shell/menus/SYSInfo.h"
#include "shell/tests/PanelFixture.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <cstring>
#include <vector>

namespace {

TEST(UtilityDate, MonthNumberAndTheDayAsTheCompilerWritesIt) {
    const struct {
        const char* date;
        const char* num;
    } cases[] = {
        {"Sep 12 2023", "0912"}, {"Mar  5 2024", "03 5"}, {"Jan 31 2025", "0131"},
        {"Nov  1 2020", "11 1"}, {"Dec 24 2021", "1224"}, {"xyz 07 2022", "1207"},
    };
    for (const auto& c : cases) EXPECT_EQ(CUtility::DateNum(c.date), c.num) << c.date;
    EXPECT_EQ(CUtility::GetDateNum(), CUtility::DateNum(CSetParam::GetSoftDate()));
}

// The pixels a line of the information block covers, drawn as the screen draws it.
QRect InfoInk(const QFont& font, int line, const QString& text) {
    const QRect rect = CUtility::InfoLine(line);
    QImage image(rect.right() + 1, rect.bottom() + 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setPen(Qt::white);
        CUtility::DrawInfoLine(p, font, line, text);
    }
    QRect ink;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) ink |= QRect(x, y, 1, 1);
    return ink;
}

// The DAC words as address and data, without the frame bit.
std::vector<uint32_t> Low16(std::vector<uint32_t> words) {
    for (uint32_t& w : words) w &= 0xFFFF;
    return words;
}

class UtilityTest : public PanelTest {
protected:
    CUtility* utility() const { return dynamic_cast<CUtility*>(SysParam.pUtility); }
    CParam* Child(int i) const { return (*utility())[i]; }
    void Key(KBD_KEY key) {
        ui->KeyStepSlots(key);
        Settle();
    }
    void Open() {
        ASSERT_NE(utility(), nullptr);
        Key(KEY_UTILITY);
        ASSERT_EQ(CSysParam::GetTopMenu(), utility());
    }
    void SetInfo(int entry, const char* text) {
        std::memset(SYSInfo[entry], 0, SYSINFO_SIZE);
        std::strncpy(SYSInfo[entry], text, SYSINFO_SIZE - 1);
    }
    // The texts of the message box that opens during the key; its time passes.
    QString KeyWithBox(KBD_KEY key, int ms) {
        return BoxTexts(ms, [&] { Key(key); });
    }
    QByteArray Brightness() const { return board.root.read(CBackLight::kBrightnessPath); }
};

TEST_F(UtilityTest, UtilityKeyOpensTheSetUpMenus) {
    Open();
    EXPECT_TRUE(utility()->isVisible());
    EXPECT_EQ(utility()->CH(), CH_SYSTEM);
    EXPECT_STREQ(utility()->GetName(), "Utility");
    ASSERT_EQ(utility()->Size(), 7);
    const struct {
        const char* name;
        bool menu;
    } children[] = {{"CH1 Config", true},  {"CH2 Config", true}, {"System", true}, {"IO Setting", true},
                    {"User Setting", true}, {"LAN Config", true}, {"CH Copy", false}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(Child(i)->GetName(), children[i].name) << i;
        auto* menu = dynamic_cast<CDirectory*>(Child(i));
        EXPECT_EQ(menu != nullptr, children[i].menu) << i;
        if (menu) {
            EXPECT_EQ(menu->ParentMenu(), utility()) << "Left returns to the utility menu: " << i;
        }
    }
    EXPECT_EQ(dynamic_cast<CChCongfig*>(Child(0))->CH(), CH1);
    EXPECT_EQ(dynamic_cast<CChCongfig*>(Child(1))->CH(), CH2);
    EXPECT_NE(dynamic_cast<CSys*>(Child(2)), nullptr);
    EXPECT_NE(dynamic_cast<CIOSeting*>(Child(3)), nullptr);
    EXPECT_NE(dynamic_cast<CUserSetDir*>(Child(4)), nullptr);
    EXPECT_EQ(Child(4)->Size(), 6);
    EXPECT_EQ(dynamic_cast<CLanConfig*>(Child(5)), utility()->LanMenu());
    ASSERT_EQ(Child(6)->Size(), 3);
    EXPECT_EQ(Child(6)->GetMenuType(), MenuTypes(MT_POPLIST));
    const char* copies[] = {"1-->2", "1<--2", "1<->2"};
    for (int copy : {0, 1, 2}) {
        HWinfo.CopyMode = copy;
        EXPECT_EQ(Child(6)->GetParamStr(), copies[copy]);
    }

    // Each soft key opens its entry over the utility screen; CH Copy is on
    // the second page.
    const struct {
        KBD_KEY key;
        int child;
    } opens[] = {{KEY_F1, 0}, {KEY_F2, 1}, {KEY_F3, 2}, {KEY_F4, 3}, {KEY_F5, 4}, {KEY_F6, 5}};
    for (const auto& o : opens) {
        Key(KEY_LEFT);
        ASSERT_EQ(MenuRegistry::ActiveMenu(), utility()) << o.child;
        Key(o.key);
        EXPECT_EQ(MenuRegistry::ActiveMenu(), Child(o.child)) << o.child;
        EXPECT_TRUE(utility()->isVisible()) << o.child;
    }
    Key(KEY_LEFT);
    Key(KEY_PAGE);
    EXPECT_EQ(utility()->Sel(), 6);
    Key(KEY_UTILITY);
    EXPECT_FALSE(utility()->isVisible()) << "pressed again: back to the channel";
    EXPECT_EQ(CSysParam::GetTopMenu(), SysParam[CSysParam::GetTopSignCh()][SLOT_TOP]);
}

// The entries init the utility menu from their own init; the utility's init
// must stay on its screen whichever entry is selected.
TEST_F(UtilityTest, InitWithAnyEntrySelectedOnlyShowsTheScreen) {
    for (int i = 0; i < utility()->Size(); ++i) {
        utility()->release();
        utility()->Sel(i);
        utility()->init();
        EXPECT_TRUE(utility()->isVisible()) << i;
        Child(i)->init();
        EXPECT_TRUE(utility()->isVisible()) << i;
    }
}

TEST_F(UtilityTest, ColumnsListTheEntriesValues) {
    auto* ch1 = dynamic_cast<CDirectory*>(Child(0));
    auto* ch2 = dynamic_cast<CDirectory*>(Child(1));
    auto* io = dynamic_cast<CDirectory*>(Child(3));
    QVector<CParam*> left = ch1->Children() + io->Children();
    left << Child(6) << utility()->IpRow();
    EXPECT_EQ(utility()->Column(0), left);
    EXPECT_EQ(utility()->Column(1), ch2->Children());
    EXPECT_EQ(utility()->Column(2), dynamic_cast<CDirectory*>(Child(2))->Children());
    EXPECT_STREQ(utility()->IpRow()->GetName(), "IP Addr");

    // Blank and Return items take no row.
    CDirectory menu(CH_SYSTEM, nullptr, MT_DIR, nullptr);
    CNullButton blank;
    CParamLabel back(CH_SYSTEM, CLan::MStr(MSTR_INDEX(6)), 0);
    back.SetMenuType(MT_RETURN);
    CParamLabel item(CH_SYSTEM, CLan::MStr(MSTR_INDEX(6)), 0);
    for (CParam* p : {static_cast<CParam*>(&blank), static_cast<CParam*>(&item), static_cast<CParam*>(&back)})
        menu.Add(p, -1);
    QVector<CParam*> column;
    utility()->AppendRow(column, menu);
    EXPECT_EQ(column, QVector<CParam*>{&item});
}

TEST_F(UtilityTest, InformationBlock) {
    board.sim().Script(CH1, FpgaReg::LogicVer, {0x85});
    board.sim().Script(CH1, FpgaReg::LogicBuild, {42});
    board.sim().Script(CH1, FpgaReg::LogicDate, {0x12345678});
    CSysParam::SetSN("SN0042");
    const QString date = CUtility::GetDateNum();
    const struct {
        const char* info[4];
        QStringList lines;
    } cases[] = {
        {{"Model X", "V2.00.RV1", "HW1.3", "fifth"},
         {"Model X SN:SN0042", "Software Version: V2.00.RV1." + date, "Logical  Version: HW1.3.3412",
          "Hardware Version: HW1.3", "fifth"}},
        {{"Model X", "V2.00.B7", "HW1.3", ""},
         {"Model X SN:SN0042", "Software Version: V1.11.0039", "Logical  Version: V2.05.0042",
          "Hardware Version: HW1.3", ""}},
        {{"Model X", "v2.00.rv1", "HW1.3", ""},
         {"Model X SN:SN0042", "Software Version: V1.11.0039", "Logical  Version: V2.05.0042",
          "Hardware Version: HW1.3", ""}},
        // no "/home/SYSINFO"
        {{"", "", "", ""},
         {" SN:SN0042", "Software Version: V1.11.0039", "Logical  Version: V2.05.0042", "Hardware Version: ",
          ""}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i) SetInfo(i, c.info[i]);
        EXPECT_EQ(utility()->InfoLines(), c.lines) << c.info[1];
    }
}

// The information block stands under the LAN page with the same outer
// edges, as the shipped pictures draw them, and every line of it keeps a
// 3-px gap to the block's frame in each language, with the shipped system
// information.
TEST_F(UtilityTest, TheInformationBlockLinesUpWithTheLanPageAndItsLinesKeepClearOfItsFrame) {
    constexpr int kFrameGap = 3;
    const QString images = WAVEGEN_SOURCE_DIR "/data/home/images/";
    const QImage window = QImage(images + "Utility.png").convertToFormat(QImage::Format_ARGB32);
    const QImage lan = QImage(images + "LAN.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(window.isNull() || lan.isNull());
    const QRect page = CUtility::LanPage();
    ASSERT_EQ(page.size(), lan.size());
    // The page's outermost drawn columns along its middle row.
    int pageLeft = lan.width(), pageRight = -1;
    for (int x = 0; x < lan.width(); ++x)
        if (qAlpha(lan.pixel(x, lan.height() / 2)) > 0) {
            pageLeft = std::min(pageLeft, x + page.left());
            pageRight = x + page.left();
        }
    // The block's one-pixel frame: the first columns off its inside colour.
    const int y = CUtility::InfoLine(2).center().y(), centre = page.center().x();
    const QRgb inside = window.pixel(centre, y);
    int left = centre, right = centre;
    while (left > 0 && window.pixel(left, y) == inside) --left;
    while (right + 1 < window.width() && window.pixel(right, y) == inside) ++right;
    EXPECT_EQ(left, pageLeft) << "the block's left edge against the LAN page's";
    EXPECT_EQ(right, pageRight) << "the block's right edge against the LAN page's";

    QFile shipped(WAVEGEN_SOURCE_DIR "/data/home/SYSINFO");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QList<QByteArray> info = shipped.readAll().split('\n');
    ASSERT_GE(info.size(), 4);
    CSysParam::SetSN("0000000000");
    for (int lang = 0; lang < 4; ++lang) {
        Stop();
        StoreSettings([&](HWinfoRecord& r) { r.Language = lang; });
        Start();
        delete ui->pKeyThread;
        ui->pKeyThread = nullptr;
        Settle();
        for (int i = 0; i < 4; ++i) SetInfo(i, info[i].constData());
        Open();
        utility()->ensurePolished();
        const QStringList lines = utility()->InfoLines();
        for (int i = 0; i < lines.size(); ++i) {
            const QRect ink = InfoInk(utility()->font(), i, lines[i]);
            if (ink.isNull()) continue;
            EXPECT_GE(ink.left() - (left + 1), kFrameGap) << lang << " \"" << lines[i].toStdString() << "\" from " << ink.left();
            EXPECT_GE(right - 1 - ink.right(), kFrameGap) << lang << " \"" << lines[i].toStdString() << "\" to " << ink.right();
        }
    }
}

// After the PC link has answered a date query, every key of the utility
// menu shows that answer in the status line for 5 s.
TEST_F(UtilityTest, EveryKeyShowsTheDateAnswer) {
    Open();
    const char* answer = "S:Sep 12 2023 10:11:12; L:3412";
    CSetParam::SoftAndLogicDate(answer);
    for (KBD_KEY key : {KEY_KNOB_DOWN, KEY_KNOB_UP}) {
        ui->TopMsg.clear();
        Run(1000);
        Key(key);
        EXPECT_EQ(ui->TopMsg, answer) << key;
        EXPECT_EQ(ui->TopMsgTimeOut, Now() + 5000) << key;
    }
    Run(5100);
    ui->SysTimer_Slots();
    EXPECT_NE(ui->TopMsg, answer);
}

TEST_F(UtilityTest, StoredBacklightAndClockAreAppliedAtStartUp) {
    Stop();
    StoreSettings([](HWinfoRecord& r) {
        r.Brightness = 37;
        r.RefClockSource = 1;
        r.RefClockOut = 1;
    });
    board.sim().ClearLog();
    CBackLight::Reset();
    Start();
    EXPECT_EQ(Brightness(), "37\n");
    EXPECT_EQ(board.sim().Peek(1, FpgaReg::ExtClk), 1u) << "external reference in";
    EXPECT_EQ(board.sim().Peek(0, FpgaReg::ExtClk), 0u) << "reference out on";
}

// Every key of the System menu applies the backlight at once, so the panel
// follows the BackLight value key by key.
TEST_F(UtilityTest, BacklightFollowsTheValueKeyByKey) {
    Open();
    Key(KEY_F3);
    ASSERT_EQ(MenuRegistry::ActiveMenu(), Child(2));
    const struct {
        KBD_KEY key;
        int level;
    } steps[] = {
        {KEY_F4, 100},        {KEY_OK, 100},        {KEY_RIGHT, 100},   {KEY_KNOB_DOWN, 90},
        {KEY_KNOB_DOWN, 80},  {KEY_RIGHT, 80},      {KEY_KNOB_UP, 81},  {KEY_KNOB_DOWN, 80},
        {KEY_KNOB_DOWN, 79},  {KEY_LEFT, 79},       {KEY_KNOB_UP, 89},  {KEY_KNOB_UP, 99},
        {KEY_KNOB_UP, 99},  // 109 is out of range
    };
    for (const auto& s : steps) {
        Key(s.key);
        EXPECT_EQ(HWinfo.Brightness, s.level) << s.key;
        EXPECT_EQ(Brightness(), QByteArray::number(s.level) + "\n") << s.key;
    }
}

// Choosing the external reference without a signal warns for 3 s and is
// applied anyway; each change writes the clock selection and restarts both
// DACs' FIFOs.
TEST_F(UtilityTest, ExternalReferenceWithoutSignalWarnsAndIsApplied) {
    Open();
    Key(KEY_F4);
    ASSERT_EQ(MenuRegistry::ActiveMenu(), Child(3));
    const std::vector<uint32_t> fifo = {0x1803, 0x1800, 0x1803, 0x1800, 0x1803, 0x1800};
    const struct {
        uint64_t valid;  // register 704
        int source;      // after the key
        const char* box;
    } cases[] = {
        {0, 1, "Message|The external clock input is invalid.|"},
        {0, 0, ""},
        {255, 1, ""},
        {0x7F, 0, ""},
    };
    for (const auto& c : cases) {
        board.sim().Script(CH1, FpgaReg::InputClkValid, {c.valid});
        board.sim().ClearLog();
        const size_t dac1 = board.sim().Ad9122Words(0).size(), dac2 = board.sim().Ad9122Words(1).size();
        const int64_t before = Now();
        EXPECT_EQ(KeyWithBox(KEY_F1, 3000), c.box) << c.valid << " " << c.source;
        EXPECT_EQ(HWinfo.RefClockSource, c.source);
        if (*c.box) {
            EXPECT_GE(Now() - before, 3000);
        }
        EXPECT_EQ(board.sim().Peek(1, FpgaReg::ExtClk), uint64_t(c.source)) << "reference input";
        EXPECT_EQ(board.sim().Peek(0, FpgaReg::ExtClk), 2u) << "reference output off";
        for (int fpga : {0, 1}) {
            const std::vector<uint32_t> words = board.sim().Ad9122Words(fpga);
            ASSERT_EQ(words.size(), (fpga ? dac2 : dac1) + fifo.size()) << fpga;
            EXPECT_EQ(Low16(std::vector<uint32_t>(words.end() - 6, words.end())), fifo) << fpga;
        }
        // Output, input, then CH1's FIFO before CH2's.
        std::vector<int> order;
        for (const SimFpga::Access& a : board.sim().Log())
            if (a.op == SimFpga::WriteOp && (a.reg == FpgaReg::ExtClk || a.reg == FpgaReg::Ad9122Word) &&
                (order.empty() || order.back() != a.fpga * 10 + (a.reg == FpgaReg::Ad9122Word)))
                order.push_back(a.fpga * 10 + (a.reg == FpgaReg::Ad9122Word));
        EXPECT_EQ(order, (std::vector<int>{0, 10, 1, 11})) << "FPGA 0 157, FPGA 1 157, DAC 1, DAC 2";
    }
}

}  // namespace
