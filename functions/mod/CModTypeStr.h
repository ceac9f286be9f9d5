#pragma once
#include "Param/items/CParamStr.h"

// The Type choice that heads every modulation group of a channel: the twelve
// kinds in MOD_Type order, bound to the channel's modulation type. One object
// per channel, shared by its twelve groups, so a pick in one group changes
// the kind for all of them.
class CModTypeStr : public CParamStr {
public:
    explicit CModTypeStr(CH_Num ch);
    // With the caller's entries, as CParamStr takes them.
    template <typename... Entries>
    CModTypeStr(CH_Num ch, const _MenuTEXT* text, int& selection, int count, Entries... entries)
        : CParamStr(ch, text, selection, count, entries...) {}
    ~CModTypeStr() override;

    // Derives the channel's work mode from the stored kind (AM for a kind
    // outside the list).
    RUN_INFO CheckRange() override;
    // The top soft key or OK: the pop-up list, the work mode, and the picked
    // kind's group made the channel's mode group and the top group.
    RUN_INFO Onkey(KBD_KEY key, int count) override;

    using CParamStr::CheckRange;
};
