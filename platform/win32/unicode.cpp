#include "platform/win32/unicode.h"

// One call for every caller: a few bytes less than one at each.
__attribute__((noinline)) int narrow(UINT codePage, char* text, int size, const WCHAR* wide, int units) {
    return WideCharToMultiByte(codePage, 0, wide, units, text, size, nullptr, nullptr);
}
