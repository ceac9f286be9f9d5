#include "functions/RemoteWaveStream.h"

#include "core/synth/CArbStream.h"

static_assert(int(RemoteWaveStream::kMore) == int(CArbStream::kMore) &&
              int(RemoteWaveStream::kComplete) == int(CArbStream::kComplete) &&
              int(RemoteWaveStream::kBadHead) == int(CArbStream::kBadHead) &&
              int(RemoteWaveStream::kShort) == int(CArbStream::kShort) &&
              int(RemoteWaveStream::kBusy) == int(CArbStream::kBusy),
              "the results are the reader's");
static_assert(int(RemoteWaveStream::kIdle) == int(CArbStream::kIdle) &&
              int(RemoteWaveStream::kRunning) == int(CArbStream::kRunning) &&
              int(RemoteWaveStream::kDone) == int(CArbStream::kDone) &&
              int(RemoteWaveStream::kFailed) == int(CArbStream::kFailed),
              "the states are the reader's");

RemoteWaveStream::RemoteWaveStream() : m_stream(std::make_unique<CArbStream>()) {}
RemoteWaveStream::~RemoteWaveStream() = default;

RemoteWaveStream::Result RemoteWaveStream::Begin(const QByteArray& first, qint64 fileBytes, CH_Num ch, bool carrier) {
    return Result(m_stream->Begin(first, fileBytes, ch, carrier));
}
RemoteWaveStream::Result RemoteWaveStream::Feed(const char* data, int n, bool last) {
    return Result(m_stream->Feed(data, n, last));
}
void RemoteWaveStream::Abandon() { m_stream->Abandon(); }
void RemoteWaveStream::Reset() { m_stream->Reset(); }
RemoteWaveStream::State RemoteWaveStream::Now() const { return State(m_stream->Now()); }
int RemoteWaveStream::Loaded() const { return m_stream->Param().loaded; }
