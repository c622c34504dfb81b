// The back-end under the fuzz targets: an in-memory file system like the unit
// tests' one, but without GoogleTest (libFuzzer owns main), with reads that
// can come back short or fail at a chosen offset, and with every misuse of
// the seam (a handle closed twice, an exit nobody waits for) ending the
// process, so that libFuzzer records it as a crash.
#ifndef QUORLIX_TESTS_FUZZ_FUZZ_SYSTEM_H
#define QUORLIX_TESTS_FUZZ_FUZZ_SYSTEM_H

#include <csetjmp>
#include <map>
#include <string>

namespace fuzzsys {

struct Entry {
    bool directory = false;
    std::string content;
    long readLimit = 0;     // most bytes one read hands back; 0: no limit
    long failReadAt = -1;   // a read that reaches this offset fails
};

extern std::map<std::string, Entry> files;
extern std::string console;

// exitProgram lands here through longjmp, with the exit code set, while
// exitArmed is true; with it false an exit aborts.
extern std::jmp_buf exitJump;
extern bool exitArmed;
extern int exitCode;

void reset();
// Files that were opened and never closed.
int openCount();
// Aborts with the message; for checks inside the fuzz targets.
[[noreturn]] void fault(const std::string& what);

}  // namespace fuzzsys

#endif
