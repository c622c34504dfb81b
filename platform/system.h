// What a back-end provides to the shared platform code: each call is one
// system service (or a short fixed sequence of them) and holds no policy.
// platform/dos, platform/os2, platform/posix and the unit tests' fake each
// implement these.
#ifndef QUORLIX_PLATFORM_SYSTEM_H
#define QUORLIX_PLATFORM_SYSTEM_H

#include "platform/platform.h"
#include "platform/target.h"

typedef __UINT32_TYPE__ SysFile;   // a DOS handle, an OS/2 HFILE or a Unix descriptor

// Writes one console text of length bytes (at least one) in one call; kind
// matters only where failures have a place of their own.
void sysWriteConsole(Console kind, const char* text, int length);
// Ends the process; open files were already closed.
[[noreturn]] void sysExit(QInt code);
// The existence test of entryExists.
bool sysFindEntry(const char* path, bool matchDirectories);
bool sysMakeDir(const char* path);
// Creates a file that must not exist yet, for writing.
bool sysCreateNew(const char* path, SysFile* file);
bool sysOpenRead(const char* path, SysFile* file);
// Bytes read (0 at the end of the file), or -1 on an error.
int sysRead(SysFile file, char* buffer, int size);
void sysClose(SysFile file);

#endif
