// Linux on 32-bit ARM, EABI (armhf: hardware floating point; built for the
// ARMv6 with VFP of the first Raspberry Pi, which every later ARM runs):
// what the Linux layer needs of this processor (linux.h includes it;
// entry.cpp places its assembly).
//
// _start: the kernel enters with sp pointing at argc; sp is aligned to 16
// (the calling convention needs 8), r0 gets the address of argc, and the
// link register and both frame pointers (r7 in Thumb code, r11 in ARM
// code) are cleared to mark the outermost frame. _start is ARM code, as is
// everything g++ emits here (-marm), so the entry address needs no Thumb
// bit.
//
// ARMv6 has no divide instruction: the formatter's digits are divided by
// __aeabi_uidivmod, which the run-time ABI names and libgcc would bring.
// Debian's libgcc for armhf is ARMv7 Thumb-2 code, which the ARM1176 of
// the first Raspberry Pi cannot run, so here is ours: n / d in r0 and
// n % d in r1 for r0 = n, r1 = d, by shift and subtract, in ARM code. The
// program never divides by zero (its bases are 10 and 16); that would
// give 0 and n.
//
// Both are this processor's assembly, which entry.cpp places once.
#define QUORLIX_LINUX_ASSEMBLY                                        \
    ".text\n"                                                         \
    ".arm\n"                                                          \
    ".global _start\n"                                                \
    ".type _start, %function\n"                                       \
    "_start:\n"                                                       \
    "    mov r0, sp\n"                                                \
    "    bic r1, r0, #15\n"                                           \
    "    mov sp, r1\n"                                                \
    "    mov r1, #0\n"                                                \
    "    mov lr, r1\n"                                                \
    "    mov r7, r1\n"                                                \
    "    mov r11, r1\n"                                               \
    "    bl posixEntry\n"                                             \
    "    udf #0\n"                                                    \
    ".text\n"                                                         \
    ".syntax unified\n"                                               \
    ".arm\n"                                                          \
    ".global __aeabi_uidivmod\n"                                      \
    ".type __aeabi_uidivmod, %function\n"                             \
    "__aeabi_uidivmod:\n"                                             \
    "    mov r2, r1\n"  /* the divisor, shifted */                    \
    "    mov r1, r0\n"  /* what remains */                            \
    "    mov r0, #0\n"  /* the quotient */                            \
    "    cmp r2, #0\n"                                                \
    "    bxeq lr\n"                                                   \
    "    mov r3, #1\n"  /* the quotient bit of the shifted divisor */ \
    "1:  cmp r2, r1\n"  /* up to the remainder or the top bit */      \
    "    bhs 2f\n"                                                    \
    "    tst r2, #0x80000000\n"                                       \
    "    bne 2f\n"                                                    \
    "    lsl r2, r2, #1\n"                                            \
    "    lsl r3, r3, #1\n"                                            \
    "    b 1b\n"                                                      \
    "2:  cmp r1, r2\n"  /* then down again, subtracting */            \
    "    subhs r1, r1, r2\n"                                          \
    "    orrhs r0, r0, r3\n"                                          \
    "    lsr r2, r2, #1\n"                                            \
    "    lsrs r3, r3, #1\n"                                           \
    "    bne 2b\n"                                                    \
    "    bx lr\n"

// The system call: `svc #0` with its number in r7 (EABI), the arguments in
// r0 to r4, the result in r0.
inline long linuxCall(long number, long a, long b = 0, long c = 0, long d = 0, long e = 0) {
    register long r7 asm("r7") = number;
    register long r0 asm("r0") = a;
    register long r1 asm("r1") = b;
    register long r2 asm("r2") = c;
    register long r3 asm("r3") = d;
    register long r4 asm("r4") = e;
    asm volatile("svc #0"
                 : "+r"(r0)
                 : "r"(r7), "r"(r1), "r"(r2), "r"(r3), "r"(r4)
                 : "memory");
    return r0;
}

// Call numbers of the ARM EABI table (arch/arm/tools/syscall.tbl), the
// 32-bit forms where an old call is narrower (stat64.h).
enum : long {
    nrRead = 3,
    nrWrite = 4,
    nrOpenAt = 322,
    nrClose = 6,
    nrFstatAt = 327,        // fstatat64
    nrFstat = 197,          // fstat64
    nrMkdirAt = 323,
    nrReadlinkAt = 332,
    nrExitGroup = 248,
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
// other processors: ARM's (arch/arm64 and arch/arm, uapi/asm/fcntl.h).
constexpr int O_DIRECTORY = 040000;
constexpr int O_NOFOLLOW = 0100000;
