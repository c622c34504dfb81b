// The DOSCALLS entries the OS/2 back-end uses, on Linux, with OS/2's
// behaviour and return codes. An HFILE is the host's file descriptor, as
// small and as reused as an OS/2 handle.
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "standin/standin.h"

using standin::ResolvedName;

namespace {

// Search handles: OS/2 hands out a small number per process; this many
// is plenty for a program that keeps at most one open.
const int maxSearches = 16;
// One bit per handle number (1 is HDIR_SYSTEM), set while no search is
// open under it. Set from the start, the word lies with the initialised
// data, whose page every run has, not in a page of zeros of its own.
unsigned long searchesClosed = (1ul << maxSearches) - 1;

bool searchOpen(unsigned long handle) {
    return !(searchesClosed & (1ul << handle));
}

void markSearch(unsigned long handle, bool open) {
    if (open) {
        searchesClosed &= ~(1ul << handle);
    } else {
        searchesClosed |= 1ul << handle;
    }
}

void packTime(time_t when, FDATE* date, FTIME* time) {
    struct tm local;
    if (!localtime_r(&when, &local) || local.tm_year < 80) {
        *date = FDATE{1, 1, 0};   // FAT's earliest day, 1 January 1980
        *time = FTIME{0, 0, 0};
        return;
    }
    *date = FDATE{(USHORT)local.tm_mday, (USHORT)(local.tm_mon + 1), (USHORT)(local.tm_year - 80)};
    *time = FTIME{(USHORT)(local.tm_sec / 2), (USHORT)local.tm_min, (USHORT)local.tm_hour};
}

ULONG clampSize(off_t size) {
    return size > (off_t)0xFFFFFFFFu ? 0xFFFFFFFFu : (ULONG)size;
}

// Bytes one entry takes in a result buffer: the fixed part, the name and
// its NUL, rounded up so that the next entry starts on a ULONG.
ULONG entrySize(size_t nameLength) {
    ULONG size = (ULONG)(offsetof(FILEFINDBUF3, achName) + nameLength + 1);
    return (size + 3) & ~3u;
}

// info: the host entry's stat.
void fillEntry(FILEFINDBUF3* entry, const struct stat& info, const char* name, size_t nameLength,
               ULONG attributes) {
    memset(entry, 0, offsetof(FILEFINDBUF3, achName));
    packTime(info.st_ctime, &entry->fdateCreation, &entry->ftimeCreation);
    packTime(info.st_atime, &entry->fdateLastAccess, &entry->ftimeLastAccess);
    packTime(info.st_mtime, &entry->fdateLastWrite, &entry->ftimeLastWrite);
    if (!S_ISDIR(info.st_mode)) {
        entry->cbFile = clampSize(info.st_size);
        entry->cbFileAlloc = clampSize((off_t)info.st_blocks * 512);
    }
    entry->attrFile = attributes;
    entry->cchName = (UCHAR)nameLength;
    memcpy(entry->achName, name, nameLength + 1);
}

// OS/2's search rule: read-only and archived entries always qualify; a
// hidden, system or directory entry only when the search asks for it; and
// the high byte names attributes an entry must have.
bool qualifies(ULONG attributes, ULONG search) {
    ULONG mayHave = (search & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY)) | FILE_READONLY | FILE_ARCHIVED;
    ULONG mustHave = (search >> 8) & 0x37;
    return (attributes & ~mayHave) == 0 && (attributes & mustHave) == mustHave;
}

APIRET openFailure(int error) {
    return standin::errorFromErrno(error, ERROR_OPEN_FAILED);
}

// The records of one DosFindFirst, put into the caller's buffer.
struct Results {
    char* buffer;
    ULONG size;
    ULONG wanted;
    ULONG flags;   // the search's attributes
    ULONG used;
    ULONG count;
    FILEFINDBUF3* previous;
};

enum class Step { next, full, overflow };

