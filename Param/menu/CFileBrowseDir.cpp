#include "Param/menu/CFileBrowseDir.h"

CFileBrowseDir::CFileBrowseDir(CH_Num ch, const _MenuTEXT* text, MenuTypes type, int* selection)
    : CDirectory(ch, text, type, selection) {}

// Opening the directory leaves the selected picker alone; enter starts it.
void CFileBrowseDir::init() {}

int CFileBrowseDir::enter(int flag) {
    OpenSub(flag != 0);
    if (CParam* cur = Cur()) cur->init();
    return 0;
}
