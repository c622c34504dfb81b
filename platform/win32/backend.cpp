// The eight system calls of platform/system.h on Win32: each one KERNEL32
// entry (two for the existence test).
#include "platform/system.h"
#include "platform/win32/win32.h"

namespace {

// The existence test's result; only its attributes are read. Static, not
// on the stack: it is 320 bytes.
WIN32_FIND_DATAA foundEntry;

// Files are shared in every way, as OS/2's deny-none: a mailer scanning the
// outbound may read, or even remove, a flow file while it is still open.
const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(SysFile file) {
    return (HANDLE)(__UINTPTR_TYPE__)file;
}

}  // namespace

void sysWriteConsole(Console, const char* text, int length) {
    // The standard output handle, as DOS's function 06h: a redirection
    // catches every message, failures too. Without one (a program started
    // detached) the write fails and the text is lost, which is all there
    // is to do.
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, (DWORD)length, &written, nullptr);
}

[[noreturn]] void sysExit(QInt code) {
    ExitProcess((UINT)code);
}

bool entryExists(const char* path, bool matchDirectories) {
    // FindFirstFileA reports every entry, hidden and system ones too, where
    // DOS and OS/2 leave them out unless asked: the attributes decide here.
    HANDLE search = FindFirstFileA(path, &foundEntry);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    DWORD attributes = foundEntry.dwFileAttributes;
    if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) return false;
    return matchDirectories || !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool makeDirectory(const char* path) {
    return CreateDirectoryA(path, nullptr) != 0;
}

namespace {

bool openFile(const char* path, DWORD access, DWORD disposition, SysFile* file) {
    HANDLE handle = CreateFileA(path, access, shareAll, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    *file = (SysFile)(__UINTPTR_TYPE__)handle;
    return true;
}

}  // namespace

bool sysCreateNew(const char* path, SysFile* file) {
    // CREATE_NEW fails on any entry of that name: a flow file that is
    // already there, hidden or written by the mailer meanwhile, is never cut
    // to zero, and a directory of that name is never opened.
    return openFile(path, GENERIC_WRITE, CREATE_NEW, file);
}

bool sysOpenRead(const char* path, SysFile* file) {
    // A directory fails here too: CreateFileA opens one only when asked to.
    return openFile(path, GENERIC_READ, OPEN_EXISTING, file);
}

int sysRead(SysFile file, char* buffer, int size) {
    DWORD got = 0;
    if (!ReadFile(handleOf(file), buffer, (DWORD)size, &got, nullptr)) return -1;
    return (int)got;
}

void sysClose(SysFile file) {
    CloseHandle(handleOf(file));
}
