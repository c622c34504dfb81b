// The start of the OS/2 program, shared by the LX entry and the stand-in.
#ifndef QUORLIX_PLATFORM_OS2_STARTUP_H
#define QUORLIX_PLATFORM_OS2_STARTUP_H

// Takes the argument text and the program's file from the command-line
// block OS/2 hands to a new process (see startup.cpp) and starts the run
// (platform/start.h); the process ends inside.
[[noreturn]] void os2Start(const char* commandLine);

#endif
