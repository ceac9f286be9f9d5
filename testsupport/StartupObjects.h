#pragma once
// What a main window's start-up made lives until the process ends. Tests
// that start several windows in one process keep the previous start-up's
// groups and panels here, so they stay reachable (no leak reports) after
// the next start-up has replaced them in the state model.
#include "core/state/CSysParam.h"
#include "Param/dialogs/CHelp.h"

#include <vector>

inline void KeepStartupObjects() {
    // Never destroyed: the leak check runs after the static destructors.
    static auto* kept = new std::vector<const void*>;
    for (int ch = 0; ch < 2; ++ch)
        for (int slot = SLOT_SINE; slot < GROUP_SLOTS; ++slot) kept->push_back(SysParam[ch][slot]);
    for (const void* p : {static_cast<const void*>(SysParam.pCounter), static_cast<const void*>(SysParam.pDigital),
                          static_cast<const void*>(SysParam.pStorage), static_cast<const void*>(SysParam.pUtility),
                          static_cast<const void*>(SysParam.pHelp), static_cast<const void*>(SysParam.pUser)})
        kept->push_back(p);
}
