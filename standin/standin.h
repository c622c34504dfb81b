// The stand-in's own pieces: how an OS/2 name becomes a host path, and how
// the DOS attributes of a host entry are kept. Only standin/*.cpp use them.
#ifndef QUORLIX_STANDIN_STANDIN_H
#define QUORLIX_STANDIN_STANDIN_H

#include <string>
#include <vector>

#include "platform/os2/os2.h"

namespace standin {

// An OS/2 name taken apart against the host file system: the directory
// that holds the entry (resolved and existing) and the last component.
struct ResolvedName {
    std::string parent;   // host path of the directory holding the entry
    std::string given;    // the last component as the caller spelt it
    std::string found;    // its host name when an entry matches, else empty
    bool exists = false;
    bool wildcard = false;   // the last component holds * or ?
    bool invalid = false;    // ... or a character no OS/2 name may hold

    // Host path of the entry: the existing one, or the one to create.
    std::string hostPath() const;
};

// Resolves name as OS/2 would, every component but the last one required
// to exist as a directory. NO_ERROR, or the code OS/2 gives for the path.
APIRET resolveName(const char* name, ResolvedName* out);

// The OS/2 name of an existing host entry under the drive settings: the
// drive whose folder holds it (the deepest, if mappings nest) and the path
// below, as X:\DIR\NAME; where no drive holds it, the host path as a name
// from the root of the current drive, \DIR\NAME.
std::string os2NameOf(const std::string& hostPath);

// The program file DosQueryModuleName names: the host path of the running
// executable unless a loader sets another (tests/lx/lx_run runs an LX file).
void setProgramFile(const std::string& hostPath);

// The names in a host directory, "." and ".." left out, in byte order.
bool listDirectory(const std::string& directory, std::vector<std::string>* names);

// True when name matches pattern as an OS/2 search does: * any run of
// characters, ? one character, a final ".*" also matching no extension,
// letters compared without regard to case.
bool matchesPattern(const char* pattern, const char* name);

// The attributes of a host entry as OS/2 reports them (FILE_DIRECTORY,
// and FILE_READONLY, FILE_HIDDEN, FILE_SYSTEM, FILE_ARCHIVED from the
// user.DOSATTRIB extended attribute). False when the entry is gone.
bool entryAttributes(const std::string& hostPath, ULONG* attributes);

// Stores the attributes (read-only, hidden, system, archived) in
// user.DOSATTRIB, in the text form Samba writes ("0x22").
bool storeAttributes(const std::string& hostPath, ULONG attributes);

// Maps the errno of a failed host call to the closest OS/2 return code.
APIRET errorFromErrno(int error, APIRET otherwise);

}  // namespace standin

#endif
