// The POSIX calls of posix.h as Linux x86-64 system calls, for the program
// without a C library: each is one `syscall` instruction, the way the
// kernel's own tools/include/nolibc makes them.
//
// The kernel takes the call number in rax and the arguments in rdi, rsi,
// rdx, r10; it returns in rax and overwrites rcx and r11. A result from
// -4095 to -1 is an error (minus errno), which becomes -1 here with the
// number in errno.
#include "platform/posix/posix.h"

int errno;   // one thread: one errno

namespace {

// Call numbers of the x86-64 table (arch/x86/entry/syscalls/syscall_64.tbl).
enum : long {
    sysRead = 0,
    sysWrite = 1,
    sysOpen = 2,
    sysClose = 3,
    sysStat = 4,
    sysFstat = 5,
    sysRtSigaction = 13,
    sysFcntl = 72,
    sysMkdir = 83,
    sysReadlink = 89,
    sysFchown = 93,
    sysGeteuid = 107,
    sysExitGroup = 231,
};

long call3(long number, long a, long b, long c) {
    long result;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(a), "S"(b), "d"(c)
                 : "rcx", "r11", "memory");
    return result;
}

long call4(long number, long a, long b, long c, long d) {
    register long r10 asm("r10") = d;
    long result;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10)
                 : "rcx", "r11", "memory");
    return result;
}

long checked(long result) {
    if (result < 0 && result >= -4095) {
        errno = (int)-result;
        return -1;
    }
    return result;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, mode_t mode) {
    return (int)checked(call3(sysOpen, (long)path, flags, mode));
}

ssize_t read(int fd, void* buffer, size_t count) {
    return checked(call3(sysRead, fd, (long)buffer, (long)count));
}

ssize_t write(int fd, const void* buffer, size_t count) {
    return checked(call3(sysWrite, fd, (long)buffer, (long)count));
}

int close(int fd) {
    return (int)checked(call3(sysClose, fd, 0, 0));
}

int mkdir(const char* path, mode_t mode) {
    return (int)checked(call3(sysMkdir, (long)path, mode, 0));
}

int stat(const char* path, struct stat* info) {
    return (int)checked(call3(sysStat, (long)path, (long)info, 0));
}

int fstat(int fd, struct stat* info) {
    return (int)checked(call3(sysFstat, fd, (long)info, 0));
}

ssize_t readlink(const char* path, char* buffer, size_t size) {
    return checked(call3(sysReadlink, (long)path, (long)buffer, (long)size));
}

int fcntl(int fd, int command, ...) {
    return (int)checked(call3(sysFcntl, fd, command, 0));
}

sighandler_t signal(int number, sighandler_t handler) {
    // The kernel's struct sigaction: the handler, then the flags, on most
    // processors a restorer, and the mask of 64 signals (8 bytes), all 0
    // here. On x86-64, i386, ARM, AArch64 and RISC-V the handler comes first
    // and the whole takes at most five words. Only SIG_IGN and SIG_DFL can
    // be set this way: a handler of our own would need a restorer.
    unsigned long action[6] = {(unsigned long)handler, 0, 0, 0, 0, 0};
    unsigned long previous[6];
    if (checked(call4(sysRtSigaction, number, (long)action, (long)previous, 8)) < 0)
        return SIG_ERR;
    return (sighandler_t)previous[0];
}

uid_t geteuid(void) {
    return (uid_t)call3(sysGeteuid, 0, 0, 0);   // never fails
}

int fchown(int fd, uid_t owner, gid_t group) {
    return (int)checked(call3(sysFchown, fd, owner, group));
}

[[noreturn]] void _exit(int status) {
    // exit_group: the whole process (it has one thread) ends; the parent
    // sees the low 8 bits of status.
    for (;;) call3(sysExitGroup, status, 0, 0);
}

}  // extern "C"
