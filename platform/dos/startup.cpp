// The C++ half of the .COM startup: the argument vector from the PSP and
// the environment, then the run. start.S has already zeroed .bss and set up
// a stack the 32-bit addressing of -m16 code can use.
//
// The PSP, at offset 0 of the program's one segment, as far as it is read:
//
//   offset   bytes  contents
//   002Ch    2      segment of the environment block
//   0080h    1      n, the length of the command tail (0..127)
//   0081h    n      the tail as typed after the program name: leading
//                   blanks, case, quotes and TABs kept; redirections are
//                   already taken out by the shell
//   0081h+n  1      CR (0Dh), not counted in n
//
// The environment block, at offset 0 of its own segment (DOS 3.0 on):
//
//   offset   contents
//   0        "NAME=value" NUL     one ASCIZ string per variable
//   ...      "NAME=value" NUL
//   e        NUL                  an empty string ends the variables
//   e+1      count word           strings that follow (1)
//   e+3      "C:\SUB\QUORLIX.COM" NUL   the program's full path, upper case
//
// With no variables at all, e is 0. The path, not the name as typed, becomes
// argv[0]: the core takes the directory of QUORLIX.CTL from it.
#include "core/driver.h"
#include "platform/args.h"
#include "platform/dos/dos.h"
#include "platform/platform.h"

// Placed by the linker script at their offsets in the PSP.
extern "C" const QUInt dosEnvironmentSegment;
extern "C" const unsigned char dosCommandTail[128];

namespace {

// DOS keeps no path longer than about 80 characters; anything up to 255 is
// handed on as it stands.
const int pathCapacity = 256;
// 126 characters of tail give at most 63 words.
const int maxWords = 64;

char programPath[pathCapacity];
char tail[128];
char* words[maxWords + 1];

// The environment lies outside our segment; FS is the one segment register
// the compiled code never relies on.
unsigned char farByte(QUInt segment, QUInt offset) {
    unsigned char value;
    asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"((__UINT32_TYPE__)offset));
    return value;
}

void readProgramPath() {
    QUInt segment = dosEnvironmentSegment;
    QUInt at = 0;
    // An environment is at most 32 KB; the bound keeps a broken block from
    // sending the scan round the segment forever.
    while (at < 0x8000 && farByte(segment, at) != 0) {
        while (at < 0x8000 && farByte(segment, at) != 0) ++at;
        ++at;
    }
    at += 3;   // the NUL ending the variables, the count word
    int n = 0;
    for (;;) {
        unsigned char c = farByte(segment, (QUInt)(at + n));
        if (c == 0) break;
        if (n == pathCapacity - 1) {
            // Too long to hold: cutting it could name another directory, so
            // it is handed on as a directory longer than the core accepts,
            // and the run ends before it opens any configuration file.
            programPath[n - 1] = '\\';
            break;
        }
        programPath[n++] = (char)c;
    }
    programPath[n] = '\0';
}

}  // namespace

extern "C" [[noreturn]] void dosStart() {
    // Copied first: the tail shares its bytes with the default transfer area
    // that find-first would overwrite.
    int length = dosCommandTail[0];
    int n = 0;
    while (n < length && n < 127 && dosCommandTail[1 + n] != '\r') {
        tail[n] = (char)dosCommandTail[1 + n];
        ++n;
    }
    tail[n] = '\0';
    readProgramPath();
    words[0] = programPath;
    int argc = splitArguments(tail, words, 1, maxWords);
    exitProgram((QInt)quorlixMain(argc, words));
}
