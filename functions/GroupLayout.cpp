#include "functions/GroupLayout.h"

#include "Param/menu/CGroupParam.h"
#include "Param/fields/CMyLineEdit.h"

void LayOut(CGroupParam& group, const std::vector<SoftKeyCell>& cells) {
    group.Children().clear();
    for (const SoftKeyCell& c : cells) group.Add(c.item, c.row);
    // A selection past the new list falls back to the first item.
    if (group.Sel() >= int(cells.size())) group.Sel(0);
    group.SetLineEdit(pLEParam);
}