// Adds the entry of directory if the search takes it; info its lstat
// where the lookup made one (ResolvedName::entry), else st_mode 0.
Step addEntry(Results* results, const char* directory, const char* entry, struct stat info) {
    if (results->count == results->wanted) return Step::full;
    char path[standin::hostPathSize];
    standin::joinPath(path, directory, entry);
    ULONG attributes;
    if (!standin::entryAttributes(path, &attributes, &info) || !qualifies(attributes, results->flags)) {
        return Step::next;
    }
    size_t length = strlen(entry);
    ULONG needed = (ULONG)(offsetof(FILEFINDBUF3, achName) + length + 1);
    if (results->used + needed > results->size) {
        return results->count == 0 ? Step::overflow : Step::full;
    }
    FILEFINDBUF3* record = (FILEFINDBUF3*)(results->buffer + results->used);
    fillEntry(record, info, entry, length, attributes);
    if (results->previous) {
        results->previous->oNextEntryOffset = (ULONG)((char*)record - (char*)results->previous);
    }
    results->previous = record;
    results->used += entrySize(length);
    ++results->count;
    return Step::next;
}

// Adds the entries of the name's directory that match its last component,
// in byte order, a batch at a time, while *step stays next. False when the
// directory cannot be read. A function of its own, kept so (noinline): the
// batch of names stays off the stack of every other search.
__attribute__((noinline)) bool addMatches(Results* results, const ResolvedName& name, Step* step) {
    standin::Matches matches;
    const char* after = nullptr;
    char last[CCHMAXPATHCOMP];
    do {
        if (!standin::findMatches(name.parent, name.given, after, &matches)) {
            if (!after) return false;
            break;   // read a moment ago: what it gave stands
        }
        for (int i = 0; i < matches.count && *step == Step::next; ++i) {
            struct stat unknown;
            unknown.st_mode = 0;
            *step = addEntry(results, name.parent, matches.name[matches.order[i]], unknown);
        }
        if (matches.count > 0) {
            strcpy(last, matches.name[matches.order[matches.count - 1]]);
            after = last;
        }
    } while (*step == Step::next && matches.count == standin::Matches::batch);
    return true;
}

}  // namespace

extern "C" {

APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf,
                    ULONG cbBuf, PULONG pcFileNames, ULONG ulInfoLevel) {
    if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
    if (!pszFileSpec || !phdir || !pfindbuf || !pcFileNames || *pcFileNames == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    int handle;
    if (*phdir == HDIR_CREATE) {
        handle = 2;
        while (handle < maxSearches && searchOpen(handle)) ++handle;
        if (handle == maxSearches) return ERROR_NO_MORE_SEARCH_HANDLES;
    } else if (*phdir == HDIR_SYSTEM || (*phdir < (HDIR)maxSearches && searchOpen(*phdir))) {
        handle = (int)*phdir;   // a handle of its own is reused for the new search
        markSearch(handle, false);
    } else {
        return ERROR_INVALID_HANDLE;
    }

    ResolvedName name;
    APIRET rc = standin::resolveName((const char*)pszFileSpec, &name);
    if (rc != NO_ERROR) return rc;
    if (name.invalid) return ERROR_INVALID_NAME;

    Results results{(char*)pfindbuf, cbBuf, *pcFileNames, flAttribute, 0, 0, nullptr};
    Step step = Step::next;
    if (name.wildcard) {
        if (!addMatches(&results, name, &step)) return ERROR_PATH_NOT_FOUND;
    } else if (name.exists) {
        step = addEntry(&results, name.parent, name.found, name.entry);
    }
    if (step == Step::overflow) return ERROR_BUFFER_OVERFLOW;
    if (results.count == 0) return ERROR_NO_MORE_FILES;
    markSearch(handle, true);
    *phdir = (HDIR)handle;
    *pcFileNames = results.count;
    return NO_ERROR;
}

APIRET DosFindClose(HDIR hDir) {
    if (hDir >= (HDIR)maxSearches || !searchOpen(hDir)) return ERROR_INVALID_HANDLE;
    markSearch(hDir, false);
    return NO_ERROR;
}

APIRET DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2) {
    (void)peaop2;   // extended attributes are not kept by the stand-in
    if (!pszDirName) return ERROR_INVALID_PARAMETER;
    ResolvedName name;
    APIRET rc = standin::resolveName((const char*)pszDirName, &name);
    if (rc != NO_ERROR) return rc;
    if (name.invalid || name.wildcard) return ERROR_INVALID_NAME;
    // Any entry of that name, in any case, hidden or not, is in the way.
    if (name.exists) return ERROR_ACCESS_DENIED;
    char* path = name.hostPath();
    if (mkdir(path, 0777) != 0) {
        return standin::errorFromErrno(errno, ERROR_ACCESS_DENIED);
    }
    return NO_ERROR;
}

