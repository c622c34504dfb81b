// The part of the Win32 API the program calls, under the API's own names
// and types, declared from the KERNEL32 reference.
//
// No system header is read: the program is built freestanding, with no C
// runtime and no SDK, and imports nothing but these KERNEL32 entries
// (kernel32.def lists them for the import library the build makes). Names
// go through the wide entries, in UTF-16: every character Windows allows in
// a name reaches it, whatever the ANSI code page.
// Every entry is __stdcall (the callee pops its arguments, the result in
// EAX) and reached through its import address slot, so a call is one
// indirect call and no jump stub is linked in.
#ifndef QUORLIX_PLATFORM_WIN32_WIN32_H
#define QUORLIX_PLATFORM_WIN32_WIN32_H

#define WINAPI __attribute__((stdcall))
#define WINIMPORT __attribute__((dllimport))

typedef __UINT32_TYPE__ DWORD;
typedef unsigned int UINT;
typedef int BOOL;                // 0 is failure
typedef int LONG;
typedef LONG* PLONG;
typedef char CHAR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef BOOL* LPBOOL;
// A UTF-16 unit: 16 bits as in Windows, also where the host compiler's
// wchar_t is wider (the startup's host test).
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef void* HANDLE;
typedef HANDLE HMODULE;          // null: the program's own module

// Security descriptors and overlapped reads are never passed; only the null
// pointer is.
struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

const HANDLE INVALID_HANDLE_VALUE = (HANDLE)(__INTPTR_TYPE__)-1;
const DWORD STD_OUTPUT_HANDLE = (DWORD)-11;

// GetFileAttributesW's answer for a name that names nothing: every bit
// set, hidden and system among them.
const DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// File attributes, from GetFileAttributesW and for CreateFileW.
const DWORD FILE_ATTRIBUTE_HIDDEN = 0x0002;
const DWORD FILE_ATTRIBUTE_SYSTEM = 0x0004;
const DWORD FILE_ATTRIBUTE_DIRECTORY = 0x0010;
const DWORD FILE_ATTRIBUTE_NORMAL = 0x0080;

// CreateFileW: access, sharing, and what to do with an existing name.
const DWORD GENERIC_READ = 0x80000000;
const DWORD GENERIC_WRITE = 0x40000000;
const DWORD FILE_SHARE_READ = 0x0001;
const DWORD FILE_SHARE_WRITE = 0x0002;
const DWORD FILE_SHARE_DELETE = 0x0004;
const DWORD CREATE_NEW = 1;      // fails when any entry of that name exists
const DWORD OPEN_EXISTING = 3;
const DWORD FILE_BEGIN = 0;      // SetFilePointer: from the start of the file

// Code pages: that of the ANSI entries (and of text files that are not
// UTF-8), and UTF-8.
const UINT CP_ACP = 0;
const UINT CP_UTF8 = 65001;
// MultiByteToWideChar: fail on bytes that are no text of the code page.
const DWORD MB_ERR_INVALID_CHARS = 0x0008;

extern "C" {

WINIMPORT HANDLE WINAPI GetStdHandle(DWORD nStdHandle);
WINIMPORT BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
// INVALID_FILE_ATTRIBUTES when the name names nothing.
WINIMPORT DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);
WINIMPORT BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
WINIMPORT HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                    LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                    DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                    HANDLE hTemplateFile);
WINIMPORT BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                               LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
WINIMPORT DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                      DWORD dwMoveMethod);
WINIMPORT BOOL WINAPI CloseHandle(HANDLE hObject);
// True when the handle is a console's.
WINIMPORT BOOL WINAPI GetConsoleMode(HANDLE hConsoleHandle, LPDWORD lpMode);
WINIMPORT BOOL WINAPI WriteConsoleW(HANDLE hConsoleOutput, LPCVOID lpBuffer,
                                    DWORD nNumberOfCharsToWrite, LPDWORD lpNumberOfCharsWritten,
                                    LPVOID lpReserved);
// Both give the units or bytes stored.
WINIMPORT int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr,
                                         int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar);
WINIMPORT int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr,
                                         int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                                         LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);
// The length stored in units, NUL not counted; nSize when the name was cut
// (then Windows XP stores no NUL at all).
WINIMPORT DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
WINIMPORT LPWSTR WINAPI GetCommandLineW(void);
[[noreturn]] WINIMPORT void WINAPI ExitProcess(UINT uExitCode);

}

#endif
