// The calibration text reader and the model-limits file reader on any bytes.
#include "core/cal/CCalFile.h"
#include "core/cal/CChCharacter.h"
#include "core/record/HWinfo.h"
#include "platform/seams/Root.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct Fixture {
    Fixture() {
        // A private instrument root, so nothing of the machine is read.
        setenv("WAVEGEN_ROOT", root.path().toLocal8Bit().constData(), 1);
        Root::Reload();
        for (HWinfoParam& r : HWinfo.Ch) r.Load = 1000;
        ch1 = std::make_unique<CChCharacter>(CH1);
        ch2 = std::make_unique<CChCharacter>(CH2);
    }
    QTemporaryDir root;
    std::unique_ptr<CChCharacter> ch1, ch2;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    CCalFile cal;
    cal.analysisCalFlie(QString::fromLatin1(bytes), f.ch1.get(), f.ch2.get());
    f.ch1->ClearAcCalValue();  // keeps the curves from growing across runs
    f.ch2->ClearAcCalValue();

    QFile file(f.root.path() + "/limits.hpi");
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
        _HardwareBandwidth bw = Bandwidth;
        double freq = MAX_VPP_Freq, vpp = MAX_VPP;
        cal.LoadBandwidthRange("/limits.hpi", bw, freq, vpp);
    }
    return 0;
}
