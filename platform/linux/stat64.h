// What the 32-bit processors (i386, armhf) share. Their call tables keep
// the old calls under the old names, and <processor>.h takes the
// 32-bit forms where an old call is narrower: geteuid32, getegid32,
// fchown32, setgroups32, setresgid32 and setresuid32 (the old ones carry
// 16-bit ids), fstatat64 and fstat64 (64-bit sizes and device numbers),
// fcntl64.

// The kernel's struct stat64, as fstatat64 and fstat64 fill it, the fields
// read here at their places. Its 64-bit fields are aligned to 4 bytes on
// i386 and to 8 on ARM EABI, as the compiler aligns them: 96 bytes on the
// one, 104 on the other.
struct KernelStat {
    unsigned long long st_dev;
    unsigned int pad0;
    unsigned int st_ino32;
    unsigned int st_mode;
    unsigned int st_nlink;
    unsigned int st_uid;
    unsigned int st_gid;
    unsigned long long st_rdev;
    unsigned int pad3;
    long long st_size;
    unsigned int st_blksize;
    unsigned long long st_blocks;
    unsigned int st_times[6];   // access, modification, change: seconds, nanoseconds
    unsigned long long st_ino;
};
static_assert(sizeof(KernelStat) == (alignof(long long) == 8 ? 104 : 96),
              "Linux 32-bit struct stat64");
