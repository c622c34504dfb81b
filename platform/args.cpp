/*
 * Cuts a text into words that point into it, so it must outlive them.
 */
#include "platform/args.h"

int splitArguments(char* text, char** words, int first, int maxWords) {
    int count = first;
    char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p || count >= maxWords) break;
        words[count++] = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        // Stepping past this NUL would read beyond the text.
        if (!*p) break;
        *p++ = '\0';
    }
    return count;
}
