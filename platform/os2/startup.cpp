// The startup of the OS/2 program: its argument text and its program file,
// from the command-line block the system hands to a new process
// (DosExecPgm's argument strings as the starting program wrote them):
//
//   +----------------------+-----+--------------------------+-----+-----+
//   | program name         | NUL | argument text            | NUL | NUL |
//   +----------------------+-----+--------------------------+-----+-----+
//   C:\NET\QUORLIX2.EXE       00    POLL crash 2:240/5@fido    00    00
//   quorlix2                  00   POLL h 1:2/3               00    00
//
// The name is what the starting program gave (CMD.EXE gives it as typed,
// with or without path and extension). The core takes the directory of
// QUORLIX.CTL from argv[0], so a bare name started through PATH would send
// it to the current directory, where a QUORLIX.CTL of something else may
// lie: argv[0] is the fully qualified name of the program's own file, which
// OS/2 keeps for its module, and the name as given only when OS/2 cannot
// tell that (DosGetInfoBlocks gives the program's module handle,
// DosQueryModuleName its file). The argument text is everything after the
// name, blanks and TABs included; CMD.EXE usually starts it with the blank
// that followed the name. A block with no argument text at all ends after
// the name's NUL with a second NUL.
#include "platform/os2/startup.h"

#include "platform/os2/os2.h"
#include "platform/start.h"

namespace {

// Far above what CMD.EXE accepts on one line; a text the buffer cannot
// hold loses the word cut at its end, never a part of one.
const int argumentCapacity = 2048;

char arguments[argumentCapacity];
char programFile[CCHMAXPATH];

// Copies the argument text; a word the buffer cuts is dropped whole, so a
// shortened address can never name another node.
void copyArguments(const char* text) {
    int n = 0;
    while (text[n] && n < argumentCapacity - 1) {
        arguments[n] = text[n];
        ++n;
    }
    if (text[n] && text[n] != ' ' && text[n] != '\t') {
        while (n > 0 && arguments[n - 1] != ' ' && arguments[n - 1] != '\t') --n;
    }
    arguments[n] = '\0';
}

// The program's own file; the name as given only when OS/2 cannot tell.
// A name longer than any OS/2 name (only a host name on the stand-in can
// be) is no reason to fall back: the given name may be a bare one, meaning
// the current directory. Then no folder is named and no QUORLIX.CTL read.
const char* programPath(const char* givenName) {
    PTIB thread = nullptr;
    PPIB process = nullptr;
    if (DosGetInfoBlocks(&thread, &process) != NO_ERROR || !process) return givenName;
    APIRET rc = DosQueryModuleName(process->pib_hmte, sizeof programFile, programFile);
    if (rc == ERROR_BAD_LENGTH) return nullptr;
    if (rc != NO_ERROR) return givenName;
    programFile[sizeof programFile - 1] = '\0';
    return programFile;
}

}  // namespace

[[noreturn]] void os2Start(const char* commandLine) {
    const char* programName = commandLine ? commandLine : "";
    const char* text = programName;
    while (*text) ++text;
    ++text;   // the argument text, or the block's closing NUL
    copyArguments(text);
    startRunFromText(arguments, programPath(programName));
}
