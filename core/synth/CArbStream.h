#pragma once
#include "core/synth/ArbParam.h"
#include "core/record/CH_Num.h"

#include <QByteArray>

// An arbitrary wave loaded while its file arrives in pieces (the PC link's
// blocks): the head from the first piece, then the samples frame by frame
// through the reader's frame buffer as they come, packed records 64 at a
// time, so the file is never held whole. The reader is held from the first
// piece until the wave is complete or abandoned, and the channel's tables
// change only once the whole wave has loaded. The DDR takes each frame as it
// is complete: a wave abandoned midway has written the frames before.
class CArbStream {
public:
    enum Result {
        kMore = 1,       // the wave expects more bytes
        kComplete = 0,   // the whole wave has loaded
        kBadHead = -1,   // the first piece holds no head the reader takes
        kShort = -2,     // the file cannot hold, or did not hold, the head's count
        kBusy = -3,      // another load holds the reader
    };
    enum State { kIdle, kRunning, kDone, kFailed };

    CArbStream() = default;
    ~CArbStream();
    CArbStream(const CArbStream&) = delete;
    CArbStream& operator=(const CArbStream&) = delete;

    // The first piece of a file of fileBytes bytes, for the channel's carrier
    // (its arbitrary table and the DDR) or its modulating-arbitrary table.
    // Refused, it leaves everything as it was (the state stays idle).
    Result Begin(const QByteArray& first, qint64 fileBytes, CH_Num ch, bool carrier);
    // The next piece while running; last: the file ends with it.
    Result Feed(const char* data, int n, bool last);
    // Whether Feed(n bytes, last) would only copy them into the reader's
    // frame buffer: no frame or wave completes, so no FPGA access, no table
    // and no state change. A link feeds such a piece on its own thread.
    bool OnlyBuffers(int n, bool last) const;
    // A running wave is given up: its DDR upload is ended without taking a
    // ratio, the reader is free again, the tables stay (state failed).
    void Abandon();
    // Back to idle, abandoning a running wave.
    void Reset();

    State Now() const { return m_state; }
    // The head's values and the points loaded.
    const ArbParam& Param() const { return m_p; }

private:
    Result Take(const char* data, int n);
    int Frames(const char* bytes, int n);
    void Finish();
    short* Table16k() const;
    short* Table2k() const;

    ArbParam m_p{};
    CH_Num m_ch = CH1;
    bool m_carrier = true;
    State m_state = kIdle;
    // Up to two bytes of a packed record cut by the end of a piece.
    char m_carry[2] = {};
    int m_carryLen = 0;
};
