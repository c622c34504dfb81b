// OS/2 names on a Linux file system.
//
// OS/2 takes "\" and "/" alike, compares names without regard to case and
// keeps the case a name was created with. Linux can hold several entries
// that differ only in case: one of exactly the given case wins, else the
// first of them in byte order. Each component is first looked up as
// written, which the host answers without reading the directory; only a
// name it does not find is sought in its other spellings, by looking each
// up or by reading the directory, whichever costs less.
//
// Drives: QUORLIX_STANDIN_DRIVE_<letter>=<host directory> makes a drive of
// that letter (C: and c: alike). The current drive is the one whose
// directory holds the current host directory (the deepest, if mappings
// nest); when none does, it is the host itself, whose root is "/" and which
// has no letter. A name that starts with a separator is taken from the
// root of the current drive; a letter without a separator from that drive's
// current directory, which is the host's current directory on the current
// drive and the drive's root on any other; a letter no setting maps names
// no drive.
//
// The settings and the current directory are read again for every name:
// a caller may change either between two calls. A drive's folder is
// resolved when its setting is first used and kept while the setting
// stays the same, as an OS/2 drive stays where it is.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "standin/standin.h"

namespace standin {

namespace {

const char attributeName[] = "user.DOSATTRIB";
const ULONG keptAttributes = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
}

bool sameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (upper(*a) != upper(*b)) return false;
    }
    return *a == *b;
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Characters HPFS and FAT refuse in a name; * and ? only search.
bool hasInvalidCharacter(const char* component) {
    for (const unsigned char* c = (const unsigned char*)component; *c; ++c) {
        if (*c < 0x20 || strchr("<>:\"|", *c)) return true;
    }
    return false;
}

bool hasWildcard(const char* component) {
    return strpbrk(component, "*?") != nullptr;
}

// True when path is absolute with no empty, "." or ".." component and no
// separator at its end: where none of its components is a link either,
// it is its own resolved form.
bool plainAbsolute(const char* path) {
    if (path[0] != '/') return false;
    if (path[1] == '\0') return true;
    for (const char* at = path; *at; ++at) {
        if (*at != '/') continue;
        const char* next = at + 1;
        size_t dots = strspn(next, ".");
        if (*next == '\0' || *next == '/' || (dots <= 2 && (next[dots] == '/' || next[dots] == '\0'))) {
            return false;
        }
    }
    return true;
}

// True when the host finds path through no link at all, as the entry that
// flags asks for (O_DIRECTORY: a directory): one call, where realpath
// reads each component as a link. False too where the host has no such
// call; realpath then decides.
bool reachedWithoutLinks(const char* path, int flags) {
#ifdef SYS_openat2
    // The record the call takes: flags, mode, resolve flags.
    struct {
        unsigned long long flags, mode, resolve;
    } how = {(unsigned long long)(O_PATH | O_CLOEXEC | flags), 0, 0x04 /* no links anywhere */};
    long fd = syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how);
    if (fd < 0) return false;
    close((int)fd);
    return true;
#else
    (void)path;
    (void)flags;
    return false;
#endif
}

// path as its own resolved form into resolved (PATH_MAX bytes), where it
// is one and names an entry of flags' kind (see reachedWithoutLinks).
bool alreadyResolved(const char* path, char* resolved, int flags) {
    size_t length = strlen(path);
    if (length >= (size_t)PATH_MAX || !plainAbsolute(path) || !reachedWithoutLinks(path, flags)) {
        return false;
    }
    memcpy(resolved, path, length + 1);
    return true;
}

// path resolved into resolved (PATH_MAX bytes), when it is a directory.
bool realDirectory(const char* path, char* resolved) {
    if (alreadyResolved(path, resolved, O_DIRECTORY)) return true;
    struct stat info;
    return hostRealpath(path, resolved) && stat(resolved, &info) == 0 && S_ISDIR(info.st_mode);
}

// Where the first name below root starts in a path under it.
size_t belowRoot(const char* root) {
    return strcmp(root, "/") == 0 ? 1 : strlen(root) + 1;
}

bool insideDirectory(const char* path, const char* directory) {
    if (strcmp(directory, "/") == 0) return true;
    size_t length = strlen(directory);
    return strncmp(path, directory, length) == 0 && (path[length] == '\0' || path[length] == '/');
}

