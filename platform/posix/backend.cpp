// The eight system calls of platform/system.h on Unix, each one POSIX call
// (two for opening the configuration file).
#include "platform/posix/posix.h"
#include "platform/system.h"

namespace {

const int standardOutput = 1;

}  // namespace

void sysWriteConsole(const char* text, int length) {
    // Standard output, so that >> and cron catch every message. A text is
    // at most limits::consoleTextSize bytes, less than the PIPE_BUF (at
    // least 512) a pipe writes whole: two runs' texts never interleave. A
    // short write (a terminal, a full disk) goes on with the rest; a failed
    // one (output closed or full) loses the text, and the run goes on. A
    // pipe whose reader has gone ends the process (SIGPIPE), as it ends
    // every Unix tool: a failure that the exit status shows.
    while (length > 0) {
        ssize_t written = write(standardOutput, text, (size_t)length);
        if (written <= 0) return;
        text += written;
        length -= (int)written;
    }
}

[[noreturn]] void sysExit(QInt code) {
    _exit((int)code);
}

bool entryExists(const char* path, bool matchDirectories) {
    // Unix has no hidden or system attribute. stat follows symlinks: a
    // link to the outbound counts as the outbound. A device, FIFO or socket
    // is neither an ordinary file nor a directory.
    struct stat info;
    if (stat(path, &info) != 0) return false;
    if (S_ISREG(info.st_mode)) return true;
    return matchDirectories && S_ISDIR(info.st_mode);
}

bool makeDirectory(const char* path) {
    // The umask takes off what the sysop does not want.
    return mkdir(path, 0777) == 0;
}

bool sysCreateNew(const char* path, SysFile* file) {
    // O_EXCL: fails on any entry of that name, also on a symlink, which is
    // never followed: nothing outside the outbound is ever made or cut.
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666);
    if (fd < 0) return false;
    *file = (SysFile)fd;
    return true;
}

bool sysOpenRead(const char* path, SysFile* file) {
    // Only an ordinary file is a configuration. O_NONBLOCK: opening a FIFO
    // of that name must not wait for a writer that never comes; O_NOCTTY:
    // a terminal of that name never becomes cron's job's terminal.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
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
