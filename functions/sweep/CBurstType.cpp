/*
 * Handles the type key by showing the list first, then updating the burst menu and top menu.
 */
#include "functions/sweep/CBurstType.h"

#include "core/state/CSysParam.h"

CBurstType::~CBurstType() = default;

RUN_INFO CBurstType::Onkey(KBD_KEY key, int) {
    if (key != KEY_F1 && key != KEY_OK) return RUN_NOT_HANDLED;
    InstallPopList();
    SysParam.SetBurstMenu(CH());
    SysParam.UpdateTopMenu(SysParam.GetMod(CH()));
    return RUN_OK;
}
