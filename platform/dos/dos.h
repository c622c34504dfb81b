// The one door of the DOS back-end to the system: interrupt 21h.
#ifndef QUORLIX_PLATFORM_DOS_DOS_H
#define QUORLIX_PLATFORM_DOS_DOS_H

#include "platform/target.h"

// The registers a DOS function takes and returns. DS and ES stay those of
// the program (a .COM has one segment for code, data and stack), so a near
// pointer is all DS:DX needs.
struct DosRegisters {
    QUInt ax;
    QUInt bx;
    QUInt cx;
    QUInt dx;
};

// The functions of interrupt 21h the back-end calls, as AH values.
enum DosFunction : QUInt {
    dosConsoleOutput = 0x06,    // DL = the character; DL = FFh reads a key instead
    dosSetDta = 0x1A,           // DS:DX = the disk transfer area find-first fills
    dosMakeDirectory = 0x39,
    dosOpen = 0x3D,             // AL = 0: read access
    dosClose = 0x3E,
    dosRead = 0x3F,
    dosWrite = 0x40,
    dosExit = 0x4C,             // AL = the exit code
    dosFindFirst = 0x4E,        // CX = the attributes searched besides ordinary files
    dosCreateNew = 0x5B,        // DOS 3.0 on: fails when the name exists
};

// The directory attribute, in find-first's CX.
const QUInt dosAttributeDirectory = 0x10;

// AX for a function with AL = al.
constexpr QUInt dosCall(DosFunction function, QUInt al = 0) {
    return (QUInt)((function << 8) | (al & 0xFF));
}

// Calls interrupt 21h with the record loaded into AX, BX, CX and DX, and
// stores the AX that DOS hands back (a handle, a count, an error code) into
// it. False when DOS set the carry flag.
bool callDos(DosRegisters& registers);

// The low 16 bits of a near pointer: its offset in the program's segment.
inline QUInt nearOffset(const void* pointer) {
    return (QUInt)(__UINTPTR_TYPE__)pointer;
}

#endif
