// quorlix2 on Linux: hands the OS/2 program the command-line block an OS/2
// parent would build (see platform/os2/startup.cpp).
#include <string>

#include "platform/os2/startup.h"

int main(int argc, char** argv) {
    // The program name with OS/2's separator, so that the program finds
    // its own directory as it would on OS/2.
    std::string block = argc > 0 && argv[0] ? argv[0] : "";
    for (char& c : block) {
        if (c == '/') c = '\\';
    }
    block += '\0';
    for (int i = 1; i < argc; ++i) {
        if (i > 1) block += ' ';
        block += argv[i];
    }
    block += '\0';
    block += '\0';
    os2Start(block.data());
}
