#pragma once
#include "core/synth/ArbParam.h"
#include "core/record/CH_Num.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

class QBuffer;
class QFile;

// Samples of the frame buffer: one frame is at most this much of a wave.
constexpr int ARB_FRAME_POINTS = 1048576;
// The most points an arbitrary wave may have.
constexpr int ARB_MAX_POINTS = 67108864;
// Longer waves show the progress box, with its fixed pauses at the start and
// at the end of the load.
constexpr int ARB_PROGRESS_FROM = 1048576;
constexpr int ARB_PROGRESS_SHOW_MS = 500;
constexpr int ARB_PROGRESS_END_MS = 200;
// The shared frame buffer of the arbitrary-wave reader (2 MiB).
extern short DataBuff[ARB_FRAME_POINTS];

// The one reader of arbitrary-wave files, from a board path or from a whole
// file held in memory. A load is taken whole or not at all: the header, the
// count and the data are checked before the first DDR write, and the
// caller's tables change only after the whole wave has loaded.
class CArbReader {
public:
    static int SetArbToPFGA(const QString& path, CH_Num ch, ArbParam& param, short* table16k, short* table2k);
    // A whole file held in memory: the carrier loads the channel's
    // arbitrary table and the DDR, else only its modulating-arbitrary table.
    static int SetArbToPFGA(QByteArray& data, CH_Num ch, bool carrier, bool unused);
    static bool CheckArb(QFileInfo file);

    template <typename T>
    static int LoadArb(T& device, CH_Num ch, short* table16k, short* table2k, ArbParam& param);
    template <typename T>
    static bool LoadArbHead(T& device, ArbParam& param);
    template <typename T>
    static int LoadArbDataOneFrame(T& device, CH_Num ch, short* table16k, short* table2k, ArbParam& param,
                                   bool unused);

    static bool RemoveMatchingStr(QString& line, QString& key);
    static bool GetValueFromFile(QString line, QString key, int& value);
    static bool GetValueFromFile(QString line, QString key, double& value);

private:
    friend class CArbStream;
    // The frame buffer, the expansion buffers and the scratch tables are
    // single: one load holds them at a time.
    static bool TakeLoader();
    static void ReleaseLoader();
    static short* ScratchTable16k();
    static short* ScratchTable2k();
    static short* MemoryExpandBuffer();
    // Expands whole packed records; the samples written.
    static int ExpandRecords(const char* records, int bytes, short* out);
};
