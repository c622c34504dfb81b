// The POSIX calls of posix.h as Linux x86-64 system calls, for the program
// without a C library: each is one `syscall` instruction, the way the
// kernel's own tools/include/nolibc makes them.
//
// The kernel takes the call number in rax and the arguments in rdi, rsi,
// rdx; it returns in rax and overwrites rcx and r11. A result from -4095 to
// -1 is an error (minus errno), which becomes -1 here.
#include "platform/posix/posix.h"

namespace {

// Call numbers of the x86-64 table (arch/x86/entry/syscalls/syscall_64.tbl).
enum : long {
    sysRead = 0,
    sysWrite = 1,
    sysOpen = 2,
    sysClose = 3,
    sysStat = 4,
    sysFstat = 5,
    sysMkdir = 83,
    sysReadlink = 89,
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

long checked(long result) {
    return result < 0 && result >= -4095 ? -1 : result;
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

[[noreturn]] void _exit(int status) {
    // exit_group: the whole process (it has one thread) ends; the parent
    // sees the low 8 bits of status.
    for (;;) call3(sysExitGroup, status, 0, 0);
}

}  // extern "C"
