// The sine group's share of one key's road on the simulated FPGA: its range
// check, its wave and its Execute after a frequency change.
#include "Param/texts/CLan.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/ChRecord.h"
#include "functions/basic/CSine.h"
#include "platform/seams/FpgaPort.h"
#include "platform/seams/Root.h"
#include "platform/sim/SimFpga.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <unistd.h>

// Times a sine object's range check, wave build and Execute, with a new frequency before each
// pass. The setup points the root at a temporary directory with an empty device node, opens the
// port into CSetParam::fd and sets up the channel record; the end restores these process-wide
// settings.
static void BM_SineKeyRoad(benchmark::State& state) {
    QTemporaryDir root;
    setenv("WAVEGEN_ROOT", root.path().toLocal8Bit().constData(), 1);
    Root::Reload();
    QDir(root.path()).mkpath("dev");
    QFile node(Root::Path(QString(FpgaPort::kNode)));
    node.open(QIODevice::WriteOnly);
    SimFpga::Instance().Reset();
    CSetParam::fd = FpgaPort::Current().Open();
    const HWinfoRecord saved = HWinfo;
    HWinfoParam& r = ChRecord(CH1);
    r.Load = 1000;
    r.AmpVpp = 1.0;
    r.Frequency = 1000;
    SysParam.Init();
    CWaveGreate::Init();
    {
        CSine sine(CH1, CLan::MStr(MSTR_INDEX(12)), nullptr);
        SysParam[0][SLOT_PULSE] = &sine;  // base values read through it
        double f = 1000;
        for (auto _ : state) {
            // Grows 1 % a pass (1010, 1020.1, ...), so no pass repeats the last frequency; after
            // about 695 steps it reaches 1e6 and restarts at 1000.
            f = f < 1e6 ? f * 1.01 : 1000;
            r.Frequency = f;
            sine.CheckRange();
            sine.CreatWave();
            sine.Execute();
            SimFpga::Instance().ClearLog();
        }
        // sine dies with this block, so the shared table must drop its address first.
        SysParam[0][SLOT_PULSE] = nullptr;
    }
    HWinfo = saved;
    ::close(CSetParam::fd);
    CSetParam::fd = -1;
    SimFpga::Instance().Reset();
    unsetenv("WAVEGEN_ROOT");
    Root::Reload();
}
BENCHMARK(BM_SineKeyRoad);
