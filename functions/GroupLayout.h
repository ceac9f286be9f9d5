#pragma once
#include <vector>

class CGroupParam;
class CParam;

// One soft key of a group's layout: the item and the value-field row (0-5)
// that shows its value. Two items may share a row.
struct SoftKeyCell {
    CParam* item;
    int row;
};

// A group's soft keys for its present state: empties the group's item list,
// adds the cells in soft-key order (six to a page), moves a selection past
// the new list back to the first item and rebinds the shared value fields.
// A group's UpdateItem chooses the cells and calls this.
void LayOut(CGroupParam& group, const std::vector<SoftKeyCell>& cells);
