// Linux on 32-bit ARM, EABI (armhf: ARMv7-A with hardware floating point,
// Raspberry Pi OS 32-bit): what linux_syscalls.cpp needs of this processor.
//
// _start: the kernel enters with sp pointing at argc; sp is aligned to 16
// (the calling convention needs 8), r0 gets the address of argc, and the
// link register and both frame pointers (r7 in Thumb code, r11 in ARM
// code) are cleared to mark the outermost frame. _start is ARM code, so
// that the entry address needs no Thumb bit; g++ sets the mode of each
// function it emits (Thumb-2 here), and the linker makes the call a blx.
asm(".text\n"
    ".arm\n"
    ".global _start\n"
    ".type _start, %function\n"
    "_start:\n"
    "    mov r0, sp\n"
    "    bic r1, r0, #15\n"
    "    mov sp, r1\n"
    "    mov r1, #0\n"
    "    mov lr, r1\n"
    "    mov r7, r1\n"
    "    mov r11, r1\n"
    "    bl posixEntry\n"
    "    udf #0\n");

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

// ARMv7-A has no divide instruction: the formatter's digits are divided by
// libgcc's __aeabi_uidivmod, which calls these on a division by zero. The
// program never makes one (its bases are 10 and 16); libgcc's own would
// raise SIGFPE through the C library, which is not there.
extern "C" int __aeabi_idiv0(int result) {
    return result;
}
extern "C" long long __aeabi_ldiv0(long long result) {
    return result;
}

// Call numbers of the ARM EABI table (arch/arm/tools/syscall.tbl), the
// 32-bit forms where an old call is narrower (linux_32bit.h).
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
    nrRtSigaction = 174,    // struct: handler, flags, restorer, mask
    nrGetEuid = 201,        // geteuid32
    nrFchown = 207,         // fchown32
};

#include "platform/posix/linux_32bit.h"
