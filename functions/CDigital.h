#pragma once
#include "Param/CGroupParam.h"

// The digital-output panel: a function group of channel 3 with a dialog.
class CDigital : public CGroupParam {
public:
    using CGroupParam::CGroupParam;
    virtual void Show() {}
    virtual void Hide() {}
    virtual void InitShow() {}
    // Sends the selected interface's settings, and the panel's data.
    virtual void SetParamAll() {}
    virtual void SetParamDatas() {}
};
