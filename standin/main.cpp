// quorlix2 on Linux: hands the OS/2 program the command-line block an OS/2
// parent would build (see platform/os2/startup.cpp).
#include <alloca.h>
#include <string.h>

#include "platform/os2/startup.h"

int main(int argc, char** argv) {
    const char* programName = argc > 0 && argv[0] ? argv[0] : "";
    // The block: the program name, a NUL, the arguments joined by spaces,
    // two NULs. It is no longer than the strings the kernel handed over,
    // which lie on this stack too, and three bytes: no fixed buffer can
    // cut it, and no heap is needed.
    size_t size = strlen(programName) + 3;
    for (int i = 1; i < argc; ++i) size += strlen(argv[i]) + 1;
    char* block = (char*)alloca(size);
    char* at = block;
    // The program name with OS/2's separator, so that the program finds
    // its own directory as it would on OS/2.
    for (const char* c = programName; *c; ++c) *at++ = *c == '/' ? '\\' : *c;
    *at++ = '\0';
    for (int i = 1; i < argc; ++i) {
        if (i > 1) *at++ = ' ';
        size_t length = strlen(argv[i]);
        memcpy(at, argv[i], length);
        at += length;
    }
    *at++ = '\0';
    *at = '\0';
    os2Start(block);
}
