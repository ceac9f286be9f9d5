#pragma once
#include "Param/menu/CDirectory.h"

#include <QFileInfo>

// The binding of one user key in "User Setting": a wave of the built-in
// library, a wave or a settings record of the user store. Each picker writes
// its choice into the key's slot.
class CUserNSet : public CDirectory {
public:
    CUserNSet(CParam* parent, CH_Num ch, const _MenuTEXT* text, MenuTypes type, QFileInfo& slot, int* selection);
    ~CUserNSet() override;

    void init() override;
    int enter(int flag) override;
    void ShowName(QWidget* widget, int n, QColor color, CParam::MenuArea area, QString text = QString()) override;

private:
    QFileInfo& m_file;
};
