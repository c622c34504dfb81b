// The start of the Unix program, shared by its own entry point
// (posixEntry in platform/linux/entry.cpp) and the C library's main (libc_main.cpp).
#ifndef QUORLIX_PLATFORM_POSIX_STARTUP_H
#define QUORLIX_PLATFORM_POSIX_STARTUP_H

// Blocks SIGPIPE and SIGXFSZ, names the program's own file in argv[0],
// runs the program and ends the process inside. startedName: the name
// execve was given, where the system hands it over (Linux's AT_EXECFN),
// else null.
[[noreturn]] void posixStart(int argc, char** argv, const char* startedName);

// The name of the program's file, the one its QUORLIX.CTL lies beside:
// - what the system records for the running program (found, length bytes
//   as readlink returned them into capacity bytes: negative when there is
//   no such record), when that is a full path that fits;
// - else argv0 when it holds a '/': the shell ran the file it names (whose
//   symlinks the start-up then follows, see followLinks);
// - else null: the program was found through PATH and the file cannot be
//   named, and the current directory is never taken in its place. A path
//   the record cuts (capacity reached) is null too, never a guess.
// found is NUL-terminated in place when it is taken.
const char* chooseProgramPath(char* found, long length, long capacity, const char* argv0);

// name with its symlinks followed one at a time (readlink), a relative
// target read from the link's directory, until it names no symlink: the
// name of the file itself, name where that is no symlink, else in buffer
// (capacity bytes). Null when a name does not fit or the links do not end
// (a loop).
const char* followLinks(const char* name, char* buffer, long capacity);

#endif
