// A wave file arriving in pieces (the PC link's blocks) against the same
// file loaded whole from memory: both load it or both refuse it, and a load
// leaves the same tables, DDR and ratio. First byte: bit 0 carrier
// (arbitrary table and DDR) or modulating table, bit 1 the channel, bits 2-7
// the size of the pieces after the first, which holds the head.
#include "Param/items/CUnit.h"
#include "core/synth/CArbReader.h"
#include "core/synth/CArbStream.h"
#include "core/state/CSysParam.h"
#include "core/record/WaveMemLayout.h"
#include "core/fuzz/ArbFuzzSetup.h"
#include "platform/seams/FpgaReg.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kHeadRoom = 1400;  // eleven head lines of at most 120 bytes

struct Outcome {
    bool loaded;
    std::vector<short> table;
    std::vector<uint16_t> ddr;
    double vrms;
};

Outcome Seen(bool loaded, CH_Num ch, bool carrier) {
    const short* t = SysParam[ch].WaveMem + (carrier ? WM_ARB : WM_MOD_ARB);
    const int len = carrier ? WAVE_POINTS : SOURCE_POINTS;
    return {loaded, std::vector<short>(t, t + len), SimFpga::Instance().Block(ch, FpgaReg::DdrData, 1),
            CUnit::ArbVrmsRate[ch]};
}

void Mark(CH_Num ch) {
    std::fill(SysParam[ch].WaveMem + WM_ARB, SysParam[ch].WaveMem + WM_ARB + WAVE_POINTS, short(7));
    std::fill(SysParam[ch].WaveMem + WM_MOD_ARB, SysParam[ch].WaveMem + WM_MOD_ARB + SOURCE_POINTS, short(7));
    CUnit::ArbVrmsRate[ch] = 0.5;
    ArbFuzz::FreshBoard();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ArbFuzz::Setup();
    if (size < 1) return 0;
    const bool carrier = data[0] & 1;
    const CH_Num ch = data[0] & 2 ? CH2 : CH1;
    const int cut = 1 + (data[0] >> 2) * 7;
    const QByteArray file(reinterpret_cast<const char*>(data + 1), int(size - 1));

    Mark(ch);
    QByteArray whole = file;
    const Outcome want = Seen(CArbReader::SetArbToPFGA(whole, ch, carrier, false) > 0, ch, carrier);

    Mark(ch);
    CArbStream s;
    const int first = std::min(file.size(), kHeadRoom);
    CArbStream::Result r = s.Begin(file.left(first), file.size(), ch, carrier);
    for (int at = first; r == CArbStream::kMore && at < file.size(); at += cut) {
        const int n = std::min(cut, file.size() - at);
        r = s.Feed(file.constData() + at, n, at + n >= file.size());
    }
    // The whole file came: the wave has loaded or is refused.
    if (r == CArbStream::kMore || s.Now() == CArbStream::kRunning) abort();
    const Outcome got = Seen(r == CArbStream::kComplete, ch, carrier);
    if (got.loaded != want.loaded) abort();
    if (got.loaded && (got.table != want.table || got.ddr != want.ddr || got.vrms != want.vrms)) abort();
    if (!got.loaded) {
        for (short v : got.table)
            if (v != 7) abort();
        if (got.vrms != 0.5) abort();
    }
    return 0;
}
