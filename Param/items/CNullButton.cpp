/*
 * Marks itself MT_NULL, which IsNuLL tests, and shows no value.
 */
#include "Param/items/CNullButton.h"

CNullButton::CNullButton() { SetMenuType(MT_NULL); }

int CNullButton::ShowParam(MyLineEdit*, int, const char*) { return 0; }
