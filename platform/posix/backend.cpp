// The eight system calls of platform/system.h on Unix, each one POSIX call
// (two for opening the configuration file), and what Unix adds to them:
// the system's reason for a failure, told on standard error as the run
// ends, and, for a run as root, what it makes given to the outbound's owner.
#include "core/text.h"
#include "platform/posix/posix.h"
#include "platform/system.h"

namespace {

const int standardOutput = 1;
const int standardError = 2;

// Writes all of text, going on after a short write (a terminal, a full
// disk). A failed write (the descriptor closed or full, or a pipe whose
// reader has gone: SIGPIPE is ignored) loses the text, and the run goes
// on: the poll matters more than its message.
void writeAll(int fd, const char* text, long length) {
    while (length > 0) {
        ssize_t written = write(fd, text, (size_t)length);
        if (written <= 0) return;
        text += written;
        length -= (long)written;
    }
}

// --- the reason of a failure ------------------------------------------------

// A path the system refused and its errno. The core reports a failure in
// its own words, the same on every system; Unix users also expect the
// path and the system's reason ("quorlix: PATH: Permission denied").
struct Failure {
    char path[limits::pathSize];
    int error;
};

// The reason of a configuration that is a FIFO or a device, for which the
// system has no error number: no errno is 0.
const int notRegular = 0;

// The failures since the last operation that succeeded: what made the run
// fail when it ends with 1, 2 or 3 (both configuration names tried, or
// the one directory or flow file). A later success forgets them: the
// second test for a directory another run made meanwhile, say.
const int maxFailures = 2;
Failure failures[maxFailures];
int failureCount;

void noteFailure(const char* path) {
    if (failureCount == maxFailures) {
        failures[0] = failures[1];
        failureCount = 1;
    }
    Failure& failure = failures[failureCount++];
    failure.error = errno;
    // Every path the core hands over fits the core's own buffers.
    copyText(failure.path, limits::pathSize, path);
}

void noteSuccess() {
    failureCount = 0;
}

// One line per failure, each in one write: quorlix: PATH: REASON. The
// longest reason is far shorter than the room left after a whole path.
void tellFailures() {
    for (int i = 0; i < failureCount; ++i) {
        const int size = limits::pathSize + 128;
        char line[size] = "quorlix: ";
        int error = failures[i].error;
        const char* reason = error == notRegular ? "Not a regular file" : strerror(error);
        appendText(line, size, failures[i].path);
        appendText(line, size, ": ");
        appendText(line, size, reason);
        appendText(line, size, "\n");
        writeAll(standardError, line, textLength(line));
    }
}

// --- a run as root ----------------------------------------------------------

// Root's directories and files would be root's, 0755 and 0644: binkd,
// running as the outbound's owner, could then make no busy flag in them
// and never call the node. So a run as root gives what it makes the owner
// and group of the directory it was made in: the outbound's owner, and in
// turn the new zone directory's to a point directory made in it. Only
// what was just made, and never through a symlink: the flow file by its
// open descriptor, a directory by a descriptor opened with O_NOFOLLOW |
// O_DIRECTORY, so that nothing put in its place meanwhile (a link to a
// file of root's) is touched. Any other user's runs make what they make
// as that user.
//
// The user is asked once, when the first thing is made. For any other
// user the answer only saves calls: giving away what it made is refused
// to everyone but root.
bool runsAsRoot() {
    static int root = -1;   // not asked yet
    if (root < 0) root = geteuid() == 0;
    return root == 1;
}

// The owner of path's parent directory, followed through symlinks (an
// outbound may be one).
bool parentOwner(const char* path, uid_t* owner, gid_t* group) {
    char parent[limits::pathSize];
    int end = -1;
    int n = 0;
    for (; path[n] && n < limits::pathSize - 1; ++n) {
        parent[n] = path[n];
        if (path[n] == '/') end = n;
    }
    if (end < 0) {
        parent[0] = '.';
        end = 1;
    } else if (end == 0) {
        end = 1;   // the root directory
    }
    parent[end] = '\0';
    struct stat info;
    if (stat(parent, &info) != 0) return false;
    *owner = info.st_uid;
    *group = info.st_gid;
    return true;
}

// Gives what fd names the owner of path's parent. A file system that
// keeps no owners (FAT, a share) refuses, and what it shows for every
// file is then what binkd sees too: no failure of the poll.
void giveToParentsOwner(int fd, const char* path) {
    uid_t owner;
    gid_t group;
    if (parentOwner(path, &owner, &group)) fchown(fd, owner, group);
}

}  // namespace

void sysWriteConsole(Console kind, const char* text, int length) {
    // The report on standard output, the words of a failure on standard
    // error, as Unix tools write them: cron's >/dev/null then mails only
    // failures, and 2>&1 keeps both in the order written. A text is at most
    // limits::consoleTextSize bytes, less than the PIPE_BUF (at least 512)
    // a pipe writes whole: two runs' texts never interleave.
    writeAll(kind == Console::failure ? standardError : standardOutput, text, length);
}

[[noreturn]] void sysExit(QInt code) {
    if (code != 0) tellFailures();
    _exit((int)code);
}

bool entryExists(const char* path, bool matchDirectories) {
    // Unix has no hidden or system attribute. stat follows symlinks: a
    // link to the outbound counts as the outbound. A device, FIFO or socket
    // is neither an ordinary file nor a directory.
    struct stat info;
    if (stat(path, &info) != 0) return false;
    bool found = S_ISREG(info.st_mode) || (matchDirectories && S_ISDIR(info.st_mode));
    if (found) noteSuccess();
    return found;
}

bool makeDirectory(const char* path) {
    // The umask takes off what the sysop does not want.
    if (mkdir(path, 0777) != 0) {
        noteFailure(path);
        return false;
    }
    noteSuccess();
    if (runsAsRoot()) {
        int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY, 0);
        if (fd >= 0) {
            giveToParentsOwner(fd, path);
            close(fd);
        }
    }
    return true;
}

bool sysCreateNew(const char* path, SysFile* file) {
    // O_EXCL: fails on any entry of that name, also on a symlink, which is
    // never followed: nothing outside the outbound is ever made or cut.
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666);
    if (fd < 0) {
        noteFailure(path);
        return false;
    }
    noteSuccess();
    if (runsAsRoot()) giveToParentsOwner(fd, path);
    *file = (SysFile)fd;
    return true;
}

bool sysOpenRead(const char* path, SysFile* file) {
    // Only an ordinary file is a configuration. O_NONBLOCK: opening a FIFO
    // of that name must not wait for a writer that never comes; O_NOCTTY:
    // a terminal of that name never becomes cron's job's terminal.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
    if (fd < 0) {
        noteFailure(path);
        return false;
    }
    struct stat info;
    bool known = fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        if (known) errno = S_ISDIR(info.st_mode) ? EISDIR : notRegular;
        noteFailure(path);
        close(fd);
        return false;
    }
    noteSuccess();
    *file = (SysFile)fd;
    return true;
}

int sysRead(SysFile file, char* buffer, int size) {
    ssize_t got = read((int)file, buffer, (size_t)size);
    return got < 0 ? -1 : (int)got;
}

void sysClose(SysFile file) {
    close((int)file);
}
