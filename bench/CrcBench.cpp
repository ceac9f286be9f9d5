#include "core/record/HWinfoStore.h"

#include <benchmark/benchmark.h>

// The check word of the settings record, as every periodic save computes it.
static void BM_Crc32SettingsRecord(benchmark::State& state) {
    PreSetHWI();
    const auto* image = reinterpret_cast<const unsigned char*>(&HWinfo);
    for (auto _ : state) benchmark::DoNotOptimize(HWinfoCheckWord(image));
    state.SetBytesProcessed(state.iterations() * (kHWinfoSize - kHWinfoCheckStart));
}
BENCHMARK(BM_Crc32SettingsRecord);