APIRET DosOpen(PCSZ pszFileName, PHFILE pHf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2) {
    (void)peaop2;
    if (!pszFileName || !pHf || !pulAction) return ERROR_INVALID_PARAMETER;
    ULONG ifExists = fsOpenFlags & 0x0F;
    ULONG ifNew = (fsOpenFlags >> 4) & 0x0F;
    if ((fsOpenFlags & ~0xFFu) || ifExists > OPEN_ACTION_REPLACE_IF_EXISTS ||
        ifNew > 1 || (ifExists == 0 && ifNew == 0)) {
        return ERROR_INVALID_PARAMETER;
    }
    ULONG access = fsOpenMode & 0x07;
    if (access > OPEN_ACCESS_READWRITE) return ERROR_INVALID_ACCESS;
    // The DASD flag opens a whole drive, which the stand-in has not got.
    if (fsOpenMode & 0x8000) return ERROR_INVALID_PARAMETER;
    int hostAccess = access == OPEN_ACCESS_READONLY ? O_RDONLY
                   : access == OPEN_ACCESS_WRITEONLY ? O_WRONLY : O_RDWR;

    ResolvedName name;
    APIRET rc = standin::resolveName((const char*)pszFileName, &name);
    if (rc != NO_ERROR) return rc;
    if (name.invalid || name.wildcard) return ERROR_INVALID_NAME;
    char* path = name.hostPath();

    int fd;
    if (name.exists) {
        ULONG attributes;
        if (!standin::entryAttributes(path, &attributes, &name.entry)) return ERROR_OPEN_FAILED;
        if (attributes & FILE_DIRECTORY) return ERROR_ACCESS_DENIED;
        if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS) return ERROR_OPEN_FAILED;
        bool replace = ifExists == OPEN_ACTION_REPLACE_IF_EXISTS;
        // Root may write anything on Linux; a read-only file stays read-only.
        if ((attributes & FILE_READONLY) && (replace || access != OPEN_ACCESS_READONLY)) {
            return ERROR_ACCESS_DENIED;
        }
        fd = open(path, hostAccess | (replace ? O_TRUNC : 0));
        if (fd < 0) return openFailure(errno);
        if (replace) {
            if (cbFile && ftruncate(fd, (off_t)cbFile) != 0) {
                close(fd);
                return ERROR_DISK_FULL;
            }
            standin::storeAttributes(path, ulAttribute);
        }
        *pulAction = replace ? FILE_TRUNCATED : FILE_EXISTED;
    } else {
        if (ifNew != 1) return ERROR_OPEN_FAILED;
        // Exclusive: an entry that appeared since the lookup is not replaced.
        fd = open(path, hostAccess | O_CREAT | O_EXCL, 0666);
        if (fd < 0) return errno == EEXIST ? ERROR_OPEN_FAILED : openFailure(errno);
        if (cbFile && ftruncate(fd, (off_t)cbFile) != 0) {
            close(fd);
            unlink(path);
            return ERROR_DISK_FULL;
        }
        if (ulAttribute & (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED)) {
            standin::storeAttributes(path, ulAttribute);
        }
        *pulAction = FILE_CREATED;
    }
    *pHf = (HFILE)fd;
    return NO_ERROR;
}

APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
    if (!pcbActual) return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    ssize_t got;
    do {
        got = read((int)hFile, pBuffer, cbRead);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        // A handle open for writing only: OS/2 refuses the access.
        if (errno == EBADF && fcntl((int)hFile, F_GETFD) >= 0) return ERROR_ACCESS_DENIED;
        return standin::errorFromErrno(errno, ERROR_READ_FAULT);
    }
    *pcbActual = (ULONG)got;
    return NO_ERROR;
}

APIRET DosClose(HFILE hFile) {
    if (close((int)hFile) != 0 && errno == EBADF) return ERROR_INVALID_HANDLE;
    return NO_ERROR;
}

VOID DosExit(ULONG action, ULONG result) {
    (void)action;   // one thread: ending it ends the process as well
    // A Linux parent sees 8 bits of the code, a CMD.EXE parent 16.
    _exit((int)(result & 0xFF));
}

}  // extern "C"
