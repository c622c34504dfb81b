// The C++ half of the .COM startup. start.S has zeroed .bss, copied the
// command tail and the program's path (see the diagrams there) and set up a
// stack the 32-bit addressing of -m16 code can use.
#include "core/driver.h"
#include "platform/args.h"
#include "platform/platform.h"

// Filled by start.S, NUL-terminated.
extern "C" char dosProgramPath[];
extern "C" char dosCommandTail[];

namespace {

// 127 characters of tail give at most 64 words.
const int maxWords = 65;
char* words[maxWords + 1];

}  // namespace

extern "C" [[noreturn]] void dosStart() {
    // The path, not the name as typed, is argv[0]: the core takes the
    // directory of QUORLIX.CTL from it.
    words[0] = dosProgramPath;
    int argc = splitArguments(dosCommandTail, words, 1, maxWords);
    exitProgram((QInt)quorlixMain(argc, words));
}
