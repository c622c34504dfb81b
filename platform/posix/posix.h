// The POSIX calls the back-end and the start-up make, under their own names.
//
// Built with the system's C library (QUORLIX_POSIX_LIBC), they are the C
// library's own, with the system's types and constants: a BSD numbers
// O_CREAT and lays out struct stat differently from Linux. Built into the
// freestanding program (no C library), they are our own Linux layer's,
// declared in platform/linux/linux.h as Linux defines them.
#ifndef QUORLIX_PLATFORM_POSIX_POSIX_H
#define QUORLIX_PLATFORM_POSIX_POSIX_H

#if defined(QUORLIX_POSIX_LIBC)

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#else

#include "platform/linux/linux.h"

#endif

// As many symlinks as Linux follows in one name (its MAXSYMLINKS): the most
// the start-up follows to the program's file, and a run as root on its way
// to the outbound.
constexpr int maxSymlinks = 40;

#endif
