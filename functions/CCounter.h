#pragma once
#include "Param/CGroupParam.h"

// The frequency-counter panel: a dialog holding the counter's function group
// (channel 2). The state model shows, hides and lays it out.
class CCounter {
public:
    explicit CCounter(CGroupParam* group) : m_group(group) {}
    virtual ~CCounter() = default;
    virtual void Show() {}
    virtual void Hide() {}
    // Lays the panel out again, large while its group is on top.
    virtual void InitShow() {}
    // Pushes the counter settings to the hardware.
    virtual RUN_INFO Execute() { return RUN_OK; }
    CGroupParam* Group() const { return m_group; }

private:
    CGroupParam* m_group;
};
