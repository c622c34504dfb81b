// What a back-end provides: each call is one system service (or a short
// fixed sequence of them) and holds no policy. platform/dos, platform/os2,
// platform/win32, platform/posix and the unit tests' fake each implement
// the eight: the six below, which the shared platform code builds on, and
// entryExists and makeDirectory of platform.h, which need nothing around
// their system call and so are the back-end's own.
#ifndef QUORLIX_PLATFORM_SYSTEM_H
#define QUORLIX_PLATFORM_SYSTEM_H

#include "platform/platform.h"

// A DOS handle, an OS/2 HFILE, a Windows HANDLE (32 bits in a 32-bit
// program) or a Unix descriptor.
typedef __UINT32_TYPE__ SysFile;

// Writes one console text of length bytes (at least one), in one system
// call where the system takes a text whole; the DOS back-end writes it byte
// by byte (see platform/dos/backend.cpp). kind matters only where failures
// have a place of their own.
void sysWriteConsole(Console kind, const char* text, int length);
// Ends the process; open files were already closed.
[[noreturn]] void sysExit(QInt code);
// Creates a file that must not exist yet, for writing.
bool sysCreateNew(const char* path, SysFile* file);
bool sysOpenRead(const char* path, SysFile* file);
// Bytes read (0 at the end of the file), or -1 on an error.
int sysRead(SysFile file, char* buffer, int size);
void sysClose(SysFile file);

#endif
