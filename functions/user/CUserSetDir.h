#pragma once
#include "Param/menu/CDirectory.h"

// "User Setting" of the utility menu: the bindings of the six user keys.
// The binding files follow the slots whenever it opens, handles a key or
// closes; only those whose text changes are written.
class CUserSetDir : public CDirectory {
public:
    CUserSetDir(CH_Num ch, const _MenuTEXT* text, MenuTypes type, int* selection);
    ~CUserSetDir() override;

    // The entry with its six bindings, returning to utility (whose init
    // and repaint keep its screen under the entry).
    static CUserSetDir* Build(CParam* utility);

    void init() override;
    void release() override;
    RUN_INFO Onkey(KBD_KEY key, int n) override;
    void ShowTitle(QWidget* widget) override;
};
