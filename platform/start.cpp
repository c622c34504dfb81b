#include "platform/start.h"

#include "core/driver.h"
#include "platform/platform.h"

namespace {

// Static: the DOS stack is small, and a run builds one vector.
ArgumentVector runVector;

// The program's file as the vector's first entry, whose type takes no
// const: the core never writes into the argument strings, that one among
// them.
char* asEntry(const char* programFile) {
    return const_cast<char*>(programFile);
}

[[noreturn]] void run(int count) {
    exitProgram((QInt)quorlixMain(count, runVector.entries));
}

}  // namespace

int argumentsFromText(ArgumentVector& vector, char* text, const char* programFile) {
    char** entries = vector.entries;
    int count = 0;
    entries[count++] = asEntry(programFile);
    // Each word is moved down in place over what the rules take out of it
    // (quotes, backslashes), so it never grows past where it was.
    for (char* p = text;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p || count > ArgumentVector::maxWords) break;
        char* word = p;
        entries[count++] = word;
        bool quoted = false;
        for (;;) {
            int backslashes = 0;
            if (port::backslashQuotes) {
                while (*p == '\\') ++p, ++backslashes;
            }
            bool copy = true;
            if (*p == '"') {
                if (!(backslashes & 1)) {
                    // Inside a quoted run, "" is one literal quote (the
                    // Microsoft rule); otherwise a quote only groups.
                    if (port::backslashQuotes && quoted && p[1] == '"') {
                        ++p;
                    } else {
                        copy = false;
                        quoted = !quoted;
                    }
                }
                backslashes /= 2;
            }
            for (; backslashes > 0; --backslashes) *word++ = '\\';
            if (!*p || (!quoted && (*p == ' ' || *p == '\t'))) break;
            if (copy) *word++ = *p;
            ++p;
        }
        bool end = !*p;
        *word = '\0';
        if (end) break;
        ++p;
    }
    entries[count] = nullptr;
    return count;
}

int argumentsFromVector(ArgumentVector& vector, int count, char** words, const char* programFile) {
    char** entries = vector.entries;
    int taken = 0;
    entries[taken++] = asEntry(programFile);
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