const int driveCount = 26;
const char driveVariable[] = "QUORLIX_STANDIN_DRIVE_";

// The settings of the drives as the environment holds them now: the value
// of each letter's variable (0 for A:), the first one as getenv finds it,
// or null; in one pass over the environment.
void driveSettings(const char* value[driveCount]) {
    for (int letter = 0; letter < driveCount; ++letter) value[letter] = nullptr;
    const size_t prefix = sizeof driveVariable - 1;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* variable = *entry;
        if (strncmp(variable, driveVariable, prefix) != 0) continue;
        char letter = variable[prefix];
        if (letter < 'A' || letter > 'Z' || variable[prefix + 1] != '=') continue;
        if (!value[letter - 'A']) value[letter - 'A'] = variable + prefix + 2;
    }
}

// A drive's folder as resolved from its setting, kept while the setting
// stays the same: as on OS/2, a drive stays where it is while a program
// runs, and a run asks for a drive's folder with every name it resolves.
// The folder comes first in text, the setting right after its NUL: a run
// touches one page of them, not two.
struct Drive {
    char text[2 * PATH_MAX];

    char* setting() {
        return text + strlen(text) + 1;
    }
};

Drive drives[driveCount];

// One bit per letter, set while drives[letter] holds no folder kept. Set
// at the start, so the word lies with the program's initialised data,
// whose page every run has from the start: a word of zeros would lie in
// a fresh page, which a run pays twice when it looks at it first and then
// writes.
unsigned long drivesUnresolved = (1ul << driveCount) - 1;

// The folder of the drive of letter set to value (resolved, PATH_MAX
// bytes, kept until a call for the letter resolves it anew); null when
// the setting is missing or names no directory.
const char* settingFolder(int letter, const char* value) {
    if (!value || !*value) return nullptr;
    Drive& drive = drives[letter];
    const unsigned long bit = 1ul << letter;
    if (!(drivesUnresolved & bit) && strcmp(value, drive.setting()) == 0) return drive.text;
    drivesUnresolved |= bit;
    if (!realDirectory(value, drive.text)) return nullptr;
    // A setting too long to keep is resolved again each time.
    size_t length = strlen(value);
    if (length < (size_t)PATH_MAX) {
        memcpy(drive.setting(), value, length + 1);
        drivesUnresolved &= ~bit;
    }
    return drive.text;
}

// The folder of drive letter (0 for A:), resolved; null when no setting
// maps the letter to a directory.
const char* driveFolder(int letter) {
    const char* value[driveCount];
    driveSettings(value);
    return settingFolder(letter, value[letter]);
}

// The drive whose folder holds path, the deepest if mappings nest: its
// letter, its folder in *root; -1 and "/" when none does.
int driveHolding(const char* path, const char** root) {
    int holder = -1;
    size_t holderLength = 0;
    *root = "/";
    const char* value[driveCount];
    driveSettings(value);
    for (int letter = 0; letter < driveCount; ++letter) {
        const char* folder = settingFolder(letter, value[letter]);
        if (!folder || !insideDirectory(path, folder)) continue;
        size_t length = strlen(folder);
        if (holder < 0 || length > holderLength) {
            holder = letter;
            holderLength = length;
            *root = folder;
        }
    }
    return holder;
}

// The host's current directory into path (PATH_MAX bytes). The kernel
// gives it resolved already; stat checks the way to it as resolving it
// again would.
bool currentDirectory(char* path) {
    struct stat info;
    return getcwd(path, PATH_MAX) && path[0] == '/' && stat(path, &info) == 0 &&
           S_ISDIR(info.st_mode);
}

}  // namespace

char* hostRealpath(const char* path, char* resolved) {
    if (alreadyResolved(path, resolved, 0)) return resolved;
    if (!realpath(path, resolved)) return nullptr;
    if (resolved[0] == '/' && resolved[1] == '/') memmove(resolved, resolved + 1, strlen(resolved));
    return resolved;
}

bool appendPath(char* path, const char* name) {
    size_t directoryLength = strlen(path);
    size_t nameLength = strlen(name);
    bool slash = directoryLength > 0 && path[directoryLength - 1] != '/';
    size_t length = directoryLength + (slash ? 1 : 0) + nameLength;
    if (length >= (size_t)PATH_MAX) return false;
    if (slash) path[directoryLength] = '/';
    memcpy(path + length - nameLength, name, nameLength + 1);
    return true;
}

