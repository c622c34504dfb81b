// The eight system calls of platform/system.h on DOS, each one or two
// functions of interrupt 21h.
#include "platform/dos/dos.h"
#include "platform/system.h"

bool callDos(DosRegisters& registers) {
    QUInt ax = registers.ax, bx = registers.bx, cx = registers.cx, dx = registers.dx;
    bool failed;
    // BX, CX and DX hand nothing back that a call here reads, but DOS may
    // change them: in and out for the compiler, not stored.
    asm volatile("int $0x21"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "=@ccc"(failed)
                 :
                 : "memory");
    registers.ax = ax;
    return !failed;
}

void sysWriteConsole(Console, const char* text, int length) {
    // Character by character through 06h, which writes to standard output
    // and never stops for Ctrl-C. Failures go the same way: DOS gives a
    // program one console.
    for (int i = 0; i < length; ++i) {
        DosRegisters r = {dosCall(dosConsoleOutput), 1, 1, (QUInt)(unsigned char)text[i]};
        if ((unsigned char)text[i] == 0xFF) {
            // Function 06h takes DL = FFh as a request to read a key, so that
            // byte goes through handle 1, the same standard output, by 40h.
            r.ax = dosCall(dosWrite);
            r.dx = nearOffset(text + i);
        }
        callDos(r);
    }
}

[[noreturn]] void sysExit(QInt code) {
    DosRegisters r = {dosCall(dosExit, (QUInt)code), 0, 0, 0};
    callDos(r);
    __builtin_unreachable();
}

namespace {

// What find-first fills in; nothing of it is read, only the carry counts.
char searchRecord[43];

}  // namespace

bool entryExists(const char* path, bool matchDirectories) {
    DosRegisters setDta = {dosCall(dosSetDta), 0, 0, nearOffset(searchRecord)};
    callDos(setDta);
    // No 02h (hidden) or 04h (system) in CX: DOS then never reports such an
    // entry. With 10h it reports directories and ordinary files alike.
    DosRegisters find = {dosCall(dosFindFirst), 0, (QUInt)(matchDirectories ? dosAttributeDirectory : 0), nearOffset(path)};
    return callDos(find);
}

bool makeDirectory(const char* path) {
    DosRegisters r = {dosCall(dosMakeDirectory), 0, 0, nearOffset(path)};
    return callDos(r);
}

bool sysCreateNew(const char* path, SysFile* file) {
    // 5Bh (DOS 3.0 on) fails when the name exists, hidden or not, and leaves
    // that entry as it was; 3Ch would cut an existing flow file to zero.
    DosRegisters r = {dosCall(dosCreateNew), 0, 0, nearOffset(path)};
    if (!callDos(r)) return false;
    *file = r.ax;
    return true;
}

bool sysOpenRead(const char* path, SysFile* file) {
    DosRegisters r = {dosCall(dosOpen), 0, 0, nearOffset(path)};
    if (!callDos(r)) return false;
    *file = r.ax;
    return true;
}

int sysRead(SysFile file, char* buffer, int size) {
    DosRegisters r = {dosCall(dosRead), (QUInt)file, (QUInt)size, nearOffset(buffer)};
    if (!callDos(r)) return -1;
    return (int)r.ax;
}

void sysClose(SysFile file) {
    DosRegisters r = {dosCall(dosClose), (QUInt)file, 0, 0};
    callDos(r);
}
