// The stand-in's own pieces: how an OS/2 name becomes a host path, and how
// the DOS attributes of a host entry are kept. Only standin/*.cpp use them.
//
// The stand-in is plain C++ over the C library, with no C++ run-time
// library: fixed buffers, no heap, no exceptions. An OS/2 name is shorter
// than CCHMAXPATH and each of its components than CCHMAXPATHCOMP; a host
// path is shorter than PATH_MAX, or the host refuses it.
#ifndef QUORLIX_STANDIN_STANDIN_H
#define QUORLIX_STANDIN_STANDIN_H

#include <limits.h>
#include <sys/stat.h>

#include "standin/os2_constants.h"

namespace standin {

// Room for a host path: any path the host takes, and one byte more, so
// that a path too long for the host can be kept as one the host refuses
// (see joinPath) instead of being cut into another.
const int hostPathSize = PATH_MAX + 1;

// directory "/" or "/a/b" and a host name below it, into path
// (hostPathSize bytes; it may be directory itself). Where the two are
// too long for the host, path becomes a name that every host call refuses
// with ENAMETOOLONG, as it would refuse the whole one.
void joinPath(char* path, const char* directory, const char* name);

// name joined in place to the directory that path holds, as joinPath
// joins them; false, with path left as it was, where the whole is too
// long for the host (PATH_MAX bytes are then enough for path).
bool appendPath(char* path, const char* name);

// realpath, the same over every C library: where it leaves a leading "//"
// (musl, as POSIX lets it), the path starts with one "/", as glibc gives
// it; Linux gives "//" no meaning of its own.
char* hostRealpath(const char* path, char* resolved);

// An OS/2 name taken apart against the host file system: the directory
// that holds the entry (resolved and existing) and the last component.
struct ResolvedName {
    char parent[hostPathSize];         // host path of the directory holding the entry
    char given[CCHMAXPATHCOMP];        // the last component as the caller spelt it
    char found[CCHMAXPATHCOMP];        // its host name when an entry matches, else empty
    bool exists;
    bool wildcard;   // the last component holds * or ?
    bool invalid;    // ... or a character no OS/2 name may hold
    struct stat entry;   // the entry's lstat where a lookup found it, else st_mode 0

    // Host path of the entry: the existing one, or the one to create.
    // Made in place of parent, which then holds the directory no more: no
    // second buffer of a host path's size lies on the caller's stack.
    char* hostPath() {
        joinPath(parent, parent, exists ? found : given);
        return parent;
    }
};

// Resolves name as OS/2 would, every component but the last one required
// to exist as a directory. NO_ERROR, or the code OS/2 gives for the path
// (out then holds nothing the caller may use).
APIRET resolveName(const char* name, ResolvedName* out);

// The OS/2 name of an existing host entry under the drive settings: the
// drive whose folder holds it (the deepest, if mappings nest) and the path
// below, as X:\DIR\NAME; where no drive holds it, the host path as a name
// from the root of the current drive, \DIR\NAME. Written to name (size
// bytes); false when it does not fit.
bool os2NameOf(const char* hostPath, char* name, ULONG size);

// The program file DosQueryModuleName names: the host path of the running
// executable unless a loader sets another (tests/lx/lx_run runs an LX file).
void setProgramFile(const char* hostPath);

// Names of a host directory that match an OS/2 pattern, taken in byte
// order a batch at a time, so that no list of the whole directory is kept.
struct Matches {
    static const int batch = 16;
    int count;
    int order[batch];                     // slots by name, in byte order
    char name[batch][CCHMAXPATHCOMP];
};

// The first names of directory ("." and ".." left out) that match
// pattern and come after after (from the first one when after is null),
// up to Matches::batch of them. False, with errno set, when the directory
// cannot be read.
bool findMatches(const char* directory, const char* pattern, const char* after, Matches* out);

// True when name matches pattern as an OS/2 search does: * any run of
// characters, ? one character, a final ".*" also matching no extension,
// letters compared without regard to case.
bool matchesPattern(const char* pattern, const char* name);

// The attributes of a host entry as OS/2 reports them (FILE_DIRECTORY,
// and FILE_READONLY, FILE_HIDDEN, FILE_SYSTEM, FILE_ARCHIVED from the
// user.DOSATTRIB extended attribute). False when the entry is gone. With
// entry: its stat is left there, and where entry holds its lstat already
// (ResolvedName::entry) and it is no link, that is taken as its stat.
bool entryAttributes(const char* hostPath, ULONG* attributes, struct stat* entry = nullptr);

// Stores the attributes (read-only, hidden, system, archived) in
// user.DOSATTRIB, in the text form Samba writes ("0x22").
bool storeAttributes(const char* hostPath, ULONG attributes);

// Maps the errno of a failed host call to the closest OS/2 return code.
APIRET errorFromErrno(int error, APIRET otherwise);

}  // namespace standin

#endif
