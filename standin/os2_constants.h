// The values of the OS/2 calls that only the stand-in gives out, and the
// tests that play OS/2 check: the return codes and DosOpen actions the
// back-end passes on without testing for them, the attribute bits it never
// sets, the open mode and handle it never asks for. What the back-end
// itself uses is in platform/os2/os2.h, under the same names.
#ifndef QUORLIX_STANDIN_OS2_CONSTANTS_H
#define QUORLIX_STANDIN_OS2_CONSTANTS_H

#include "platform/os2/os2.h"

// File attributes beside those of os2.h.
const ULONG FILE_READONLY = 0x0001;
const ULONG FILE_ARCHIVED = 0x0020;

const HDIR HDIR_SYSTEM = 1;

const ULONG OPEN_ACTION_REPLACE_IF_EXISTS = 0x0002;
const ULONG OPEN_ACCESS_READWRITE = 0x0002;

// What DosOpen did, in its action argument.
const ULONG FILE_EXISTED = 1;
const ULONG FILE_CREATED = 2;
const ULONG FILE_TRUNCATED = 3;

// Return codes.
const APIRET ERROR_PATH_NOT_FOUND = 3;
const APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
const APIRET ERROR_ACCESS_DENIED = 5;
const APIRET ERROR_INVALID_HANDLE = 6;
const APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
const APIRET ERROR_INVALID_ACCESS = 12;
const APIRET ERROR_INVALID_DRIVE = 15;
const APIRET ERROR_NO_MORE_FILES = 18;
const APIRET ERROR_READ_FAULT = 30;
const APIRET ERROR_INVALID_PARAMETER = 87;
const APIRET ERROR_OPEN_FAILED = 110;
const APIRET ERROR_BUFFER_OVERFLOW = 111;
const APIRET ERROR_DISK_FULL = 112;
const APIRET ERROR_NO_MORE_SEARCH_HANDLES = 113;
const APIRET ERROR_INVALID_NAME = 123;
const APIRET ERROR_INVALID_LEVEL = 124;
const APIRET ERROR_FILENAME_EXCED_RANGE = 206;
const APIRET16 ERROR_VIO_INVALID_HANDLE = 436;
const APIRET16 ERROR_VIO_DETACHED = 465;

#endif
