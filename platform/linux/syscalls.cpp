// The POSIX calls of linux.h as Linux system calls, for the program without
// a C library. Each call is one system call instruction, the way the
// kernel's own tools/include/nolibc makes them, and what differs by
// processor is in its header <processor>.h: the system call instruction
// with its registers (linuxCall), the call numbers and the kernel's stat
// record. Everything here is the same on every processor.
//
// The names are looked up with the *at calls from the current directory
// (AT_FDCWD) on every processor: the newer ones, of the generic table
// (generic.h), have no open, stat, mkdir or readlink, and Linux has had
// the *at calls on every processor since 2.6.16.
//
// A result from -4095 to -1 is an error (minus errno), which becomes -1
// here with the number in errno.
#include "platform/linux/linux.h"

int errno;   // one thread: one errno

namespace {

// The current directory, as the *at calls name it, and their flag that
// names a symlink itself.
constexpr long atCurrentDirectory = -100;
constexpr long atSymlinkNoFollow = 0x100;

long checked(long result) {
    if (result < 0 && result >= -4095) {
        errno = (int)-result;
        return -1;
    }
    return result;
}

// What linux.h's struct stat keeps of the kernel's record.
int keep(long result, const KernelStat& got, struct stat* info) {
    if (result == 0) {
        info->st_mode = got.st_mode;
        info->st_uid = got.st_uid;
        info->st_gid = got.st_gid;
        info->st_size = got.st_size;
    }
    return (int)result;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, mode_t mode) {
    return (int)checked(linuxCall(nrOpenAt, atCurrentDirectory, (long)path, flags, mode));
}

ssize_t read(int fd, void* buffer, size_t count) {
    return checked(linuxCall(nrRead, fd, (long)buffer, (long)count));
}

ssize_t write(int fd, const void* buffer, size_t count) {
    return checked(linuxCall(nrWrite, fd, (long)buffer, (long)count));
}

int close(int fd) {
    return (int)checked(linuxCall(nrClose, fd));
}

int mkdir(const char* path, mode_t mode) {
    return (int)checked(linuxCall(nrMkdirAt, atCurrentDirectory, (long)path, mode));
}

int stat(const char* path, struct stat* info) {
    KernelStat got;
    return keep(checked(linuxCall(nrFstatAt, atCurrentDirectory, (long)path, (long)&got, 0)),
                got, info);
}

int lstat(const char* path, struct stat* info) {
    KernelStat got;
    return keep(checked(linuxCall(nrFstatAt, atCurrentDirectory, (long)path, (long)&got,
                                  atSymlinkNoFollow)),
                got, info);
}

int fstat(int fd, struct stat* info) {
    KernelStat got;
    return keep(checked(linuxCall(nrFstat, fd, (long)&got)), got, info);
}

ssize_t readlink(const char* path, char* buffer, size_t size) {
    return checked(linuxCall(nrReadlinkAt, atCurrentDirectory, (long)path, (long)buffer,
                             (long)size));
}

int fcntl(int fd, int command, ...) {
    __builtin_va_list rest;
    __builtin_va_start(rest, command);
    long argument = command == F_DUPFD ? __builtin_va_arg(rest, int) : 0;
    __builtin_va_end(rest);
    return (int)checked(linuxCall(nrFcntl, fd, command, argument));
}

int sigprocmask(int how, const sigset_t* set, sigset_t* previous) {
    return (int)checked(linuxCall(nrRtSigprocmask, how, (long)set, (long)previous, sizeof *set));
}

uid_t geteuid(void) {
    return startedAs.known ? startedAs.user : (uid_t)linuxCall(nrGetEuid, 0);   // never fails
}

gid_t getegid(void) {
    return startedAs.known ? startedAs.group : (gid_t)linuxCall(nrGetEgid, 0);
}

int fchown(int fd, uid_t owner, gid_t group) {
    return (int)checked(linuxCall(nrFchown, fd, owner, group));
}

int fchmod(int fd, mode_t mode) {
    return (int)checked(linuxCall(nrFchmod, fd, mode));
}

int setgroups(size_t count, const gid_t* groups) {
    return (int)checked(linuxCall(nrSetgroups, (long)count, (long)groups));
}

int setresgid(gid_t real, gid_t effective, gid_t saved) {
    return (int)checked(linuxCall(nrSetresgid, real, effective, saved));
}

int setresuid(uid_t real, uid_t effective, uid_t saved) {
    return (int)checked(linuxCall(nrSetresuid, real, effective, saved));
}

[[noreturn]] void _exit(int status) {
    // exit_group: the whole process (it has one thread) ends; the parent
    // sees the low 8 bits of status.
    for (;;) linuxCall(nrExitGroup, status);
}

}  // extern "C"
