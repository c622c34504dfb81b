// Linux on aarch64 (64-bit ARM: Raspberry Pi 3, 4 and 5 with a 64-bit
// system): what the Linux layer needs of this processor (linux.h
// includes it; entry.cpp places its assembly).
//
// _start: the kernel enters with sp pointing at argc, 16-byte aligned as
// the calling convention wants it; the frame pointer and link register are
// cleared to mark the outermost frame.
#define QUORLIX_LINUX_ASSEMBLY  \
    ".text\n"                   \
    ".global _start\n"          \
    ".type _start, %function\n" \
    "_start:\n"                 \
    "    mov x29, xzr\n"        \
    "    mov x30, xzr\n"        \
    "    mov x0, sp\n"          \
    "    bl posixEntry\n"       \
    "    brk #0\n"

// The system call: `svc #0` with its number in x8, the arguments in x0 to
// x4, the result in x0.
inline long linuxCall(long number, long a, long b = 0, long c = 0, long d = 0, long e = 0) {
    register long x8 asm("x8") = number;
    register long x0 asm("x0") = a;
    register long x1 asm("x1") = b;
    register long x2 asm("x2") = c;
    register long x3 asm("x3") = d;
    register long x4 asm("x4") = e;
    asm volatile("svc #0"
                 : "+r"(x0)
                 : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4)
                 : "memory");
    return x0;
}

// The generic call table and struct stat.
#include "platform/linux/generic.h"

// O_DIRECTORY and O_NOFOLLOW, which ARM numbers otherwise than the
// other processors: ARM's (arch/arm64 and arch/arm, uapi/asm/fcntl.h).
constexpr int O_DIRECTORY = 040000;
constexpr int O_NOFOLLOW = 0100000;
