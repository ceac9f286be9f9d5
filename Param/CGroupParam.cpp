/*
 * Gives function groups neutral defaults: the drawing hooks draw nothing and the item lookup
 * answers null until a subclass overrides them.
 */
#include "Param/CGroupParam.h"

CGroupParam::CGroupParam(CH_Num ch, const _MenuTEXT* text, int* selection)
    : CDirectory(ch, text, MT_GROUP, selection) {}

int CGroupParam::DrawWave(QWidget* widget) {
    DrawBaseWave(widget);
    DrawModWave(widget);
    return 0;
}

int CGroupParam::DrawBaseWave(QWidget*) { return 0; }
int CGroupParam::DrawModWave(QWidget*) { return 0; }
CParam* CGroupParam::StateItem(GroupItem) { return nullptr; }
