// The POSIX calls the back-end makes, under their own names.
//
// Built into the freestanding program (no C library), they are declared
// here as Linux defines them, and linux_syscalls.cpp makes each one system
// call on the processor built for. Built with the system's C library
// (QUORLIX_POSIX_LIBC), they are the C library's own, with the system's
// types and constants: a BSD numbers O_CREAT and lays out struct stat
// differently from Linux.
#ifndef QUORLIX_PLATFORM_POSIX_POSIX_H
#define QUORLIX_PLATFORM_POSIX_POSIX_H

#if defined(QUORLIX_POSIX_LIBC)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#else

typedef unsigned int mode_t;
typedef long ssize_t;
typedef __SIZE_TYPE__ size_t;

// What stat and fstat report here: the fields the back-end reads. The
// kernel's own record differs by processor (its layout is in
// linux_<processor>.h), and these are copied out of it.
struct stat {
    unsigned int st_mode;
    unsigned int st_uid;
    unsigned int st_gid;
};

// Values of Linux (octal, as its headers write them), the same on every
// processor built for. O_DIRECTORY, O_NOFOLLOW, O_DIRECT and O_LARGEFILE
// are not: 32-bit and 64-bit ARM number them otherwise.
constexpr int O_RDONLY = 00;
constexpr int O_WRONLY = 01;
constexpr int O_CREAT = 0100;
constexpr int O_EXCL = 0200;
constexpr int O_NOCTTY = 0400;
constexpr int O_NONBLOCK = 04000;

constexpr unsigned S_IFMT = 0170000;
constexpr unsigned S_IFDIR = 0040000;
constexpr unsigned S_IFREG = 0100000;
#define S_ISDIR(mode) (((mode) & S_IFMT) == S_IFDIR)
#define S_ISREG(mode) (((mode) & S_IFMT) == S_IFREG)

// Each returns -1 on failure; errno is not kept (the back-end reports no
// reasons).
extern "C" {
int open(const char* path, int flags, mode_t mode);
ssize_t read(int fd, void* buffer, size_t count);
ssize_t write(int fd, const void* buffer, size_t count);
int close(int fd);
int mkdir(const char* path, mode_t mode);
int stat(const char* path, struct stat* info);
int fstat(int fd, struct stat* info);
ssize_t readlink(const char* path, char* buffer, size_t size);
[[noreturn]] void _exit(int status);
}

#endif

#endif
