// The start of the Unix program: the process made safe to run unattended,
// GNU's --help and --version, and the program's own file named.
//
// Unix hands a program the name it was started by (argv[0]): a bare
// "quorlix" when a shell found it through PATH, a symlink's name when
// started through one. The configuration lies beside the program file
// itself, so argv[0] is replaced by a name of that file before the core
// takes its directory.
#include "platform/posix/startup.h"

#include "core/messages.h"
#include "core/text.h"
#include "platform/platform.h"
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
char linkTarget[selfCapacity];

// As many symlinks as Linux follows in one name (its MAXSYMLINKS).
const int maxLinks = 40;

bool holdsSlash(const char* text) {
    for (; *text; ++text) {
        if (*text == '/') return true;
    }
    return false;
}

bool sameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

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

// GNU's two questions, each as the first and only argument, answered on
// standard output with exit code 0. Every other command line goes to the
// run as before; no working one means anything else now.
void answerQuestions(int argc, char** argv) {
    if (argc != 2) return;
    if (sameText(argv[1], "--help")) {
        writeConsole(Console::report, MSG_BANNER);
        writeConsole(Console::report, MSG_CALLING_SYNTAX);
        exitProgram(0);
    }
    if (sameText(argv[1], "--version")) {
        writeConsole(Console::report, MSG_VERSION_LINE);
        exitProgram(0);
    }
}

const char* nameProgramFile(const char* argv0) {
    long length = readlink(selfLink, selfPath, selfCapacity);
    const char* chosen = chooseProgramPath(selfPath, length, selfCapacity, argv0);
    if (chosen && chosen == argv0) chosen = followLinks(argv0, selfPath, selfCapacity);
    return chosen;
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

const char* followLinks(const char* name, char* buffer, long capacity) {
    if (!copyText(buffer, (int)capacity, name)) return nullptr;
    long length = textLength(buffer);
    for (int step = 0; step < maxLinks; ++step) {
        long got = readlink(buffer, linkTarget, selfCapacity);
        if (got < 0) return buffer;   // no symlink: the file itself
        if (got >= selfCapacity) return nullptr;
        // A relative target is read from the link's own directory.
        long start = 0;
        if (linkTarget[0] != '/') {
            for (long i = 0; i < length; ++i) {
                if (buffer[i] == '/') start = i + 1;
            }
        }
        if (start + got >= capacity) return nullptr;
        for (long i = 0; i < got; ++i) buffer[start + i] = linkTarget[i];
        length = start + got;
        buffer[length] = '\0';
    }
    return nullptr;   // a loop, which the system would not have started
}

[[noreturn]] void posixStart(int argc, char** argv) {
    blockWriteSignals();
    answerQuestions(argc, argv);
    startRunFromVector(argc, argv, argc > 0 ? nameProgramFile(argv[0]) : nullptr);
}
