// Stand-ins of the window's screen, housekeeping and USB-disk members until
// their own code exists; each goes when its real one is written.
#include "shell/CSG.h"

void CSG::slotDeviceAdded(QString) {}
void CSG::slotDeviceRemoved(QString) {}
