// VioWrtTTY on Linux: the screen of an OS/2 session is the controlling
// terminal here. Standard output is never touched, so a redirection of it
// catches nothing, as on OS/2; a process without a terminal loses what it
// shows, as a detached OS/2 program does, and goes on.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "standin/os2_constants.h"

namespace {

// Above the handles a program gets from DosOpen, so that no HFILE of the
// program ever names the screen.
const int screenHandleFloor = 100;

int screen = -2;   // -2: not yet opened, -1: no terminal

int openScreen() {
    // openat, as in scanDirectory (names.cpp): no fcntl after it.
    int fd = openat(AT_FDCWD, "/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    int high = fcntl(fd, F_DUPFD_CLOEXEC, screenHandleFloor);
    if (high >= 0) {
        close(fd);
        fd = high;
    }
    return fd;
}

}  // namespace

extern "C" APIRET16 VioWrtTTY(PCH pch, USHORT cb, HVIO hvio) {
    if (hvio != 0) return ERROR_VIO_INVALID_HANDLE;
    if (screen == -2) screen = openScreen();
    if (screen < 0) return ERROR_VIO_DETACHED;
    USHORT done = 0;
    while (done < cb) {
        ssize_t put = write(screen, pch + done, cb - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;   // the terminal hung up: the text is lost, the run goes on
        done = (USHORT)(done + put);
    }
    return NO_ERROR;
}
