// Where Windows starts QUORLIXW.EXE (the PE header's entry point), with no C
// runtime before it: the argument vector is built here from the command
// line and the program's own file name.
//
// GetCommandLineA gives the line as the starting program wrote it:
//
//   "C:\Program Files\Quorlix\QUORLIXW.EXE" POLL crash 2:240/5@fido
//   QUORLIXW  POLL h 1:2/3
//
// The program name comes first, in double quotes when it holds blanks
// (Explorer and cmd.exe quote such a path); it ends at its closing quote,
// or unquoted at the first blank or TAB, as Windows' own split takes it.
// The rest is split on blanks and TABs as the DOS and OS/2 programs split
// their argument text; quotes there are ordinary characters.
//
// argv[0] is the program file's full name from GetModuleFileNameA, never
// the name as typed: a program found through PATH is named without its
// directory, and QUORLIX.CTL must still be read beside the program, not from
// the current directory.
#include "core/driver.h"
#include "platform/args.h"
#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace {

// The core reads three words after the name; further ones are dropped.
const int maxWords = 64;
// Far above the 253 characters the core takes for the program's directory
// plus the 255 of a file name: a name this buffer cuts has a directory the
// core could not take either.
const DWORD moduleNameSize = 1024;

char moduleName[moduleNameSize];
char* words[maxWords + 1];

// The argument text after the program name of line.
char* afterProgramName(char* line) {
    if (*line == '"') {
        ++line;
        while (*line && *line != '"') ++line;
        return *line ? line + 1 : line;
    }
    while (*line && *line != ' ' && *line != '\t') ++line;
    return line;
}

// The program file's full name. A name that does not fit the buffer, or
// none at all, becomes one whose last separator lies past every length the
// core accepts, so the core refuses its directory (exit 1) rather than
// read a QUORLIX.CTL from anywhere else.
const char* programFileName() {
    DWORD length = GetModuleFileNameA(nullptr, moduleName, moduleNameSize);
    if (length == 0 || length >= moduleNameSize) {
        for (DWORD i = 0; i < moduleNameSize - 1; ++i) moduleName[i] = '\\';
        moduleName[moduleNameSize - 1] = '\0';
    }
    return moduleName;
}

}  // namespace

extern "C" [[noreturn]] void quorlixStart() {
    static char noLine[1];
    char* line = GetCommandLineA();
    // The line is the process's own copy; splitting it in place leaves no
    // limit on its length.
    char* text = afterProgramName(line ? line : noLine);
    words[0] = const_cast<char*>(programFileName());
    int argc = splitArguments(text, words, 1, maxWords);
    words[argc] = nullptr;
    exitProgram((QInt)quorlixMain(argc, words));
}
