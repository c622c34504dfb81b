// The POSIX calls of platform/posix/posix.h in the program without a C
// library, declared as Linux defines them: syscalls.cpp makes each one
// system call on the processor built for, strerror.cpp holds the words of
// strerror. What differs by processor is in its header <processor>.h,
// which the build names in QUORLIX_LINUX_PROCESSOR.
#ifndef QUORLIX_PLATFORM_LINUX_LINUX_H
#define QUORLIX_PLATFORM_LINUX_LINUX_H

#include QUORLIX_LINUX_PROCESSOR

typedef unsigned int mode_t;
typedef unsigned int uid_t;
typedef unsigned int gid_t;
typedef long ssize_t;
typedef __SIZE_TYPE__ size_t;

// What stat and fstat report here: the fields the back-end reads. The
// kernel's own record differs by processor (KernelStat, in its header),
// and these are copied out of it.
struct stat {
    unsigned int st_mode;
    unsigned int st_uid;
    unsigned int st_gid;
    long long st_size;
};

// Values of Linux (octal, as its headers write them), the same on every
// processor built for; O_DIRECTORY and O_NOFOLLOW, which ARM numbers
// otherwise, are in each processor's header.
constexpr int O_RDONLY = 00;
constexpr int O_WRONLY = 01;
constexpr int O_RDWR = 02;
constexpr int O_CREAT = 0100;
constexpr int O_EXCL = 0200;
constexpr int O_NOCTTY = 0400;
constexpr int O_NONBLOCK = 04000;

constexpr int F_DUPFD = 0;
constexpr int F_GETFD = 1;

constexpr unsigned S_IFMT = 0170000;
constexpr unsigned S_IFDIR = 0040000;
constexpr unsigned S_IFREG = 0100000;
constexpr unsigned S_IFLNK = 0120000;
constexpr unsigned S_ISGID = 02000;
constexpr unsigned S_ISVTX = 01000;
#define S_ISDIR(mode) (((mode) & S_IFMT) == S_IFDIR)
#define S_ISREG(mode) (((mode) & S_IFMT) == S_IFREG)
#define S_ISLNK(mode) (((mode) & S_IFMT) == S_IFLNK)

// Signals as the kernel numbers them on every processor built for, and
// its signal set of 64 (one bit each, signal n at bit n - 1).
constexpr int SIGPIPE = 13;
constexpr int SIGXFSZ = 25;
constexpr int SIG_BLOCK = 0;
typedef unsigned long long sigset_t;
inline int sigemptyset(sigset_t* set) {
    *set = 0;
    return 0;
}
inline int sigaddset(sigset_t* set, int number) {
    *set |= 1ull << (number - 1);
    return 0;
}

// The error numbers the back-end tests for or gives itself (the rest come
// from the system and only reach strerror).
constexpr int ENOENT = 2;
constexpr int EEXIST = 17;
constexpr int EISDIR = 21;
constexpr int EINVAL = 22;

// The effective user and group the kernel started the process with, as
// it hands them over in the auxiliary vector (AT_EUID, AT_EGID): set once
// by the entry (entry.cpp) before anything else runs, read by geteuid and
// getegid (syscalls.cpp), which ask the kernel where it gave none.
struct StartedAs {
    uid_t user;
    gid_t group;
    bool known;
};
extern StartedAs startedAs;

// Each returns -1 on failure and leaves the reason in
// errno, as the C library does.
extern "C" {
extern int errno;
int open(const char* path, int flags, mode_t mode);
ssize_t read(int fd, void* buffer, size_t count);
ssize_t write(int fd, const void* buffer, size_t count);
int close(int fd);
int mkdir(const char* path, mode_t mode);
int stat(const char* path, struct stat* info);
int lstat(const char* path, struct stat* info);
int fstat(int fd, struct stat* info);
ssize_t readlink(const char* path, char* buffer, size_t size);
// F_GETFD, and F_DUPFD with its lowest number.
int fcntl(int fd, int command, ...);
int sigprocmask(int how, const sigset_t* set, sigset_t* previous);
// Read from the auxiliary vector the process starts with (AT_EUID,
// AT_EGID): no system call where the kernel handed them over.
uid_t geteuid(void);
gid_t getegid(void);
int fchown(int fd, uid_t owner, gid_t group);
int fchmod(int fd, mode_t mode);
int setgroups(size_t count, const gid_t* groups);
int setresgid(gid_t real, gid_t effective, gid_t saved);
int setresuid(uid_t real, uid_t effective, uid_t saved);
// The C library's words for an error number, in English.
char* strerror(int error);
[[noreturn]] void _exit(int status);
}

#endif
