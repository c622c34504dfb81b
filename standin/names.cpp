// OS/2 names on a Linux file system.
//
// OS/2 takes "\" and "/" alike, compares names without regard to case and
// keeps the case a name was created with. Host directories are therefore
// searched entry by entry; an entry of exactly the given case wins over
// one that differs only in case (Linux can hold both).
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
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>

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

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

// Characters HPFS and FAT refuse in a name; * and ? only search.
bool hasInvalidCharacter(const std::string& component) {
    for (unsigned char c : component) {
        if (c < 0x20 || strchr("<>:\"|", c)) return true;
    }
    return false;
}

bool hasWildcard(const std::string& component) {
    return component.find_first_of("*?") != std::string::npos;
}

std::string realDirectory(const char* path) {
    char resolved[PATH_MAX];
    struct stat info;
    if (!realpath(path, resolved) || stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::string();
    }
    return resolved;
}

// "/" or "/a/b" and a host name below it.
std::string joinPath(const std::string& directory, const std::string& name) {
    if (directory.empty() || directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

// A place on a drive: its root and the host names of the directories below.
struct Location {
    std::string root;
    std::vector<std::string> below;

    std::string hostPath() const {
        std::string path = root;
        for (const std::string& name : below) path = joinPath(path, name);
        return path;
    }
};

bool insideDirectory(const std::string& path, const std::string& directory) {
    if (directory == "/") return true;
    return path.compare(0, directory.size(), directory) == 0 &&
           (path.size() == directory.size() || path[directory.size()] == '/');
}

// The host's current directory as a place on its drive.
Location splitBelow(const std::string& root, const std::string& path) {
    Location location{root, {}};
    size_t at = root == "/" ? 1 : root.size() + 1;
    while (at < path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        if (end > at) location.below.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return location;
}

struct Drives {
    std::string root[26];    // empty: no such drive
    int current = -1;        // -1: the host itself
    std::string currentRoot = "/";
    bool haveCwd = false;
    Location cwd;
};

Drives readDrives() {
    Drives drives;
    for (int letter = 0; letter < 26; ++letter) {
        char variable[] = "QUORLIX_STANDIN_DRIVE_?";
        variable[sizeof variable - 2] = (char)('A' + letter);
        const char* value = getenv(variable);
        if (value && *value) drives.root[letter] = realDirectory(value);
    }
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return drives;
    std::string cwd = realDirectory(here);
    if (cwd.empty()) return drives;
    for (int letter = 0; letter < 26; ++letter) {
        const std::string& root = drives.root[letter];
        if (root.empty() || !insideDirectory(cwd, root)) continue;
        if (drives.current < 0 || root.size() > drives.currentRoot.size()) {
            drives.current = letter;
            drives.currentRoot = root;
        }
    }
    drives.haveCwd = true;
    drives.cwd = splitBelow(drives.currentRoot, cwd);
    return drives;
}

// The host name in directory that stands for name, or empty.
APIRET findInDirectory(const std::string& directory, const std::string& name, std::string* found) {
    found->clear();
    std::vector<std::string> names;
    if (!listDirectory(directory, &names)) return errorFromErrno(errno, ERROR_PATH_NOT_FOUND);
    for (const std::string& candidate : names) {
        if (candidate == name) {
            *found = candidate;
            return NO_ERROR;
        }
        if (found->empty() && sameName(candidate, name)) *found = candidate;
    }
    return NO_ERROR;
}

}  // namespace

std::string ResolvedName::hostPath() const {
    return joinPath(parent, exists ? found : given);
}

std::string os2NameOf(const std::string& hostPath) {
    Drives drives = readDrives();
    int letter = -1;
    for (int i = 0; i < 26; ++i) {
        const std::string& root = drives.root[i];
        if (root.empty() || !insideDirectory(hostPath, root)) continue;
        if (letter < 0 || root.size() > drives.root[letter].size()) letter = i;
    }
    Location location = splitBelow(letter < 0 ? "/" : drives.root[letter], hostPath);
    std::string name = letter < 0 ? "" : std::string(1, (char)('A' + letter)) + ":";
    for (const std::string& component : location.below) name += "\\" + component;
    return name;
}

bool listDirectory(const std::string& directory, std::vector<std::string>* names) {
    names->clear();
    DIR* dir = opendir(directory.c_str());
    if (!dir) return false;
    while (struct dirent* entry = readdir(dir)) {
        if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, "..")) continue;
        names->push_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names->begin(), names->end());
    return true;
}

