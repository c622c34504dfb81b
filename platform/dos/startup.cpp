// The startup of QUORLIX.COM: its argument text and its program file, as
// start.S has copied them out of the PSP and the environment (see the
// diagrams there), handed to the shared start.
#include "platform/start.h"

// Filled by start.S, NUL-terminated: the command tail, and the program's
// full path, which is its file and not the name as typed.
extern "C" char dosCommandTail[];
extern "C" char dosProgramPath[];
// start.S copies at most this many characters of the path (the NUL follows
// in the buffer). A path that fills them may have been cut, and a cut path
// could name another directory: the file then cannot be named.
const int dosPathLimit = 255;

extern "C" [[noreturn]] void dosStart() {
    startRun(dosCommandTail, dosProgramPath[dosPathLimit - 1] ? nullptr : dosProgramPath);
}
