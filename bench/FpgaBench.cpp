// A 16384-element table written as one block through CSetParam into the
// simulated FPGA: the cost of the host-side port per wave-table upload.
#include "core/hw/CSetParam.h"
#include "platform/seams/FpgaPort.h"
#include "platform/seams/Root.h"
#include "platform/sim/SimFpga.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <unistd.h>
#include <vector>

// Builds a temporary root with an empty device node and opens the port before the timed loop, so
// an iteration costs one FpgaWriteBlock call. The variable is set before Root::Reload and the node
// created before Open. The end undoes this shared state for benchmarks that run later in the
// process.
static void BM_BlockWrite16384(benchmark::State& state) {
    QTemporaryDir root;
    setenv("WAVEGEN_ROOT", root.path().toLocal8Bit().constData(), 1);
    Root::Reload();
    QDir(root.path()).mkpath("dev");
    QFile node(Root::Path(QString(FpgaPort::kNode)));
    node.open(QIODevice::WriteOnly);
    SimFpga::Instance().Reset();
    CSetParam::fd = FpgaPort::Current().Open();
    std::vector<short> table(16384);
    // The 16384 elements end before the modulo wraps, so the table is one ramp from -13652 to
    // 2731.
    for (size_t i = 0; i < table.size(); ++i) table[i] = short(int(i % 27305) - 13652);
    for (auto _ : state) {
        CSetParam::FpgaWriteBlock(CH1, 134, 136, table.data(), int(table.size()), 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(table.size()));
    ::close(CSetParam::fd);
    CSetParam::fd = -1;
    SimFpga::Instance().Reset();
    unsetenv("WAVEGEN_ROOT");
    Root::Reload();
}
BENCHMARK(BM_BlockWrite16384);