APIRET resolveName(const char* name, ResolvedName* out) {
    *out = ResolvedName();
    if (strlen(name) >= (size_t)CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;
    Drives drives = readDrives();

    const char* rest = name;
    int letter = -1;
    char first = upper(name[0]);
    if (first >= 'A' && first <= 'Z' && name[1] == ':') {
        letter = first - 'A';
        rest = name + 2;
        if (drives.root[letter].empty()) return ERROR_INVALID_DRIVE;
    }
    Location at;
    bool fromRoot = isSeparator(*rest);
    if (fromRoot) {
        at.root = letter < 0 ? drives.currentRoot : drives.root[letter];
        ++rest;
    } else if (letter < 0 || letter == drives.current) {
        if (!drives.haveCwd) return ERROR_PATH_NOT_FOUND;
        at = drives.cwd;
    } else {
        at.root = drives.root[letter];
    }

    std::vector<std::string> components;
    std::string piece;
    for (const char* p = rest;; ++p) {
        if (*p == '\0' || isSeparator(*p)) {
            components.push_back(piece);
            piece.clear();
            if (*p == '\0') break;
        } else {
            piece += *p;
        }
    }
    // A doubled separator, or one at the end, leaves a component without
    // a name; OS/2 takes no such path. Trailing dots are no part of an OS/2
    // name ("OUT." is OUT); "." and ".." stay what they are.
    for (std::string& component : components) {
        if (component.empty()) return ERROR_PATH_NOT_FOUND;
        if (component.find_first_not_of('.') != std::string::npos) {
            component.erase(component.find_last_not_of('.') + 1);
        }
        if (component.size() >= (size_t)CCHMAXPATHCOMP) return ERROR_FILENAME_EXCED_RANGE;
    }

    for (size_t i = 0; i + 1 < components.size(); ++i) {
        const std::string& component = components[i];
        if (component == ".") continue;
        if (component == "..") {
            if (!at.below.empty()) at.below.pop_back();   // never above the root
            continue;
        }
        if (hasInvalidCharacter(component) || hasWildcard(component)) return ERROR_PATH_NOT_FOUND;
        std::string found;
        APIRET rc = findInDirectory(at.hostPath(), component, &found);
        if (rc != NO_ERROR) return rc;
        struct stat info;
        if (found.empty() || stat(joinPath(at.hostPath(), found).c_str(), &info) != 0 ||
            !S_ISDIR(info.st_mode)) {
            return ERROR_PATH_NOT_FOUND;
        }
        at.below.push_back(found);
    }

    const std::string& last = components.back();
    if (last == "." || last == "..") {
        // The entry is then a directory of the path itself.
        if (last == ".." && !at.below.empty()) at.below.pop_back();
        if (at.below.empty()) return ERROR_PATH_NOT_FOUND;   // a root is no entry
        out->given = out->found = at.below.back();
        out->exists = true;
        at.below.pop_back();
        out->parent = at.hostPath();
        return NO_ERROR;
    }
    out->parent = at.hostPath();
    out->given = last;
    out->wildcard = hasWildcard(last);
    out->invalid = hasInvalidCharacter(last);
    if (out->wildcard || out->invalid) return NO_ERROR;
    APIRET rc = findInDirectory(out->parent, last, &out->found);
    if (rc != NO_ERROR) return rc;
    out->exists = !out->found.empty();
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

bool entryAttributes(const std::string& hostPath, ULONG* attributes) {
    struct stat info;
    if (stat(hostPath.c_str(), &info) != 0) return false;
    ULONG result = S_ISDIR(info.st_mode) ? FILE_DIRECTORY : FILE_NORMAL;
    // Samba's value starts with the attributes as text ("0x22"); its newer
    // form follows that text with a NUL and a binary record, not read here.
    char value[64];
    ssize_t length = getxattr(hostPath.c_str(), attributeName, value, sizeof value - 1);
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

bool storeAttributes(const std::string& hostPath, ULONG attributes) {
    char value[16];
    int length = snprintf(value, sizeof value, "0x%x", (unsigned)(attributes & keptAttributes));
    return setxattr(hostPath.c_str(), attributeName, value, (size_t)length, 0) == 0;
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
