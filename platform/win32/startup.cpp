// The startup of QUORLIXW.EXE, where Windows starts it (the PE header's
// entry point) with no C runtime before it: its argument text from the
// command line and its program file from the module's own name, handed to
// the shared start.
//
// GetCommandLineA gives the line as the starting program wrote it:
//
//   "C:\Program Files\Quorlix\QUORLIXW.EXE" POLL crash 2:240/5@fido
//   QUORLIXW  POLL h 1:2/3
//
// The program name comes first, in double quotes when it holds blanks
// (Explorer and cmd.exe quote such a path); it ends at its closing quote,
// or unquoted at the first blank or TAB, as Windows' own split takes it.
// The rest is the argument text, split as the DOS and OS/2 programs split
// theirs; quotes there are ordinary characters.
//
// The program file is the module's full name from GetModuleFileNameA, never
// the name as typed: a program found through PATH is named without its
// directory, and QUORLIX.CTL must still be read beside the program, not from
// the current directory.
#include "platform/start.h"
#include "platform/win32/win32.h"

namespace {

// Far above the 253 characters the core takes for the program's directory
// plus the 255 of a file name: a name this buffer cuts has a directory the
// core could not take either.
const DWORD moduleNameSize = 1024;

char moduleName[moduleNameSize];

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

// The program file's full name; null, the file cannot be named, when the
// name does not fit the buffer or there is none.
const char* programFileName() {
    DWORD length = GetModuleFileNameA(nullptr, moduleName, moduleNameSize);
    if (length == 0 || length >= moduleNameSize) return nullptr;
    return moduleName;
}

}  // namespace

extern "C" [[noreturn]] void win32Start() {
    static char noLine[1];
    char* line = GetCommandLineA();
    // The line is the process's own copy; splitting it in place leaves no
    // limit on its length.
    startRunFromText(afterProgramName(line ? line : noLine), programFileName());
}
