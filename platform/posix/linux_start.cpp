// The entry point of the program without a C library: the kernel jumps to
// _start with the stack as execve laid it out, and nothing else set up.
//
//   high addresses
//   +---------------------------------------------+
//   | the strings: arguments, environment, ...     |
//   +---------------------------------------------+
//   | auxiliary vector: (type, value) pairs,       |
//   |   ended by AT_NULL (0, 0)                    |
//   +---------------------------------------------+
//   | NULL                                         |
//   | envp[0] ... envp[n-1]   (8 bytes each)       |
//   +---------------------------------------------+
//   | NULL                    <- argv[argc]        |
//   | argv[0] ... argv[argc-1] (8 bytes each)      |
//   +---------------------------------------------+
//   | argc                    (8 bytes)            |  <- rsp at _start,
//   +---------------------------------------------+     16-byte aligned
//   low addresses
//
// There is no return address: _start must never return. It hands the
// address of argc to posixEntry, with the stack aligned to 16 bytes before
// the call as the x86-64 calling convention asks (the SSE code g++ emits
// relies on it), and rbp cleared to mark the outermost frame.
#include "platform/posix/startup.h"

asm(".text\n"
    ".global _start\n"
    ".type _start, @function\n"
    "_start:\n"
    "    xor %ebp, %ebp\n"
    "    mov %rsp, %rdi\n"
    "    and $-16, %rsp\n"
    "    call posixEntry\n"
    "    hlt\n");

extern "C" [[noreturn]] void posixEntry(long* stack) {
    int argc = (int)stack[0];
    char** argv = (char**)(stack + 1);
    posixStart(argc, argv);
}
