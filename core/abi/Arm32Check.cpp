// Compiled by the ARM cross compiler only (see cmake/AbiCheck.cmake): every
// packed record header is listed here so its static_asserts run for the
// 32-bit ARM ABI as well. These headers must not need Qt.
#if !defined(__arm__)
#error "this translation unit is meant for the 32-bit ARM compiler"
#endif
static_assert(sizeof(void*) == 4, "32-bit ABI expected");
#include "Param/LpkHead.h"
#include "core/CSetParam.h"
#include "core/HWinfo.h"
#include "platform/FpgaRecord.h"
