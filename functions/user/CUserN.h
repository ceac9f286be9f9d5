#pragma once
#include "Param/items/CParamLabel.h"

#include <QFileInfo>
#include <QFont>
#include <QString>

// One user key of the user menu; its int is its slot 0-5. Any key loads the
// bound file: a wave as the top channel's arbitrary wave, a settings record
// in place of all settings.
class CUserN : public CParamLabel {
public:
    CUserN(CH_Num ch, const _MenuTEXT* text, int slot);
    ~CUserN() override;

    // 0 when it acted or the file is of another kind, 7 when the slot names
    // no existing file, 9 when the settings record was refused.
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    void ShowName(QWidget* widget, int n, QColor color, CParam::MenuArea area, QString text = QString()) override;

    static RUN_INFO LoadBoundFile(const QFileInfo& file);

    // The two lines of a binding's soft-key cell: the name with the file's
    // suffix, then its base name shortened to the cell.
    struct Caption {
        QString upper;
        QString lower;
    };
    static Caption CaptionOf(const char* name, const QFileInfo& file, const QFont& font);
    static void ShowBinding(CParam& item, QWidget* widget, int n, QColor color, const QFileInfo& file);
};
