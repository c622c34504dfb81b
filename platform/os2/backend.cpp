// The eight system calls of platform/system.h on OS/2: each one DOSCALLS
// entry (two for the existence test), or VioWrtTTY for the screen.
#include "platform/os2/os2.h"
#include "platform/system.h"

namespace {

// The existence test's one-entry result buffer; nothing in it is read.
// Static, not on the stack: the search may fill all 286 bytes.
FILEFINDBUF3 foundEntry;

PCSZ name(const char* path) {
    return (PCSZ)path;
}

}  // namespace

void sysWriteConsole(Console, const char* text, int length) {
    // Handle 0 is the session's screen, not the standard output handle:
    // redirecting the program's output catches nothing, as on OS/2. The
    // screen shows failures too.
    VioWrtTTY((PCH)text, (USHORT)length, 0);
}

[[noreturn]] void sysExit(QInt code) {
    DosExit(EXIT_PROCESS, (ULONG)code);
}

bool entryExists(const char* path, bool matchDirectories) {
    HDIR search = HDIR_CREATE;
    ULONG count = 1;
    // Without FILE_HIDDEN and FILE_SYSTEM the search never reports such an
    // entry; FILE_DIRECTORY adds directories to the ordinary files.
    APIRET rc = DosFindFirst(name(path), &search,
                             matchDirectories ? FILE_DIRECTORY : FILE_NORMAL,
                             &foundEntry, sizeof foundEntry, &count, FIL_STANDARD);
    // ERROR_EAS_DIDNT_FIT still delivered the entry: it exists.
    if (rc != NO_ERROR && rc != ERROR_EAS_DIDNT_FIT) return false;
    DosFindClose(search);
    return true;
}

bool makeDirectory(const char* path) {
    return DosCreateDir(name(path), nullptr) == NO_ERROR;
}

namespace {

bool openFile(const char* path, ULONG openFlags, ULONG openMode, SysFile* file) {
    HFILE handle;
    ULONG action;
    if (DosOpen(name(path), &handle, &action, 0, FILE_NORMAL, openFlags, openMode, nullptr) != NO_ERROR)
        return false;
    *file = handle;
    return true;
}

}  // namespace

bool sysCreateNew(const char* path, SysFile* file) {
    // Create if new, fail if it exists: a flow file that is already there,
    // hidden or written by the mailer meanwhile, is never cut to zero.
    return openFile(path, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                    OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY, file);
}

bool sysOpenRead(const char* path, SysFile* file) {
    return openFile(path, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                    OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, file);
}

int sysRead(SysFile file, char* buffer, int size) {
    ULONG got = 0;
    if (DosRead(file, buffer, (ULONG)size, &got) != NO_ERROR) return -1;
    return (int)got;
}

void sysClose(SysFile file) {
    DosClose(file);
}
