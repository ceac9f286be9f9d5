// The remote face stores a record field only when the field's check takes
// the value; a refused value leaves the record as it was.
#include "core/state/CSysParam.h"
#include "core/record/HWinfo.h"
#include "core/record/HWinfoCheck.h"
#include "functions/RemoteFace.h"
#include "functions/tests/NoWindow.h"
#include "testsupport/SimBoard.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>

namespace {

// Sends good and bad values through RemoteFace and checks what reaches the global record, SysParam
// and the window. The fixture saves HWinfo and puts it back, and the table test also starts each
// row from that copy, so a taken value can't leak into the next row. Refusals are proved by
// comparing the record's bytes or by values set beforehand. The wave test works on SysParam, which
// no fixture restores, so it clears the file entries itself at its end.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One value offered to one channel field. field is the byte offset in HWinfoParam, and isInt says
// whether i or d is the value; the other one is filler.
struct ChannelRow {
    const char* name;
    size_t field;
    bool isInt;
    int32_t i;
    double d;
    bool taken;
};

const ChannelRow kChannelRows[] = {
    {"load at high impedance", offsetof(HWinfoParam, Load), true, LOAD_HIGH_Z, 0, true},
    {"load below one ohm", offsetof(HWinfoParam, Load), true, LOAD_MIN - 1, 0, false},
    {"load above high impedance", offsetof(HWinfoParam, Load), true, LOAD_HIGH_Z + 1, 0, false},
    {"finite frequency", offsetof(HWinfoParam, Frequency), false, 0, 1234.5, true},
    {"frequency not a number", offsetof(HWinfoParam, Frequency), false, 0, kNaN, false},
};

class RemoteFaceTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = HWinfo; }
    void TearDown() override { HWinfo = saved_; }
    // Must stand before face_, which is constructed with it and destroyed first.
    NoWindow window_;
    RemoteFace face_{SysParam, window_};
    HWinfoRecord saved_{};
};

TEST_F(RemoteFaceTest, ChannelFieldsPassTheirChecks) {
    for (const ChannelRow& r : kChannelRows) {
        SCOPED_TRACE(r.name);
        HWinfo = saved_;
        const HWinfoRecord before = HWinfo;
        // The type of the argument selects the setter's type, so the two kinds can't share one
        // call.
        const bool taken = r.isInt ? face_.SetChannelField(1, r.field, r.i) : face_.SetChannelField(1, r.field, r.d);
        EXPECT_EQ(taken, r.taken);
        if (!r.taken) {
            EXPECT_EQ(std::memcmp(&HWinfo, &before, sizeof HWinfo), 0);
        } else if (r.isInt) {
            EXPECT_EQ(face_.ChannelField<int32_t>(1, r.field), r.i);
        } else {
            EXPECT_EQ(face_.ChannelField<double>(1, r.field), r.d);
        }
        // Channel numbers count from 0: the value went to channel 1, so Ch[0] must be the same
        // whether it was taken or not.
        EXPECT_EQ(std::memcmp(&HWinfo.Ch[0], &before.Ch[0], sizeof HWinfo.Ch[0]), 0) << "the other channel changed";
    }
}

TEST_F(RemoteFaceTest, SystemFieldsPassTheirChecks) {
    // The upper bound itself is allowed. The refused lo - 1 below must then leave this value
    // standing.
    EXPECT_TRUE(face_.SetSystemField(&HWinfoRecord::Brightness, HWinfoCheck::kBrightness.hi));
    EXPECT_EQ(HWinfo.Brightness, HWinfoCheck::kBrightness.hi);
    EXPECT_FALSE(face_.SetSystemField(&HWinfoRecord::Brightness, HWinfoCheck::kBrightness.lo - 1));
    EXPECT_EQ(HWinfo.Brightness, HWinfoCheck::kBrightness.hi);

    EXPECT_TRUE(face_.SetSystemField(&HWinfoRecord::UartInterval, HWinfoCheck::kUartInterval.lo));
    EXPECT_EQ(HWinfo.UartInterval, HWinfoCheck::kUartInterval.lo);
    EXPECT_FALSE(face_.SetSystemField(&HWinfoRecord::UartInterval, HWinfoCheck::kUartInterval.hi * 2));
    // NaN is neither below lo nor above hi, so a check that looked for just those two would let it
    // through.
    EXPECT_FALSE(face_.SetSystemField(&HWinfoRecord::UartInterval, kNaN));
    EXPECT_EQ(HWinfo.UartInterval, HWinfoCheck::kUartInterval.lo);
}

