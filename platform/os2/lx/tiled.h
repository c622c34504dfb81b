// Flat 32-bit addresses and their 16:16 form for 16-bit system entry points.
//
// OS/2 maps the first 512 MB of a process as tiles of 64 KB, each with its
// own LDT selector (table indicator and ring 3 set: the low bits 7), so an
// object built with the 16:16 alias flag is reachable as
//   selector = (flat >> 16) << 3 | 7, offset = low 16 bits of flat.
// A 16-bit callee sees only one tile through that pointer: what it reads must
// not cross a 64 KB boundary.
#ifndef QUORLIX_PLATFORM_OS2_LX_TILED_H
#define QUORLIX_PLATFORM_OS2_LX_TILED_H

// The far pointer as a 16-bit callee takes it from the stack: offset in the
// low half, selector in the high half.
inline __UINT32_TYPE__ flatToTiled(__UINT32_TYPE__ flat) {
    __UINT32_TYPE__ selector = (flat >> 16) << 3 | 7;
    return selector << 16 | (flat & 0xFFFF);
}

#endif
