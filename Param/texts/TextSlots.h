#pragma once
#include "Param/texts/CLan.h"

// A text slot by the number the item tables give it: a menu text (name,
// alias and help) or a short text. Both read the slot at each use, so a
// language switch still reaches every holder.
inline const _MenuTEXT* MenuText(int i) { return CLan::MStr(MSTR_INDEX(i)); }
inline const char** ShortText(int i) { return CLan::TStr(LAN_INDEX(i)); }
