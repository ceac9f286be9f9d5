// Stand-ins of the window's screen, housekeeping and USB-disk members until
// their own code exists; each goes when its real one is written.
#include "shell/CSG.h"

#include "core/HWinfoStore.h"

void CSG::loadingBmpConvert() {}
void CSG::MakeBackground(CH_Num, bool) {}
void CSG::OnShow() {}
void CSG::PrScreen() {}
// Of the housekeeping tick only the settings save runs so far.
void CSG::SysTimer_Slots() { SaveSysParam(kParmDatPath); }
void CSG::slotDeviceAdded(QString) {}
void CSG::slotDeviceRemoved(QString) {}
