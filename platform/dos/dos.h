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

// Calls interrupt 21h with the record loaded into AX, BX, CX and DX, and
// stores the AX that DOS hands back (a handle, a count, an error code) into
// it. False when DOS set the carry flag.
bool callDos(DosRegisters& registers);

// The low 16 bits of a near pointer: its offset in the program's segment.
inline QUInt nearOffset(const void* pointer) {
    return (QUInt)(__UINTPTR_TYPE__)pointer;
}

#endif