void joinPath(char* path, const char* directory, const char* name) {
    size_t directoryLength = strlen(directory);
    if (directoryLength < (size_t)PATH_MAX) {
        if (path != directory) memcpy(path, directory, directoryLength + 1);
        if (appendPath(path, name)) return;
    }
    // PATH_MAX bytes without a NUL: the host refuses the name as too long.
    memset(path, '/', PATH_MAX);
    path[PATH_MAX] = '\0';
}

namespace {

// A place on a drive: the host path of a directory, and how much of it is
// the drive's root, which ".." never leaves.
struct Location {
    char* path;   // PATH_MAX bytes
    size_t rootLength;
    size_t length;

    explicit Location(char* buffer) : path(buffer) {}

    // at is root itself or a resolved directory below it.
    void start(const char* at, const char* root) {
        memcpy(path, at, strlen(at) + 1);
        startHere(root);
    }

    // path holds the directory already.
    void startHere(const char* root) {
        length = strlen(path);
        rootLength = strlen(root);
    }

    bool atRoot() const {
        return length <= rootLength;
    }

    // The innermost directory's host name; only below the root.
    const char* last() const {
        return strrchr(path, '/') + 1;
    }

    void pop() {
        if (atRoot()) return;
        size_t slash = (size_t)(strrchr(path, '/') - path);
        length = slash < rootLength ? rootLength : slash;
        path[length] = '\0';
    }

