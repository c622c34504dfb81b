// Linux on x86-64: what the Linux layer needs of this processor
// (linux.h includes it; entry.cpp places its assembly).
//
// _start: the kernel enters with rsp pointing at argc (16-byte aligned) and
// no return address; rbp is cleared to mark the outermost frame, and rsp is
// aligned to 16 before the call as the calling convention asks (the SSE
// code g++ emits relies on it).
#define QUORLIX_LINUX_ASSEMBLY  \
    ".text\n"                   \
    ".global _start\n"          \
    ".type _start, @function\n" \
    "_start:\n"                 \
    "    xor %ebp, %ebp\n"      \
    "    mov %rsp, %rdi\n"      \
    "    and $-16, %rsp\n"      \
    "    call posixEntry\n"     \
    "    hlt\n"

// The system call: its number in rax, the arguments in rdi, rsi, rdx, r10,
// r8; the result in rax; rcx and r11 are overwritten.
inline long linuxCall(long number, long a, long b = 0, long c = 0, long d = 0, long e = 0) {
    register long r10 asm("r10") = d;
    register long r8 asm("r8") = e;
    long result;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
                 : "rcx", "r11", "memory");
    return result;
}

// Call numbers of the x86-64 table (arch/x86/entry/syscalls/syscall_64.tbl).
enum : long {
    nrRead = 0,
    nrWrite = 1,
    nrOpenAt = 257,
    nrClose = 3,
    nrFstatAt = 262,        // newfstatat
    nrFstat = 5,
    nrMkdirAt = 258,
    nrReadlinkAt = 267,
    nrExitGroup = 231,
    nrFcntl = 72,
    nrRtSigprocmask = 14,
    nrGetEuid = 107,
    nrGetEgid = 108,
    nrFchmod = 91,
    nrSetgroups = 116,
    nrSetresuid = 117,
    nrSetresgid = 119,
    nrFchown = 93,
};

// The kernel's struct stat, as fstatat and fstat fill it: 144 bytes, the
// fields read here at their places, the rest kept as bytes.
struct KernelStat {
    unsigned long st_dev;
    unsigned long st_ino;
    unsigned long st_nlink;
    unsigned int st_mode;
    unsigned int st_uid;
    unsigned int st_gid;
    unsigned int pad0;
    unsigned long st_rdev;
    long st_size;
    unsigned char rest[88];
};
static_assert(sizeof(KernelStat) == 144, "Linux x86-64 struct stat");

// O_DIRECTORY and O_NOFOLLOW, which ARM numbers otherwise than the
// other processors: the generic values (uapi/asm-generic/fcntl.h).
constexpr int O_DIRECTORY = 0200000;
constexpr int O_NOFOLLOW = 0400000;
