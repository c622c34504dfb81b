// The entry point where the program links the system's C library: its own
// start-up calls main with the arguments.
#include "platform/posix/startup.h"

int main(int argc, char** argv) {
    posixStart(argc, argv);
}
