// The entry of the Linux program without a C library: the processor's
// assembly (its header's QUORLIX_LINUX_ASSEMBLY, with _start), placed here
// once, and posixEntry, the C side that _start calls, which hands the run
// to the Unix start-up (platform/posix/startup.cpp).
#include "platform/linux/linux.h"
#include "platform/posix/startup.h"

asm(QUORLIX_LINUX_ASSEMBLY);

StartedAs startedAs;

// _start calls this with the stack as execve laid it
// out, and nothing else set up:
//
//   high addresses
//   +---------------------------------------------+
//   | the strings: arguments, environment, ...     |
//   +---------------------------------------------+
//   | auxiliary vector: (type, value) pairs,       |
//   |   ended by AT_NULL (0, 0)                    |
//   +---------------------------------------------+
//   | NULL                                         |
//   | envp[0] ... envp[n-1]                        |
//   +---------------------------------------------+
//   | NULL                    <- argv[argc]        |
//   | argv[0] ... argv[argc-1]                     |
//   +---------------------------------------------+
//   | argc                                         |  <- stack
//   +---------------------------------------------+
//   low addresses
//
// Every entry is one machine word, a long on each of these processors (8
// bytes on the 64-bit ones, 4 on i386 and armhf). There is no return
// address: the program never returns from here.
extern "C" [[noreturn]] void posixEntry(long* stack) {
    int argc = (int)stack[0];
    char** argv = (char**)(stack + 1);
    long* entry = stack + 1 + argc + 1;
    while (*entry) ++entry;   // the environment
    const long atEuid = 12;
    const long atEgid = 14;
    const long atExecFn = 31;   // the name execve was given
    int found = 0;
    const char* startedName = nullptr;
    for (++entry; entry[0] != 0; entry += 2) {
        if (entry[0] == atEuid) startedAs.user = (uid_t)entry[1], ++found;
        if (entry[0] == atEgid) startedAs.group = (gid_t)entry[1], ++found;
        if (entry[0] == atExecFn) startedName = (const char*)entry[1];
    }
    startedAs.known = found == 2;
    posixStart(argc, argv, startedName);
}
