// A whole wave file handed in from memory (the PC link's and SCPI's form),
// first byte: bit 0 carrier (arbitrary table and DDR) or modulating table,
// bit 1 the channel.
#include "core/synth/CArbReader.h"
#include "core/state/CSysParam.h"
#include "core/record/WaveMemLayout.h"
#include "core/fuzz/ArbFuzzSetup.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ArbFuzz::Setup();
    if (size < 1) return 0;
    ArbFuzz::FreshBoard();
    const bool carrier = data[0] & 1;
    const CH_Num ch = data[0] & 2 ? CH2 : CH1;
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const int n = CArbReader::SetArbToPFGA(bytes, ch, carrier, false);
    if (n < 0 || n > ARB_MAX_POINTS) abort();
    const short* t = SysParam[ch].WaveMem + (carrier ? WM_ARB : WM_MOD_ARB);
    const int len = carrier ? WAVE_POINTS : SOURCE_POINTS;
    const short full = carrier ? WAVE_FULL_SCALE : MOD_FULL_SCALE;
    if (n > 0)
        for (int i = 0; i < len; ++i)
            if (t[i] > full || t[i] < -full) abort();
    return 0;
}
