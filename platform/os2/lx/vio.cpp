// VioWrtTTY for QUORLIX2.EXE: the 32-bit function the back-end calls, over
// the 16-bit VIOCALLS entry reached through vio_thunk.S.
#include "platform/os2/lx/tiled.h"
#include "platform/os2/os2.h"

extern "C" ULONG lxVioWrtTTY16(ULONG text1616, ULONG length, ULONG handle, ULONG stack1616);

namespace {

// The 16-bit callee runs on this stack, reached as one 16:16 segment: aligned
// to its own size, it lies inside one 64 KB tile. The video subsystem's
// 16-bit code needs a few KB; .bss costs no bytes in the file.
const int stack16Size = 16384;
alignas(stack16Size) char stack16[stack16Size];

}  // namespace

APIRET16 VioWrtTTY(PCH pch, USHORT cb, HVIO hvio) {
    // The text must not cross a tile either: the callee sees one segment.
    // The back-end hands over one console text whole, from the buffer
    // platform/format.cpp formats it into on the stack, and the stack is one
    // 64 KB object on a 64 KB boundary (tools/elf2lx): one tile, so the text
    // never crosses one.
    ULONG top = reinterpret_cast<ULONG>(stack16 + stack16Size - 4);
    return static_cast<APIRET16>(
        lxVioWrtTTY16(flatToTiled(reinterpret_cast<ULONG>(pch)), cb, hvio, flatToTiled(top)));
}
