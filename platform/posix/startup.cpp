// The start of the Unix program: the process made safe to run unattended
// and the program's own file named.
//
// Unix hands a program the name it was started by (argv[0]): a bare
// "quorlix" when a shell found it through PATH, a symlink's name when
// started through one. The configuration lies beside the program file
// itself, so argv[0] is replaced by a name of that file before the core
// takes its directory: the name execve was given (which Linux hands over
// beside argv), else the system's record of the running program, else
// argv[0], each with its symlinks followed.
#include "platform/posix/startup.h"

#include "core/limits.h"
#include "core/text.h"
#include "platform/posix/posix.h"
#include "platform/start.h"

namespace {

// Linux's record of the running program's file, symlinks resolved. Where
// a system has no /proc, readlink fails and argv[0] is the only name.
const char* const selfLink = "/proc/self/exe";

// The room for the system's record and for each link target: far more
// than a path the core can use (253 characters), so that a longer one
// still shows whole, and is then refused as too long.
const long nameCapacity = 1024;

// The program file's name where it is not the name the system handed
// over (a link followed, the system's record), and each link's target as
// readlink gives it. Static, not on the stack: the name lives as long as
// the run, and a run whose program file is named without them (started by
// the file's own name) touches neither, nor the stack below the core's.
char programFile[nameCapacity];
char linkTarget[nameCapacity];

// No signal may end the run before its poll is made: a reader that has
// gone (`quorlix ... | head -1`, a log pipe that closed) raises SIGPIPE, a
// log that has reached the file size limit (`ulimit -f`) SIGXFSZ. With
// both blocked, such a write fails (EPIPE, EFBIG), the text is lost and
// the run goes on; what stays pending ends with the process. One call
// for both, where ignoring them takes one each.
void blockWriteSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGXFSZ);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
}

// Where the kernel opens the program from a descriptor (fexecve), the name
// execve hands over is one of these, which may be closed by now.
const char* const descriptorNames = "/dev/fd/";

// The program's file named by started, the name execve was given (itself,
// or in programFile); null where that name does not serve. The
// kernel found the file by that name from the same current directory, so
// with its symlinks followed it names the file itself, as the system's
// record does, at the cost of one readlink on a path where the record
// costs a walk through /proc. Only an answer of EINVAL (no symlink: a file
// stands there) is taken as the end of the links; any other failure, and a
// name the core could not take a directory from, leave the choice to the
// record.
const char* nameStartedFile(const char* started) {
    if (!started || abbreviates(descriptorNames, started)) return nullptr;
    const char* chosen = followLinks(started, programFile, nameCapacity);
    if (!chosen || errno != EINVAL || directoryLength(chosen) >= limits::pathSize) return nullptr;
    return chosen;
}

// The program's file, by the name the system handed over, in programFile,
// or by argv0.
const char* nameProgramFile(const char* argv0, const char* started) {
    if (const char* chosen = nameStartedFile(started)) return chosen;
    long length = readlink(selfLink, programFile, nameCapacity);
    const char* chosen = chooseProgramPath(programFile, length, nameCapacity, argv0);
    if (chosen && chosen == argv0) chosen = followLinks(argv0, programFile, nameCapacity);
    return chosen;
}

}  // namespace

const char* chooseProgramPath(char* found, long length, long capacity, const char* argv0) {
    if (length >= capacity) return nullptr;
    if (length > 0 && found[0] == '/') {
        found[length] = '\0';
        return found;
    }
    return argv0 && findChar(argv0, '/') ? argv0 : nullptr;
}

const char* followLinks(const char* name, char* buffer, long capacity) {
    // The name itself until a link is followed: one that names no symlink
    // is taken as it stands, with no copy.
    const char* current = name;
    for (int step = 0; step < maxSymlinks; ++step) {
        long got = readlink(current, linkTarget, nameCapacity);
        if (got < 0) {   // no symlink: the file itself
            return current == name && textLength(name) >= capacity ? nullptr : current;
        }
        if (got >= nameCapacity) return nullptr;
        // A relative target is read from the link's own directory.
        long start = linkTarget[0] == '/' ? 0 : directoryLength(current);
        if (start + got >= capacity) return nullptr;
        if (current == name) {
            for (long i = 0; i < start; ++i) buffer[i] = name[i];
        }
        for (long i = 0; i < got; ++i) buffer[start + i] = linkTarget[i];
        buffer[start + got] = '\0';
        current = buffer;
    }
    return nullptr;   // a loop, which the system would not have started
}

[[noreturn]] void posixStart(int argc, char** argv, const char* startedName) {
    blockWriteSignals();
    startRunFromVector(argc, argv, argc > 0 ? nameProgramFile(argv[0], startedName) : nullptr);
}
