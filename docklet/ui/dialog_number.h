// Numbers typed into the images dialog's fields.
#pragma once
#include <cstdint>

// Leading white space, one optional sign, then decimal digits up to the first other character; text
// without digits gives 0, and larger numbers wrap modulo 2^32, so "4294967295" reads back as -1 (the
// text an unsigned field shows for -1).
int32_t ParseWrappingDecimal(const char* text);
