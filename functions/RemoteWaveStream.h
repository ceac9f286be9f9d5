#pragma once
#include "core/record/CH_Num.h"

#include <QByteArray>

#include <memory>

class CArbStream;

// The PC link's wave that loads block by block as the blocks come, with the
// states and results of the wave reader behind it (core/synth/CArbStream.h). Each
// engine holds its own; like the remote face, every call but Now and
// Loaded belongs to the GUI thread.
class RemoteWaveStream {
public:
    enum Result {
        kMore = 1,       // the wave expects more bytes
        kComplete = 0,   // the whole wave has loaded
        kBadHead = -1,   // the first piece holds no head the reader takes
        kShort = -2,     // the file cannot hold, or did not hold, the head's count
        kBusy = -3,      // another load holds the reader
    };
    enum State { kIdle, kRunning, kDone, kFailed };

    RemoteWaveStream();
    ~RemoteWaveStream();
    RemoteWaveStream(const RemoteWaveStream&) = delete;
    RemoteWaveStream& operator=(const RemoteWaveStream&) = delete;

    Result Begin(const QByteArray& first, qint64 fileBytes, CH_Num ch, bool carrier);
    Result Feed(const char* data, int n, bool last);
    void Abandon();
    void Reset();
    State Now() const;
    // The points loaded.
    int Loaded() const;

private:
    // One step of the reader; a carrier wave it gives up is replaced by the recorded one.
    template <class F>
    Result Step(F step);

    std::unique_ptr<CArbStream> m_stream;
    CH_Num m_ch = CH1;
    bool m_carrier = true;
};
