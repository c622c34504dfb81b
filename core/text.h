// Byte-string helpers of the core: no locale, no runtime.
#ifndef QUORLIX_CORE_TEXT_H
#define QUORLIX_CORE_TEXT_H

#include "platform/target.h"

int textLength(const char* text);
// Copies source with its NUL into target if it fits in size bytes; returns
// false (target untouched) when it does not.
bool copyText(char* target, int size, const char* source);
// Appends source to the text in target (size bytes in all) if the result
// fits; returns false (target untouched) when it does not.
bool appendText(char* target, int size, const char* source);
// a..z to A..Z; every other byte stays.
void upperCase(char* text);
// True when word is a prefix of keyword (bytes compared as unsigned).
bool abbreviates(const char* word, const char* keyword);
// True when a and b hold the same bytes.
bool sameText(const char* a, const char* b);
const char* findChar(const char* text, char c);
bool isWhiteSpace(char c);
// A character that ends a directory in a path on this port.
inline bool isSeparator(char c) {
    return c == port::separator || c == port::otherSeparator;
}
// The length of the directory part of path: up to and including its last
// separator, 0 when it has none.
inline int directoryLength(const char* path) {
    int end = 0;
    for (int i = 0; path[i]; ++i) {
        if (isSeparator(path[i])) end = i + 1;
    }
    return end;
}

#endif
