#pragma once
#include "Param/items/CParamLabel.h"

// An empty soft-key cell: never drawn, selecting it does nothing.
class CNullButton : public CParamLabel {
public:
    CNullButton();
    int ShowParam(MyLineEdit* field, int focused, const char* label) override;
    using CParamLabel::ShowParam;
};
