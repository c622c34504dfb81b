#include "platform/start.h"

#include "core/driver.h"
#include "platform/platform.h"

namespace {

// Static: the DOS stack is small, and a run builds one vector.
ArgumentVector runVector;

// The first entry of a vector: the core never writes into the argument
// strings, the program's file among them.
char* first(const char* programFile) {
    return const_cast<char*>(programFile);
}

[[noreturn]] void run(int count) {
    exitProgram((QInt)quorlixMain(count, runVector.entries));
}

}  // namespace

int argumentsFromText(ArgumentVector& vector, char* text, const char* programFile) {
    char** entries = vector.entries;
    int count = 0;
    entries[count++] = first(programFile);
    for (char* p = text;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p || count > ArgumentVector::maxWords) break;
        entries[count++] = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        if (!*p) break;
        *p++ = '\0';
    }
    entries[count] = nullptr;
    return count;
}

int argumentsFromVector(ArgumentVector& vector, int count, char** words, const char* programFile) {
    char** entries = vector.entries;
    int taken = 0;
    entries[taken++] = first(programFile);
    for (int i = 1; i < count && taken <= ArgumentVector::maxWords; ++i) entries[taken++] = words[i];
    entries[taken] = nullptr;
    return taken;
}

[[noreturn]] void startRunFromText(char* text, const char* programFile) {
    run(argumentsFromText(runVector, text, programFile));
}

[[noreturn]] void startRunFromVector(int count, char** words, const char* programFile) {
    run(argumentsFromVector(runVector, count, words, programFile));
}
