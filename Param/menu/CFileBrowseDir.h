#pragma once
#include "Param/menu/CDirectory.h"

// A directory of file pickers (the folders of the built-in wave library):
// entering it opens the window with its selected picker's folder listed.
class CFileBrowseDir : public CDirectory {
public:
    CFileBrowseDir(CH_Num ch, const _MenuTEXT* text, MenuTypes type, int* selection);
    void init() override;
    int enter(int flag) override;
};
