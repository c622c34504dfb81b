/*
 * Plain loops over NUL-terminated strings; the bounded copies all go through appendAt, which
 * refuses a text that does not fit instead of cutting it.
 */
#include "core/text.h"

int textLength(const char* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

int appendAt(char* target, int used, int size, const char* source) {
    for (int n = used; n < size; ++n) {
        target[n] = source[n - used];
        if (!target[n]) return n;
    }
    // The NUL did not fit (used 3, size 5, source "ab"): ending at used again restores the old
    // text, which callers still report.
    target[used] = '\0';
    return -1;
}

bool copyText(char* target, int size, const char* source) {
    return appendAt(target, 0, size, source) >= 0;
}

bool appendText(char* target, int size, const char* source) {
    return appendAt(target, textLength(target), size, source) >= 0;
}

void upperCase(char* text) {
    for (; *text; ++text) {
        if (*text >= 'a' && *text <= 'z') *text = (char)(*text - 'a' + 'A');
    }
}

bool abbreviates(const char* word, const char* keyword) {
    for (int i = 0;; ++i) {
        if (!word[i]) return true;
        // A word longer than keyword fails at keyword's NUL, so nothing past it is read.
        if (word[i] != keyword[i]) return false;
    }
}

bool sameText(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

const char* findChar(const char* text, char c) {
    for (; *text; ++text) {
        if (*text == c) return text;
    }
    // Searching for NUL also gives null.
    return nullptr;
}

bool isWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
