#pragma once
#include "Param/menu/CGroupParam.h"

// The user menu of the system page: its six soft keys are the user keys.
// Opened and left with the User key.
class CUser : public CGroupParam {
public:
    CUser(CH_Num ch, const _MenuTEXT* text, int* selection);
    ~CUser() override;

    int enter(int flag) override;
    RUN_INFO Onkey(KBD_KEY key, int count) override;
    void ShowTitle(QWidget* widget) override;
};
