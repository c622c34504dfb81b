// The deliverable's integer width, chosen here and nowhere else.
//
// One build definition, QUORLIX_INT_BITS, picks the deliverable:
//   16  the DOS program (QUORLIX.COM)
//   32  the OS/2 program (quorlix2 / QUORLIX2.EXE)
// What depends on it: the signed decimals of the status line, the wrap of the
// numbers read from an address, the hexadecimal outbound names, and (DOS only)
// the refusal of zone-extended outbound names that are no valid 8.3 name.
//
// No C or C++ header is included: the same file is read by the freestanding
// -m16 and -m32 builds, which have no system headers for those modes.
#ifndef QUORLIX_PLATFORM_TARGET_H
#define QUORLIX_PLATFORM_TARGET_H

#if !defined(QUORLIX_INT_BITS)
#error "QUORLIX_INT_BITS must be set by the build (16 or 32)"
#elif QUORLIX_INT_BITS == 16
typedef __INT16_TYPE__ QInt;    // the DOS program's int
typedef __UINT16_TYPE__ QUInt;
#define QUORLIX_SHORT_NAMES 1   // DOS cuts names to 8.3 without an error
#elif QUORLIX_INT_BITS == 32
typedef __INT32_TYPE__ QInt;    // the OS/2 program's int
typedef __UINT32_TYPE__ QUInt;
#define QUORLIX_SHORT_NAMES 0
#else
#error "QUORLIX_INT_BITS must be 16 or 32"
#endif

#endif
