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

// As many symlinks as Linux follows in one name (its MAXSYMLINKS).
const int maxLinks = 40;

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

// The program's file named by started, the name execve was given, in
// selfPath (nameCapacity bytes); null where that name does not serve. The
// kernel found the file by that name from the same current directory, so
// with its symlinks followed it names the file itself, as the system's
// record does, at the cost of one readlink on a path where the record
// costs a walk through /proc. Only an answer of EINVAL (no symlink: a file
// stands there) is taken as the end of the links; any other failure, and a
// name the core could not take a directory from, leave the choice to the
// record.
const char* nameStartedFile(const char* started, char* selfPath) {
    if (!started || abbreviates(descriptorNames, started)) return nullptr;
    const char* chosen = followLinks(started, selfPath, nameCapacity);
    if (!chosen || errno != EINVAL || directoryLength(chosen) >= limits::pathSize) return nullptr;
    return chosen;
}

// The program's file, named in selfPath (nameCapacity bytes), or argv0.
const char* nameProgramFile(const char* argv0, const char* started, char* selfPath) {
    if (const char* chosen = nameStartedFile(started, selfPath)) return chosen;
    long length = readlink(selfLink, selfPath, nameCapacity);
    const char* chosen = chooseProgramPath(selfPath, length, nameCapacity, argv0);
    if (chosen && chosen == argv0) chosen = followLinks(argv0, selfPath, nameCapacity);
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
    if (!copyText(buffer, (int)capacity, name)) return nullptr;
    for (int step = 0; step < maxLinks; ++step) {
        char target[nameCapacity];
        long got = readlink(buffer, target, nameCapacity);
        if (got < 0) return buffer;   // no symlink: the file itself
        if (got >= nameCapacity) return nullptr;
        // A relative target is read from the link's own directory.
        long start = target[0] == '/' ? 0 : directoryLength(buffer);
        if (start + got >= capacity) return nullptr;
        for (long i = 0; i < got; ++i) buffer[start + i] = target[i];
        buffer[start + got] = '\0';
    }
    return nullptr;   // a loop, which the system would not have started
}

[[noreturn]] void posixStart(int argc, char** argv, const char* startedName) {
    blockWriteSignals();
    // The name lives as long as the run, which ends inside.
    char selfPath[nameCapacity];
    startRunFromVector(argc, argv, argc > 0 ? nameProgramFile(argv[0], startedName, selfPath) : nullptr);
}
