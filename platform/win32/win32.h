// The part of the Win32 API the program calls, under the API's own names
// and types, declared from the KERNEL32 reference.
//
// No system header is read: the program is built freestanding, with no C
// runtime and no SDK, and imports nothing but these eleven KERNEL32 entries
// (kernel32.def lists them for the import library the build makes).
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
typedef char CHAR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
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

const int MAX_PATH = 260;        // a full name, NUL included, outside \\?\ names

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// One entry as FindFirstFileA returns it.
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];   // the 8.3 alias
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;
static_assert(sizeof(WIN32_FIND_DATAA) == 320, "WIN32_FIND_DATAA is 320 bytes");

const HANDLE INVALID_HANDLE_VALUE = (HANDLE)(__INTPTR_TYPE__)-1;
const DWORD STD_OUTPUT_HANDLE = (DWORD)-11;

// File attributes, in WIN32_FIND_DATAA and CreateFileA.
const DWORD FILE_ATTRIBUTE_HIDDEN = 0x0002;
const DWORD FILE_ATTRIBUTE_SYSTEM = 0x0004;
const DWORD FILE_ATTRIBUTE_DIRECTORY = 0x0010;
const DWORD FILE_ATTRIBUTE_NORMAL = 0x0080;

// CreateFileA: access, sharing, and what to do with an existing name.
const DWORD GENERIC_READ = 0x80000000;
const DWORD GENERIC_WRITE = 0x40000000;
const DWORD FILE_SHARE_READ = 0x0001;
const DWORD FILE_SHARE_WRITE = 0x0002;
const DWORD FILE_SHARE_DELETE = 0x0004;
const DWORD CREATE_NEW = 1;      // fails when any entry of that name exists
const DWORD OPEN_EXISTING = 3;

extern "C" {

WINIMPORT HANDLE WINAPI GetStdHandle(DWORD nStdHandle);
WINIMPORT BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
WINIMPORT HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
WINIMPORT BOOL WINAPI FindClose(HANDLE hFindFile);
WINIMPORT BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
WINIMPORT HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                    LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                    DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                    HANDLE hTemplateFile);
WINIMPORT BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                               LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
WINIMPORT BOOL WINAPI CloseHandle(HANDLE hObject);
// The length stored, NUL not counted; nSize when the name was cut (then
// Windows XP stores no NUL at all).
WINIMPORT DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
WINIMPORT LPSTR WINAPI GetCommandLineA(void);
[[noreturn]] WINIMPORT void WINAPI ExitProcess(UINT uExitCode);

}

#endif
