// A wave uploaded over SCPI becomes the channel's Arb wave on the screen:
// the file line names the upload, not the file shown before, and a later
// refresh keeps the uploaded wave.
#include "core/state/CSysParam.h"
#include "Param/fields/MyLineEdit.h"
#include "core/record/WaveMemLayout.h"
#include "core/synth/CWaveGreate.h"
#include "shell/tests/PcLinksWindowFixture.h"

#include <QFile>

namespace {

class RemoteWaveTest : public PcLinksWindowTest {
protected:
    void SetUp() override {
        PcLinksWindowTest::SetUp();
        CopyShipped("/home/ArbWaveLib/");
        CopyShipped("/home/images/");  // the fields take their sizes from the pictures
        StartWith([](HWinfoRecord&) {});
    }
    // The text of CH1's value field whose label is given.
    QString Field(const QString& label) const {
        for (MyLineEdit* f : ui->findChildren<MyLineEdit*>())
            if (f->isVisible() && f->Label() == label && f->mapTo(ui.get(), QPoint(0, 0)).x() < 340) return f->Text();
        return "no field " + label;
    }
    void Settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    static QByteArray Wave(const char* name) {
        QFile f(WAVEGEN_SOURCE_DIR "/data/home/ArbWaveLib/Common/" + QString(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

TEST_F(RemoteWaveTest, TheArbFileLineNamesTheUploadedWave) {
    Settle();
    ui->OnKey(KEY_ARB);
    Settle();
    const QString before = Field("ArbSel");
    ASSERT_TRUE(before.endsWith(".bsv")) << before.toStdString();
    const short* mem = CWaveGreate::GetWaveMem(CH1) + WM_ARB;
    const std::vector<short> shown(mem, mem + 64);

    Tell("WARB1:CARR\n");
    Tell(Wave("StairUp.bsv"));
    EXPECT_EQ(Ask("SYST:ERR?\n"), "0,\"No error\"\r\n");
    Settle();
    EXPECT_EQ(Field("ArbSel"), "SCPI upload");
    const std::vector<short> uploaded(mem, mem + 64);
    EXPECT_NE(uploaded, shown);

    Ask("CHAN1:BASE:FREQ 2000;FREQ?\n");  // a refresh
    Settle();
    EXPECT_EQ(Field("ArbSel"), "SCPI upload");
    EXPECT_EQ(std::vector<short>(mem, mem + 64), uploaded) << "the file shown before came back";
}

}  // namespace
