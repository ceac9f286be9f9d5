#pragma once
#include "Param/menu/CDirectory.h"
#include "core/synth/CArbReader.h"

#include <QFileInfo>

class CFileBrowseDir;

// The directory from which a function group picks an arbitrary-wave file:
// the built-in library, the user store and the USB disk. The reader's calls
// are reachable under its name too (CArbFileDir::SetArbToPFGA and the rest).
class CArbFileDir : public CDirectory, public CArbReader {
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
