// Compiled by the ARM cross compiler only (test abi_arm32, see
// cmake/AbiCheck.cmake): every header with a packed record is included here so
// its static_asserts run for the 32-bit ARM ABI as well.
#if !defined(__arm__)
#error "this translation unit is meant for the 32-bit ARM compiler"
#endif
static_assert(sizeof(void*) == 4, "32-bit ABI expected");
#include "AbiHeaders.inc"