    // False when the path grows too long for the host.
    bool push(const char* name) {
        bool slash = path[length - 1] != '/';
        size_t nameLength = strlen(name);
        if (length + (slash ? 1 : 0) + nameLength >= (size_t)PATH_MAX) return false;
        if (slash) path[length++] = '/';
        memcpy(path + length, name, nameLength + 1);
        length += nameLength;
        return true;
    }
};

// A directory is read this much at a time, as the C library's directory
// streams read it: some thousand entries in one read, and one more read
// that finds the end.
alignas(8) char scanBuffer[32768];

// Hands visit(name, type) every entry of directory but "." and "..",
// type being the dirent's d_type, until visit returns false. False, with
// errno set, when the directory cannot be opened; a read that fails ends
// the listing there.
template <typename Visit>
bool scanDirectory(const char* directory, Visit visit) {
    // openat: musl's open follows O_CLOEXEC with an fcntl for kernels
    // that ignored the flag, a call no kernel of ours needs.
    int fd = openat(AT_FDCWD, directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool more = true;
    while (more) {
        // The record as both C libraries declare the call: glibc takes any
        // pointer, musl its struct dirent, which dirent64 names there.
        ssize_t got = getdents64(fd, (struct dirent64*)scanBuffer, sizeof scanBuffer);
        if (got <= 0) break;
        for (ssize_t at = 0; more && at < got;) {
            const struct dirent64* entry = (const struct dirent64*)(scanBuffer + at);
            at += entry->d_reclen;
            if (!isDotOrDotDot(entry->d_name)) more = visit(entry->d_name, entry->d_type);
        }
    }
    close(fd);
    return true;
}

// The entry of directory spelt exactly name: true, with its d_type in
// *type and its lstat in *info, when the host has one; false, with errno
// set, when it has not. The path is made in directory's own buffer
// (PATH_MAX bytes), which holds the directory again afterwards.
bool lookUp(char* directory, const char* name, unsigned char* type, struct stat* info) {
    size_t length = strlen(directory);
    if (!appendPath(directory, name)) {
        errno = ENAMETOOLONG;   // as the host refuses a path that long
        return false;
    }
    bool there = lstat(directory, info) == 0;
    directory[length] = '\0';
    if (!there) return false;
    *type = (unsigned char)IFTODT(info->st_mode);
    return true;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

enum class Spelling { found, none, unknown };

// A name of n letters has 2^n - 1 other spellings. Reading a directory
// costs at least as much as one host lookup per kilobyte of its size
// (st_size, which grows with its entries on every Linux file system), and
// two more for opening it and finding its end: that many lookups are
// tried at most. No directory is large enough to be worth 2^30.
const int mostSpelledLetters = 30;

// Looks up the other spellings of name, absent as written, in byte order
// (upper case before lower), so that the first one found is the one a
// reading of the directory would choose: into found and *type. unknown
// when reading the directory costs less, or when a lookup fails otherwise
// than by finding nothing; the directory then decides.
Spelling otherSpelling(char* directory, const char* name, char* found, unsigned char* type,
                       struct stat* entry) {
    unsigned char letter[CCHMAXPATHCOMP];   // where each letter stands
    int letters = 0;
    for (int i = 0; name[i]; ++i) {
        if (isLetter(name[i])) letter[letters++] = i;
    }
    if (letters == 0) return Spelling::none;
    if (letters > mostSpelledLetters) return Spelling::unknown;
    unsigned long last = (1ul << letters) - 1;
    if (last > 2) {
        struct stat info;
        if (stat(directory, &info) != 0 || last > 2 + (unsigned long)info.st_size / 1024) {
            return Spelling::unknown;
        }
    }
    char spelling[CCHMAXPATHCOMP];
    strcpy(spelling, name);
    // Bit letters-1-j of the count sets letter j in lower case: counting
    // up goes through the spellings in byte order.
    for (unsigned long count = 0; count <= last; ++count) {
        for (int j = 0; j < letters; ++j) {
            char c = upper(name[letter[j]]);
            spelling[letter[j]] = (count >> (letters - 1 - j)) & 1 ? (char)(c - 'A' + 'a') : c;
        }
        if (strcmp(spelling, name) == 0) continue;   // absent, as looked up
        if (lookUp(directory, spelling, type, entry)) {
            strcpy(found, spelling);
            return Spelling::found;
        }
        if (errno != ENOENT) return Spelling::unknown;
    }
    return Spelling::none;
}

// The host name in directory that stands for name, into found
// (CCHMAXPATHCOMP bytes), empty when none does; *type its d_type, *entry
// its lstat where a lookup found it (st_mode 0 where the directory's
// listing did, or nothing did).
APIRET findInDirectory(char* directory, const char* name, char* found, unsigned char* type,
                       struct stat* entry) {
    found[0] = '\0';
    if (lookUp(directory, name, type, entry)) {
        strcpy(found, name);
        return NO_ERROR;
    }
    if (errno == ENOENT) {
        Spelling other = otherSpelling(directory, name, found, type, entry);
        if (other == Spelling::found) return NO_ERROR;
        entry->st_mode = 0;
        if (other == Spelling::none) return NO_ERROR;
    }
    entry->st_mode = 0;
    bool listed = scanDirectory(directory, [&](const char* candidate, unsigned char candidateType) {
        bool exact = strcmp(candidate, name) == 0;
        // Of several that differ only in case, the first in byte order.
        if (exact || (sameName(candidate, name) && (!found[0] || strcmp(candidate, found) < 0))) {
            strcpy(found, candidate);   // as long as name
            *type = candidateType;
        }
        return !exact;
    });
    return listed ? NO_ERROR : errorFromErrno(errno, ERROR_PATH_NOT_FOUND);
}

// True when the entry name of directory, a link or of a type the listing
// did not give, is a directory or a link to one. Not inlined, as its path
// would sit on the stack of every lookup below resolveName's.
__attribute__((noinline)) bool leadsToDirectory(const char* directory, const char* name) {
    char path[hostPathSize];
    joinPath(path, directory, name);
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// True when the entry name of directory, of d_type type, is a directory
// or a link to one.
bool isDirectoryEntry(const char* directory, const char* name, unsigned char type) {
    if (type != DT_LNK && type != DT_UNKNOWN) return type == DT_DIR;
    return leadsToDirectory(directory, name);
}

}  // namespace

bool os2NameOf(const char* hostPath, char* name, ULONG size) {
    const char* root;
    int letter = driveHolding(hostPath, &root);
    ULONG used = 0;
    auto put = [&](char c) {
        if (used < size) name[used] = c;
        ++used;
    };
    if (letter >= 0) {
        put((char)('A' + letter));
        put(':');
    }
    size_t length = strlen(hostPath);
    for (size_t at = belowRoot(root); at < length;) {
        const char* slash = strchr(hostPath + at, '/');
        size_t end = slash ? (size_t)(slash - hostPath) : length;
        if (end > at) {
            put('\\');
            for (size_t i = at; i < end; ++i) put(hostPath[i]);
        }
        at = end + 1;
    }
    put('\0');
    return used <= size;
}

bool findMatches(const char* directory, const char* pattern, const char* after, Matches* out) {
    out->count = 0;
    return scanDirectory(directory, [&](const char* name, unsigned char) {
        if ((after && strcmp(name, after) <= 0) || strlen(name) >= (size_t)CCHMAXPATHCOMP ||
            !matchesPattern(pattern, name)) {
            return true;
        }
        int position = out->count;
        while (position > 0 && strcmp(name, out->name[out->order[position - 1]]) < 0) --position;
        if (position == Matches::batch) return true;   // after every name kept
        // Full: the last name kept makes room.
        int slot = out->count < Matches::batch ? out->count++ : out->order[Matches::batch - 1];
        for (int i = out->count - 1; i > position; --i) out->order[i] = out->order[i - 1];
        out->order[position] = slot;
        strcpy(out->name[slot], name);
        return true;
    });
}

APIRET resolveName(const char* name, ResolvedName* out) {
    out->parent[0] = out->given[0] = out->found[0] = '\0';
    out->exists = out->wildcard = out->invalid = false;
    out->entry.st_mode = 0;
    if (strlen(name) >= (size_t)CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;

    const char* rest = name;
    int letter = -1;
    const char* letterRoot = nullptr;
    char first = upper(name[0]);
    if (first >= 'A' && first <= 'Z' && name[1] == ':') {
        letter = first - 'A';
        rest = name + 2;
        letterRoot = driveFolder(letter);
        if (!letterRoot) return ERROR_INVALID_DRIVE;
    }
    // The walk goes on in the caller's record: parent is where it ends.
    Location at(out->parent);
    bool fromRoot = isSeparator(*rest);
    if (fromRoot && letter >= 0) {
        at.start(letterRoot, letterRoot);
    } else {
        // The current drive: only these names depend on it. The current
        // directory is read where a name from it is walked.
        const char* currentRoot = "/";
        bool haveCwd = currentDirectory(at.path);
        int current = haveCwd ? driveHolding(at.path, &currentRoot) : -1;
        if (fromRoot) {
            at.start(currentRoot, currentRoot);
        } else if (letter < 0 || letter == current) {
            if (!haveCwd) return ERROR_PATH_NOT_FOUND;
            at.startHere(currentRoot);
        } else {
            // Asked again: the drives were all looked at since.
            letterRoot = driveFolder(letter);
            if (!letterRoot) return ERROR_INVALID_DRIVE;
            at.start(letterRoot, letterRoot);
        }
    }
    if (fromRoot) ++rest;

    // The components, split in a copy of their own.
    char copy[CCHMAXPATH];
    char* components[CCHMAXPATH];
    int count = 0;
    strcpy(copy, rest);
    for (char *p = copy, *piece = copy;; ++p) {
        if (*p == '\0' || isSeparator(*p)) {
            bool end = *p == '\0';
            *p = '\0';
            components[count++] = piece;
            piece = p + 1;
            if (end) break;
        }
    }
    // A doubled separator, or one at the end, leaves a component without
    // a name; OS/2 takes no such path. Trailing dots are no part of an OS/2
    // name ("OUT." is OUT); "." and ".." stay what they are.
    for (int i = 0; i < count; ++i) {
        char* component = components[i];
        size_t length = strlen(component);
        if (length == 0) return ERROR_PATH_NOT_FOUND;
        if (strspn(component, ".") != length) {
            while (component[length - 1] == '.') --length;
            component[length] = '\0';
        }
        if (length >= (size_t)CCHMAXPATHCOMP) return ERROR_FILENAME_EXCED_RANGE;
    }

    // Where the directories of the path are all there as spelt, the walk
    // below finds each as spelt, and the host finds the whole way to the
    // last one by one stat: taken so where there are two or more. What the
    // stat does not find is walked, and the walk decides.
    int walked = 0;
    if (count > 2) {
        size_t start = at.length;
        bool plain = true;
        for (int i = 0; plain && i + 1 < count; ++i) {
            const char* component = components[i];
            plain = strcmp(component, ".") && strcmp(component, "..") &&
                    !hasInvalidCharacter(component) && !hasWildcard(component) && at.push(component);
        }
        struct stat info;
        if (plain && stat(at.path, &info) == 0 && S_ISDIR(info.st_mode)) {
            walked = count - 1;
        } else {
            at.length = start;
            at.path[start] = '\0';
        }
    }

    unsigned char type = DT_UNKNOWN;
    for (int i = walked; i + 1 < count; ++i) {
        const char* component = components[i];
        if (!strcmp(component, ".")) continue;
        if (!strcmp(component, "..")) {
            at.pop();   // never above the root
            continue;
        }
        if (hasInvalidCharacter(component) || hasWildcard(component)) return ERROR_PATH_NOT_FOUND;
        char found[CCHMAXPATHCOMP];
        struct stat entry;
        APIRET rc = findInDirectory(at.path, component, found, &type, &entry);
        if (rc != NO_ERROR) return rc;
        // A path the host could not take has no directory at its end.
        if (!found[0] || !isDirectoryEntry(at.path, found, type) || !at.push(found)) {
            return ERROR_PATH_NOT_FOUND;
        }
    }

    const char* last = components[count - 1];
    if (isDotOrDotDot(last)) {
        // The entry is then a directory of the path itself.
        if (last[1] == '.') at.pop();
        if (at.atRoot()) return ERROR_PATH_NOT_FOUND;   // a root is no entry
        const char* directory = at.last();
        if (strlen(directory) >= (size_t)CCHMAXPATHCOMP) return ERROR_FILENAME_EXCED_RANGE;
        strcpy(out->given, directory);
        strcpy(out->found, directory);
        out->exists = true;
        at.pop();
        return NO_ERROR;
    }
    strcpy(out->given, last);
    out->wildcard = hasWildcard(last);
    out->invalid = hasInvalidCharacter(last);
    if (out->wildcard || out->invalid) return NO_ERROR;
    APIRET rc = findInDirectory(out->parent, last, out->found, &type, &out->entry);
    if (rc != NO_ERROR) return rc;
    out->exists = out->found[0] != '\0';
    return NO_ERROR;
}

namespace {

// The usual two-pointer match: on a mismatch the last * takes one more
// character, so no pattern costs more than its length times the name's.
bool matchesWildcards(const char* pattern, size_t patternLength, const char* name) {
    size_t p = 0, n = 0, star = (size_t)-1, starName = 0;
    size_t nameLength = strlen(name);
    while (n < nameLength) {
        if (p < patternLength && pattern[p] == '*') {
            star = p++;
            starName = n;
        } else if (p < patternLength && (pattern[p] == '?' || upper(pattern[p]) == upper(name[n]))) {
            ++p;
            ++n;
        } else if (star != (size_t)-1) {
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < patternLength && pattern[p] == '*') ++p;
    return p == patternLength;
}

}  // namespace

bool matchesPattern(const char* pattern, const char* name) {
    size_t length = strlen(pattern);
    if (matchesWildcards(pattern, length, name)) return true;
    // "*.*" and "NAME.*" take names without an extension too.
    return length >= 2 && !strcmp(pattern + length - 2, ".*") && !strchr(name, '.') &&
           matchesWildcards(pattern, length - 2, name);
}

bool entryAttributes(const char* hostPath, ULONG* attributes, struct stat* entry) {
    struct stat own;
    struct stat& info = entry ? *entry : own;
    // An lstat of an entry that is no link is what stat gives.
    if (!(entry && entry->st_mode && !S_ISLNK(entry->st_mode)) && stat(hostPath, &info) != 0) {
        return false;
    }
    ULONG result = S_ISDIR(info.st_mode) ? FILE_DIRECTORY : FILE_NORMAL;
    // Samba's value starts with the attributes as text ("0x22"); its newer
    // form follows that text with a NUL and a binary record, not read here.
    char value[64];
    ssize_t length = getxattr(hostPath, attributeName, value, sizeof value - 1);
    if (length > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        value[length] = '\0';
        char* end;
        unsigned long stored = strtoul(value + 2, &end, 16);
        if (end != value + 2) result |= (ULONG)stored & keptAttributes;
    }
    // A file nobody may write is read-only as well, as Samba shows it.
    if (!S_ISDIR(info.st_mode) && (info.st_mode & 0222) == 0) result |= FILE_READONLY;
    *attributes = result;
    return true;
}

bool storeAttributes(const char* hostPath, ULONG attributes) {
    char value[16];
    int length = snprintf(value, sizeof value, "0x%x", (unsigned)(attributes & keptAttributes));
    return setxattr(hostPath, attributeName, value, (size_t)length, 0) == 0;
}

APIRET errorFromErrno(int error, APIRET otherwise) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
        return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return otherwise;
    }
}

}  // namespace standin
