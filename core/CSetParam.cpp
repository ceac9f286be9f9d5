/*
 * Returns the build date and time, joined by the compiler from macros.
 */
#include "core/CSetParam.h"

#include "BuildStamp.h"

const char* CSetParam::ReadSoftDate() { return WAVEGEN_BUILD_DATE " " WAVEGEN_BUILD_TIME; }

const char* CSetParam::GetSoftDate() { return WAVEGEN_BUILD_DATE; }
