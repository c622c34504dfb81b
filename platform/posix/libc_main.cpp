// The entry point where the program links the system's C library: its own
// start-up calls main with the arguments.
#include "platform/posix/startup.h"

#if defined(__linux__)
#include <sys/auxv.h>
#endif

int main(int argc, char** argv) {
#if defined(__linux__)
    // The name execve was given, as Linux hands it over (0 where it has none).
    posixStart(argc, argv, (const char*)getauxval(AT_EXECFN));
#else
    posixStart(argc, argv, nullptr);
#endif
}
