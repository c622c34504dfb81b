// Linux on riscv64 (RV64GC boards): what the Linux layer needs of this
// processor (linux.h includes it; entry.cpp places its assembly).
//
// _start: the kernel enters with sp pointing at argc, 16-byte aligned. gp
// must hold __global_pointer$ (which the linker defines) before any code
// runs that the linker may have relaxed into gp-relative accesses; it is
// loaded with relaxation off, or the linker would turn this very load into
// one relative to the gp not yet set. ra and the frame pointer are cleared
// to mark the outermost frame.
#define QUORLIX_LINUX_ASSEMBLY        \
    ".text\n"                         \
    ".global _start\n"                \
    ".type _start, @function\n"       \
    "_start:\n"                       \
    "    .option push\n"              \
    "    .option norelax\n"           \
    "    lla gp, __global_pointer$\n" \
    "    .option pop\n"               \
    "    li ra, 0\n"                  \
    "    li s0, 0\n"                  \
    "    mv a0, sp\n"                 \
    "    call posixEntry\n"           \
    "    unimp\n"

// The system call: `ecall` with its number in a7, the arguments in a0 to
// a4, the result in a0.
inline long linuxCall(long number, long a, long b = 0, long c = 0, long d = 0, long e = 0) {
    register long a7 asm("a7") = number;
    register long a0 asm("a0") = a;
    register long a1 asm("a1") = b;
    register long a2 asm("a2") = c;
    register long a3 asm("a3") = d;
    register long a4 asm("a4") = e;
    asm volatile("ecall"
                 : "+r"(a0)
                 : "r"(a7), "r"(a1), "r"(a2), "r"(a3), "r"(a4)
                 : "memory");
    return a0;
}

// The generic call table and struct stat.
#include "platform/linux/generic.h"

// O_DIRECTORY and O_NOFOLLOW, which ARM numbers otherwise than the
// other processors: the generic values (uapi/asm-generic/fcntl.h).
constexpr int O_DIRECTORY = 0200000;
constexpr int O_NOFOLLOW = 0400000;
