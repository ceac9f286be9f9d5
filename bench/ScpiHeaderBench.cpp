// SCPI header lookup over every row of the command table, short and long
// forms with their suffixes, and unknown headers: through the index built
// from the table, and by trying every pattern in turn with the same matcher.
#include "remote/scpi/commands/ScpiContext.h"
#include "remote/scpi/parser/ScpiHeaderIndex.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

// The header a client sends for a pattern, in short or long form; suffixes
// are given as 2.
std::string HeaderOf(const char* pattern, bool longForm) {
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        const char c = *p;
        if (c == '#') out += '2';
        else if (std::islower(static_cast<unsigned char>(c))) {
            if (longForm) out += char(std::toupper(static_cast<unsigned char>(c)));
        } else out += c;
    }
    return out;
}

std::vector<ScpiHeader> Headers() {
    std::vector<std::string> texts;
    for (const scpi_command_t* c = scpi_commands; c->pattern; ++c) {
        texts.push_back(HeaderOf(c->pattern, false));
        texts.push_back(HeaderOf(c->pattern, true));
    }
    for (const char* unknown : {"CHAN1:BAS:FREQX", "SYST:NOPE?", "KEY:NUM10", "CHANN:BAS:FREQ", "DIG:UART:FOO",
                                "WARB1:CARRX", "*CLS", "MEAS:VOLT?"})
        texts.push_back(unknown);
    std::vector<ScpiHeader> headers;
    for (const std::string& t : texts) {
        ScpiHeader h;
        if (ScpiSplitHeader(t.data(), t.size(), &h)) headers.push_back(h);
    }
    return headers;
}

template <bool Indexed>
void BM_ScpiHeaderLookup(benchmark::State& state) {
    static const ScpiHeaderIndex index(scpi_commands);
    static const std::vector<ScpiHeader> headers = Headers();
    std::vector<int32_t> numbers;
    for (auto _ : state) {
        for (const ScpiHeader& h : headers) {
            const int row = Indexed ? index.Find(h, &numbers) : index.FindLinear(h, &numbers);
            benchmark::DoNotOptimize(row);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(headers.size()));
    state.counters["rows"] = double(index.Rows());
}

}  // namespace

BENCHMARK_TEMPLATE(BM_ScpiHeaderLookup, true)->Name("ScpiHeaderLookup/index");
BENCHMARK_TEMPLATE(BM_ScpiHeaderLookup, false)->Name("ScpiHeaderLookup/linear");
