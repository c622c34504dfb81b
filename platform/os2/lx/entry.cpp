// Where OS/2 starts QUORLIX2.EXE (the LX header's EIP). The loader calls a
// program's entry as a 32-bit system-convention function of four arguments:
// the module handle, a zero, the environment and the command-line block
// (program name, NUL, argument text, NUL, NUL). os2Start ends the process
// through DosExit; returning from here would end it too, with EAX as code.
#include "platform/os2/os2.h"
#include "platform/os2/startup.h"

extern "C" [[noreturn]] __attribute__((section(".text.lxentry"), used)) void
lxEntry(ULONG module, ULONG zero, PCSZ environment, PCSZ commandLine) {
    (void)module;
    (void)zero;
    (void)environment;
    os2Start(reinterpret_cast<const char*>(commandLine));
}
