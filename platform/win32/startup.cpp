// The startup of QUORLIXW.EXE, where Windows starts it (the PE header's
// entry point) with no C runtime before it: its argument text from the
// command line and its program file from the module's own name, handed to
// the shared start.
//
// GetCommandLineW gives the line as the starting program wrote it:
//
//   "C:\Program Files\Quorlix\QUORLIXW.EXE" POLL crash 2:240/5@fido
//   QUORLIXW  POLL h 1:2/3
//
// The program name comes first, in double quotes when it holds blanks
// (Explorer and cmd.exe quote such a path); it ends at its closing quote,
// or unquoted at the first blank or TAB, as Windows' own split takes it.
// The rest is the argument text, which the shared start splits into words.
//
// The program file is the module's full name from GetModuleFileNameW, never
// the name as typed: a program found through PATH is named without its
// directory, and QUORLIX.CTL must still be read beside the program, not from
// the current directory.
//
// Both come in UTF-16 and are handed over in UTF-8 (platform/win32/unicode.h):
// a folder named with any character finds its QUORLIX.CTL, and a word keeps
// characters the ANSI code page lacks.
#include "platform/start.h"
#include "platform/win32/unicode.h"
#include "platform/win32/win32.h"

namespace {

// Far above the 253 characters the core takes for the program's directory
// plus the 255 of a file name: a name this buffer cuts has a directory the
// core could not take either.
const DWORD moduleNameSize = 1024;

WCHAR wideModuleName[moduleNameSize];
char moduleName[3 * moduleNameSize];

// A command line holds 32767 units at most; its UTF-8, three bytes a unit
// at most, and a NUL.
char commandText[3 * 32767 + 1];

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
    DWORD length = GetModuleFileNameW(nullptr, wideModuleName, moduleNameSize);
    if (length == 0 || length >= moduleNameSize) return nullptr;
    moduleName[narrow(CP_UTF8, moduleName, (int)sizeof moduleName - 1, wideModuleName,
                      (int)length)] = '\0';
    return moduleName;
}

// The command line in UTF-8, in commandText. Its last byte is never
// written: the text ends there should it not fit (it always fits).
char* commandLine() {
    narrow(CP_UTF8, commandText, (int)sizeof commandText - 1, GetCommandLineW(), -1);
    return commandText;
}

}  // namespace

extern "C" [[noreturn]] void win32Start() {
    startRunFromText(afterProgramName(commandLine()), programFileName());
}