// A wave the reader refuses changes nothing: no record, no refresh, the
// output left alone; a taken one is the channel's under the upload's name.
TEST(RemoteFaceWaves, AnUploadTheReaderRefusesChangesNothing) {
    SimBoard board;
    board.Open();
    // Counts the refreshes the face asks of its window.
    struct Window : NoWindow {
        void RemoteChanged() override { ++changes; }
        int changes = 0;
    } window;
    RemoteFace face(SysParam, window);
    // Known values, so that a refused upload which still wrote the file or the length would show.
    SysParam.GetArbFileInfo(CH1) = QFileInfo("/home/ArbWaveLib/Common/AbsSine.bsv");
    SysParam.GetArbLen(CH1) = 7;
    // A point takes two bytes: 100 points need 200, and 198 hold only 99. The last entry is a
    // command text with neither head nor data line.
    const QByteArray refused[] = {
        "[HEAD]: w\r\nVPP:1\r\n" + QByteArray(64, '\1'),                   // no [DATA]: line
        QByteArray("[HEAD]: w\r\n[DATA]:100\r\n") + QByteArray(198, '\1'),  // a point short
        "CHAN1:BASE:FREQ 1230.5\n",
    };
    for (const QByteArray& wave : refused) {
        // Refused with the third argument either way.
        EXPECT_FALSE(face.ScpiLoadWave(wave, CH1, true, true)) << wave.left(20).toStdString();
        EXPECT_FALSE(face.ScpiLoadWave(wave, CH1, false, true)) << wave.left(20).toStdString();
    }
    EXPECT_EQ(SysParam.GetArbFileInfo(CH1).filePath(), "/home/ArbWaveLib/Common/AbsSine.bsv");
    EXPECT_EQ(SysParam.GetArbLen(CH1), 7);
    EXPECT_EQ(window.changes, 0);
    // The same head with all 200 bytes is taken, so the refusal above was due to the missing
    // point. It sets the length to 100 and asks for one refresh.
    EXPECT_TRUE(face.ScpiLoadWave(QByteArray("[HEAD]: w\r\n[DATA]:100\r\n") + QByteArray(200, '\1'), CH1, true, true));
    EXPECT_EQ(SysParam.GetArbLen(CH1), 100);
    EXPECT_EQ(window.changes, 1);
    EXPECT_FALSE(face.ScpiLoadWave(QByteArray("[HEAD]: w\r\n[DATA]:100\r\n") + QByteArray(200, '\1'), 2, true, true))
        << "no third channel";
    // SysParam outlives the test, so the uploaded wave's file entry and its backup are emptied for
    // the tests that follow.
    SysParam.GetArbFileInfo(CH1) = QFileInfo();
    SysParam.GetArbFInfoBak(CH1) = QFileInfo();
}

TEST(RemoteFaceSerial, TakesOnlyPlainNumbers) {
    EXPECT_TRUE(RemoteFace::SerialNumberTakes("AB-12_3.x"));
    EXPECT_FALSE(RemoteFace::SerialNumberTakes(""));
    EXPECT_FALSE(RemoteFace::SerialNumberTakes("A B"));
    // The letters are fine by themselves; SN_SIZE of them are already too many.
    EXPECT_FALSE(RemoteFace::SerialNumberTakes(QString(SN_SIZE, 'A')));
}

}  // namespace
