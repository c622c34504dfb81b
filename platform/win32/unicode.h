// UTF-8, the encoding of every text inside QUORLIXW.EXE, and UTF-16, the
// encoding of every name and text Windows' wide entries take and give.
//
// The core works on bytes, as on every port. On Windows they are UTF-8
// throughout: the program's file and the command line are taken from the
// wide entries and turned into UTF-8 at the start, a QUORLIX.CTL in the
// ANSI code page is turned into UTF-8 as it is read, and each name is
// turned into UTF-16 where it is handed to the system. So a name keeps
// every character Windows allows in it, whichever encoding it came in, and
// a domain on the command line matches the same domain in QUORLIX.CTL.
// The turning is Windows' own (MultiByteToWideChar, WideCharToMultiByte),
// and so is the test whether QUORLIX.CTL is UTF-8.
#ifndef QUORLIX_PLATFORM_WIN32_UNICODE_H
#define QUORLIX_PLATFORM_WIN32_UNICODE_H

#include "platform/win32/win32.h"

// The units of wide (-1: up to its NUL, which is turned too) in code page
// codePage, in text of size bytes; the bytes stored, 0 when they do not
// fit. A character the code page lacks becomes its "?".
int narrow(UINT codePage, char* text, int size, const WCHAR* wide, int units);

#endif
