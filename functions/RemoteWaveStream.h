#pragma once
#include "core/record/CH_Num.h"
#include "core/synth/CArbStream.h"

#include <QByteArray>

#include <memory>

// The PC link's wave that loads block by block as the blocks come, with the
// states and results of the wave reader behind it (core/synth/CArbStream.h). Each
// engine holds its own; like the remote face, every call but Now, Loaded,
// OnlyBuffers and a Feed that OnlyBuffers allows belongs to the GUI thread.
// Those may come from the engine's thread, which makes every call on its
// stream, the others through its blocking hand-offs.
class RemoteWaveStream {
public:
    // The reader's own results and states (RemoteWaveStream::Result::kMore, ...).
    using Result = CArbStream::Result;
    using State = CArbStream::State;

    RemoteWaveStream();
    ~RemoteWaveStream();
    RemoteWaveStream(const RemoteWaveStream&) = delete;
    RemoteWaveStream& operator=(const RemoteWaveStream&) = delete;

    Result Begin(const QByteArray& first, qint64 fileBytes, CH_Num ch, bool carrier);
    Result Feed(const char* data, int n, bool last);
    // Feed(n bytes, last) would only fill the reader's frame buffer, without
    // touching the FPGA, the tables or the state.
    bool OnlyBuffers(int n, bool last) const;
    void Abandon();
    void Reset();
    State Now() const;
    // Whether a wave given up since the last call left its channel on the
    // default wave, renamed: the screen has to show the new name.
    bool TakeFellBack();
    // The points loaded.
    int Loaded() const;

private:
    // One step of the reader; a carrier wave it gives up is replaced by the recorded one.
    template <class F>
    Result Step(F step);

    std::unique_ptr<CArbStream> m_stream;
    CH_Num m_ch = CH1;
    bool m_carrier = true;
    bool m_fellBack = false;
};
