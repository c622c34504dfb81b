// Linux on i386 (32-bit PCs): what the Linux layer needs of this
// processor (linux.h includes it; entry.cpp places its assembly).
//
// _start: the kernel enters with esp pointing at argc and no return
// address; ebp is cleared to mark the outermost frame, and the stack is
// aligned so that it is at 16 bytes when posixEntry is called with the
// address of argc as its one argument on the stack, as the calling
// convention asks.
#define QUORLIX_LINUX_ASSEMBLY  \
    ".text\n"                   \
    ".global _start\n"          \
    ".type _start, @function\n" \
    "_start:\n"                 \
    "    xor %ebp, %ebp\n"      \
    "    mov %esp, %eax\n"      \
    "    and $-16, %esp\n"      \
    "    sub $12, %esp\n"       \
    "    push %eax\n"           \
    "    call posixEntry\n"     \
    "    hlt\n"

// The system call: `int $0x80` with its number in eax, the arguments in
// ebx, ecx, edx, esi, edi, the result in eax.
inline long linuxCall(long number, long a, long b = 0, long c = 0, long d = 0, long e = 0) {
    long result;
    asm volatile("int $0x80"
                 : "=a"(result)
                 : "a"(number), "b"(a), "c"(b), "d"(c), "S"(d), "D"(e)
                 : "memory");
    return result;
}

// Call numbers of the i386 table (arch/x86/entry/syscalls/syscall_32.tbl),
// the 32-bit forms where an old call is narrower (stat64.h).
enum : long {
    nrRead = 3,
    nrWrite = 4,
    nrOpenAt = 295,
    nrClose = 6,
    nrFstatAt = 300,        // fstatat64
    nrFstat = 197,          // fstat64
    nrMkdirAt = 296,
    nrReadlinkAt = 305,
    nrExitGroup = 252,
    nrFcntl = 221,          // fcntl64
    nrRtSigprocmask = 175,
    nrGetEuid = 201,        // geteuid32
    nrGetEgid = 202,        // getegid32
    nrFchmod = 94,
    nrSetgroups = 206,      // setgroups32
    nrSetresuid = 208,      // setresuid32
    nrSetresgid = 210,      // setresgid32
    nrFchown = 207,         // fchown32
};

#include "platform/linux/stat64.h"

// O_DIRECTORY and O_NOFOLLOW, which ARM numbers otherwise than the
// other processors: the generic values (uapi/asm-generic/fcntl.h).
constexpr int O_DIRECTORY = 0200000;
constexpr int O_NOFOLLOW = 0400000;
