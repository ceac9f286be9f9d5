#pragma once
#include "Param/items/CParamStr.h"

// The Type choice at the head of every burst group (N cycle, gated,
// infinite, at channel record byte 784). Choosing a type moves the channel
// to that type's group at once.
class CBurstType : public CParamStr {
public:
    using CParamStr::CParamStr;
    ~CBurstType() override;

    // The top soft key or OK: the type list, then the chosen type's group as
    // the channel's mode group on top. Any other key is not handled.
    RUN_INFO Onkey(KBD_KEY key, int count) override;
};
