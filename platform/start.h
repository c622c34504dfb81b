// The start of a run, the same on every port. A port's startup obtains two
// things from its system and hands them over here:
//   - the words after the program name: one argument text, split here (the
//     DOS command tail, the OS/2 argument text, the rest of the Windows
//     command line), or the vector that Unix's execve built;
//   - the program's own file, whose directory holds QUORLIX.CTL, or null
//     when the startup cannot name that file. Null is the only way to say
//     so: the core then reads no configuration at all, never one from the
//     current directory or from a directory cut short.
// The argument vector is built from these two, and the core runs; the
// process ends inside, with the core's exit code.
#ifndef QUORLIX_PLATFORM_START_H
#define QUORLIX_PLATFORM_START_H

// The argument vector the core is given: the program's file (or null), the
// words, a null pointer.
struct ArgumentVector {
    // The core reads three words after the program's file; further ones are
    // dropped. 64 are all a DOS command tail (127 characters) can hold.
    static constexpr int maxWords = 64;
    char* entries[1 + maxWords + 1];
};

// Fills vector with the words of text, split in place on blanks and TABs
// outside double quotes, which group and are removed (on Windows with the
// Microsoft C run-time's rules for backslashes before them: target.h,
// backslashQuotes); text must be NUL-terminated. Returns argc: the
// program's file and the words.
int argumentsFromText(ArgumentVector& vector, char* text, const char* programFile);
// The same with words[1] to words[count - 1] as they stand, empty ones too;
// words[0], the name the program was started by, gives way to programFile.
int argumentsFromVector(ArgumentVector& vector, int count, char** words, const char* programFile);

// Build the argument vector as above, run the core and end the process with
// its exit code. C names: the DOS startup calls the first from assembly.
extern "C" {
[[noreturn]] void startRunFromText(char* text, const char* programFile);
[[noreturn]] void startRunFromVector(int count, char** words, const char* programFile);
}

#endif
