#pragma once
// What the synthesis tests share: a bare group of a channel, and a copy of
// an area of the channel's wave memory.
#include "Param/menu/CGroupParam.h"
#include "core/synth/CWaveGreate.h"

#include <vector>

class Group : public CGroupParam {
public:
    explicit Group(CH_Num ch) : CGroupParam(ch, nullptr, nullptr) {}
};

inline std::vector<short> Area(CH_Num ch, int offset, int count) {
    const short* p = CWaveGreate::GetWaveMem(ch) + offset;
    return std::vector<short>(p, p + count);
}
