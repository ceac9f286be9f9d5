/*
 * Logs a failed check through qCritical in the style of assert, then returns.
 */
#include "Param/menu/ProgramError.h"

#include <QDebug>

void ReportProgramError(const char* expression, const char* source, const char* function) {
    qCritical("%s: %s: Assertion `%s' failed.", source, function, expression);
}
