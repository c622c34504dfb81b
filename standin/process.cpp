// The process and module calls the OS/2 startup uses, on Linux: the records
// of DosGetInfoBlocks, and the program's own file for DosQueryModuleName.
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "standin/standin.h"

namespace {

// The one module there is: the program. The LX loader of the tests hands
// the same handle to the program's entry.
const HMODULE programModule = 1;

std::string programFile;   // empty: the running executable

TIB2 threadRecord2;
TIB threadRecord;
PIB processRecord;

std::string hostProgramFile() {
    if (!programFile.empty()) return programFile;
    // The kernel gives the executable's path already resolved.
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || length >= (ssize_t)sizeof path) return std::string();
    return std::string(path, (size_t)length);
}

}  // namespace

namespace standin {

void setProgramFile(const std::string& hostPath) {
    char path[PATH_MAX];
    programFile = realpath(hostPath.c_str(), path) ? std::string(path) : hostPath;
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
    std::string host = hostProgramFile();
    if (host.empty()) return ERROR_INVALID_HANDLE;
    std::string name = standin::os2NameOf(host);
    if (!pch || name.size() + 1 > cbName) return ERROR_BAD_LENGTH;
    memcpy(pch, name.c_str(), name.size() + 1);
    return NO_ERROR;
}

}  // extern "C"
