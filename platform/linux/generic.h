// What the newer Linux processors share (their headers include it): the
// kernel's generic call table (include/uapi/asm-generic/unistd.h) and its
// generic struct stat. That table has no open, stat, mkdir or readlink,
// only their *at forms, which syscalls.cpp uses on every processor.

// Call numbers of the generic table.
enum : long {
    nrRead = 63,
    nrWrite = 64,
    nrOpenAt = 56,
    nrClose = 57,
    nrFstatAt = 79,         // newfstatat
    nrFstat = 80,
    nrMkdirAt = 34,
    nrReadlinkAt = 78,
    nrExitGroup = 94,
    nrFcntl = 25,
    nrRtSigprocmask = 135,
    nrGetEuid = 175,
    nrGetEgid = 177,
    nrFchmod = 52,
    nrSetgroups = 159,
    nrSetresuid = 147,
    nrSetresgid = 149,
    nrFchown = 55,
};

// The generic struct stat of a 64-bit processor: 128 bytes, the fields
// read here at their places, the rest kept as bytes.
struct KernelStat {
    unsigned long st_dev;
    unsigned long st_ino;
    unsigned int st_mode;
    unsigned int st_nlink;
    unsigned int st_uid;
    unsigned int st_gid;
    unsigned long st_rdev;
    unsigned long pad1;
    long st_size;
    unsigned char rest[72];
};
static_assert(sizeof(KernelStat) == 128, "Linux generic 64-bit struct stat");
