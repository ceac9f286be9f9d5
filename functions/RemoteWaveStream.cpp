#include "functions/RemoteWaveStream.h"

#include "core/hw/CSetParam.h"
#include "core/record/StorePaths.h"
#include "core/record/WaveMemLayout.h"
#include "core/state/CSysParam.h"
#include "core/synth/ArbParam.h"
#include "core/synth/CArbReader.h"
#include "core/synth/CArbStream.h"
#include "core/synth/CWaveGreate.h"

#include <QFileInfo>

#include <utility>

namespace {

// A carrier wave given up half way left the wave memory half new: it takes
// again the wave the channel's record names, so output, record and screen
// agree. A wave no file holds (it came over a link) cannot be read again:
// the channel falls back as its start-up does, to the default wave, named.
// True when the channel's record changed.
bool ReloadRecordedWave(CH_Num ch) {
    ArbParam head{};
    short* area = CWaveGreate::GetWaveMem(ch) + WM_ARB;
    const QFileInfo recorded = SysParam.GetArbFileInfo(ch);
    bool fellBack = false;
    if (!recorded.isAbsolute() || CArbReader::SetArbToPFGA(recorded.filePath(), ch, head, area, nullptr) <= 0) {
        const QFileInfo fallback(StorePaths::DefaultArbFile);
        const int loaded = CArbReader::SetArbToPFGA(fallback.filePath(), ch, head, area, nullptr);
        if (loaded <= 0) return false;
        SysParam.GetArbFileInfo(ch) = fallback;
        SysParam.GetArbFInfoBak(ch) = fallback;
        SysParam.GetArbLen(ch) = loaded;
        SysParam.SaveArbFileInfo(ch, false);
        fellBack = true;
    }
    CSetParam::SetBaseWaveData(ch, area, WAVE_POINTS, CSetParam::kBothBanks);
    return fellBack;
}

}  // namespace

RemoteWaveStream::RemoteWaveStream() : m_stream(std::make_unique<CArbStream>()) {}
RemoteWaveStream::~RemoteWaveStream() = default;

RemoteWaveStream::Result RemoteWaveStream::Begin(const QByteArray& first, qint64 fileBytes, CH_Num ch, bool carrier) {
    m_ch = ch;
    m_carrier = carrier;
    return Step([&] { return m_stream->Begin(first, fileBytes, ch, carrier); });
}
RemoteWaveStream::Result RemoteWaveStream::Feed(const char* data, int n, bool last) {
    return Step([&] { return m_stream->Feed(data, n, last); });
}
void RemoteWaveStream::Abandon() {
    Step([&] {
        m_stream->Abandon();
        return CArbStream::kShort;
    });
}

template <class F>
RemoteWaveStream::Result RemoteWaveStream::Step(F step) {
    const bool writing = m_stream->Now() == CArbStream::kRunning || m_stream->Now() == CArbStream::kIdle;
    const Result r = Result(step());
    if (writing && m_carrier && m_stream->Now() == CArbStream::kFailed && ReloadRecordedWave(m_ch)) m_fellBack = true;
    return r;
}
bool RemoteWaveStream::OnlyBuffers(int n, bool last) const { return m_stream->OnlyBuffers(n, last); }
void RemoteWaveStream::Reset() { m_stream->Reset(); }
RemoteWaveStream::State RemoteWaveStream::Now() const { return State(m_stream->Now()); }
bool RemoteWaveStream::TakeFellBack() { return std::exchange(m_fellBack, false); }
int RemoteWaveStream::Loaded() const { return m_stream->Param().loaded; }
