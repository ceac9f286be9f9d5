#pragma once

// A programming error in the item classes (an index outside its list, an
// empty list): one diagnostic line naming the expression, the source and the
// function. The caller then leaves out the operation; the program goes on.
void ReportProgramError(const char* expression, const char* source, const char* function);
