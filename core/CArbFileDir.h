#pragma once
#include "Param/menu/CDirectory.h"
#include "core/ArbParam.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

class CFileBrowseDir;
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

// The directory from which a function group picks an arbitrary-wave file
// (the built-in library, the user store, the USB disk), and the one reader
// of arbitrary-wave files. A load is taken whole or not at all: the header,
// the count and the data are checked before the first DDR write, and the
// caller's tables change only after the whole wave has loaded.
class CArbFileDir : public CDirectory {
public:
    CArbFileDir(CParam* parent, CH_Num ch, const _MenuTEXT* text, MenuTypes type, QFileInfo& result,
                int* selection);
    // Destroys the node alone; its children are not deleted (as for every directory).
    ~CArbFileDir() override;

    void init() override;
    void release() override;
    int enter(int flag) override;
    RUN_INFO Onkey(KBD_KEY key, int n) override;
    void ShowName(QWidget* widget, int n, QColor color, CParam::MenuArea area, QString text = QString()) override;
    int ShowParam(MyLineEdit* field, int focused, const char* label) override;
    using CDirectory::ShowParam;

    // Loads the file into the given tables (either may be null): -1 while the
    // main window is hidden, the points loaded when above 7, else a message
    // box and 0.
    static int LoadArbFile(CH_Num ch, ArbParam& param, QFileInfo& file, short* table16k, short* table2k);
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

    // The "BuiltIn" directory: one picker per library folder, each writing the
    // chosen file into result and re-entering ret when it closes; Left goes
    // back to menu.
    static CFileBrowseDir* NewBuiltInDir(CParam* ret, CParam* menu, CH_Num ch, QFileInfo& result, int* selection);

    // The folders of the built-in library, in menu order.
    static constexpr int kBuiltInFolders = 11;
    static const char* const kBuiltInPaths[kBuiltInFolders];

private:
    QFileInfo& m_result;
};
