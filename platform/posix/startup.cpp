// The program's own file. Unix hands a program the name it was started by
// (argv[0]): a bare "quorlix" when a shell found it through PATH, a
// symlink's name when started through one. The configuration lies beside
// the program file itself, so argv[0] is replaced by a name of that file
// before the core takes its directory.
#include "platform/posix/startup.h"

#include "platform/posix/posix.h"
#include "platform/start.h"

namespace {

// Linux's record of the running program's file, symlinks resolved. Where
// a system has no /proc, readlink fails and argv[0] is the only name.
const char* const selfLink = "/proc/self/exe";

// Far more than a path the core can use (253 characters): a longer record
// still shows whole, and then its directory is refused as too long.
const long selfCapacity = 1024;
char selfPath[selfCapacity];

bool holdsSlash(const char* text) {
    for (; *text; ++text) {
        if (*text == '/') return true;
    }
    return false;
}

}  // namespace

const char* chooseProgramPath(char* found, long length, long capacity, const char* argv0) {
    if (length >= capacity) return nullptr;
    if (length > 0 && found[0] == '/') {
        found[length] = '\0';
        return found;
    }
    return argv0 && holdsSlash(argv0) ? argv0 : nullptr;
}

[[noreturn]] void posixStart(int argc, char** argv) {
    const char* programFile = nullptr;
    if (argc > 0) {
        long length = readlink(selfLink, selfPath, selfCapacity);
        programFile = chooseProgramPath(selfPath, length, selfCapacity, argv[0]);
    }
    startRunFromVector(argc, argv, programFile);
}
