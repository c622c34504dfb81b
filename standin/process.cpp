// The process and module calls the OS/2 startup uses, on Linux: the records
// of DosGetInfoBlocks, and the program's own file for DosQueryModuleName.
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <unistd.h>

#include "standin/standin.h"

namespace {

// The one module there is: the program. The LX loader of the tests hands
// the same handle to the program's entry.
const HMODULE programModule = 1;

char programFile[PATH_MAX];   // empty: the running executable
bool programFileTooLong;      // set to a name no buffer of the caller holds
// True until a loader sets a file: the two above are then not looked at,
// and a run leaves their page untouched. True from the start, the flag lies
// with the initialised data, whose page every run has.
bool runningExecutable = true;

// The records, with what never changes set from the start: so they lie
// with the program's initialised data, whose page every run has from its
// start, and not in a page of zeros of their own.
TIB2 threadRecord2 = {1, 0, 0, 0, 0};
TIB threadRecord = {nullptr, nullptr, nullptr, &threadRecord2, 0, 1};
PIB processRecord = {0, 0, programModule, nullptr, nullptr, 0, 0};

// Where the kernel opens the program from a descriptor (fexecve), the name
// execve was given is one of these, which may be closed by now.
const char descriptorNames[] = "/dev/fd/";

// The program's host path into path (PATH_MAX bytes); false when there is
// none.
bool hostProgramFile(char* path) {
    if (!runningExecutable && programFile[0]) {
        strcpy(path, programFile);
        return true;
    }
    // The full name execve was given, which Linux hands over beside argv:
    // the kernel opened the program by it, so resolved it names the file
    // as the kernel's record below does, for a lookup of each component
    // where reading the record costs a walk through /proc, by far the
    // dearest call of a run. A relative name, which the current directory
    // may no longer hold, a descriptor's, and one that no longer resolves
    // are left to the record.
    const char* started = (const char*)getauxval(AT_EXECFN);
    if (started && started[0] == '/' &&
        strncmp(started, descriptorNames, sizeof descriptorNames - 1) != 0 &&
        standin::hostRealpath(started, path)) {
        return true;
    }
    // The kernel gives the executable's path already resolved.
    ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0 || length >= (ssize_t)PATH_MAX) return false;
    path[length] = '\0';
    return true;
}

}  // namespace

namespace standin {

void setProgramFile(const char* hostPath) {
    runningExecutable = false;
    programFileTooLong = false;
    if (standin::hostRealpath(hostPath, programFile)) return;
    // A file that cannot be resolved is named as given.
    size_t length = strlen(hostPath);
    programFileTooLong = length >= sizeof programFile;
    if (programFileTooLong) length = 0;
    memcpy(programFile, hostPath, length);
    programFile[length] = '\0';
}

}  // namespace standin

extern "C" {

APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib) {
    // One thread; neither the command line nor the environment is kept.
    threadRecord2.tib2_ultid = 1;
    threadRecord.tib_ptib2 = &threadRecord2;
    threadRecord.tib_ordinal = 1;
    processRecord.pib_ulpid = (ULONG)getpid();
    processRecord.pib_ulppid = (ULONG)getppid();
    processRecord.pib_hmte = programModule;
    if (pptib) *pptib = &threadRecord;
    if (pppib) *pppib = &processRecord;
    return NO_ERROR;
}

APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch) {
    if (hmod != programModule) return ERROR_INVALID_HANDLE;
    if (!runningExecutable && programFileTooLong) return ERROR_BAD_LENGTH;
    char host[PATH_MAX];
    if (!hostProgramFile(host)) return ERROR_INVALID_HANDLE;
    // At most the host path with a drive letter and a colon in front.
    char name[PATH_MAX + 2];
    if (!standin::os2NameOf(host, name, sizeof name)) return ERROR_BAD_LENGTH;
    size_t size = strlen(name) + 1;
    if (!pch || size > cbName) return ERROR_BAD_LENGTH;
    memcpy(pch, name, size);
    return NO_ERROR;
}

}  // extern "C"
