// Byte-string helpers of the core: no locale, no runtime.
#ifndef QUORLIX_CORE_TEXT_H
#define QUORLIX_CORE_TEXT_H

#include "platform/target.h"

int textLength(const char* text);
// Copies source with its NUL into target if it fits in size bytes; returns
// false, leaving an empty text in target, when it does not.
bool copyText(char* target, int size, const char* source);
// Appends source to the text in target (size bytes in all) if the result
// fits; returns false, the text in target as it was, when it does not.
bool appendText(char* target, int size, const char* source);
// As appendText, for a text whose length, used, the caller knows: returns
// the new length, or -1 when the result does not fit (the text in target
// as it was). Either way the bytes past the text may have been written.
int appendAt(char* target, int used, int size, const char* source);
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
