// The least a poll takes, as bench/run times quorlix against it: a Linux
// program without a C library that opens, reads and closes the
// configuration, makes the directories, creates the flow file, writes one
// line and exits, with one system call for each and nothing else.
//
//     minimal CONFIG [DIRECTORY...] FLOW
//
// The configuration is read in blocks of the size quorlix reads, up to the
// first short block (the end of an ordinary file): for a file of many
// comment lines it is the bare read loop over the same file. A directory
// or flow file that is there already is passed over, as a poll that finds
// them does. The system call layer is quorlix's own,
// platform/linux/<processor>.h (_start, the call instruction, the call
// numbers), which bench/run hands the compiler (-include) as it builds the
// program with the compiler and flags of each quorlix-<processor>
// (platform/linux/processors.txt).

asm(QUORLIX_LINUX_ASSEMBLY);   // _start

namespace {

const long currentDirectory = -100;   // AT_FDCWD
// The same on every processor here.
const long writeOnly = 01, create = 0100, exclusive = 0200;
const int blockSize = 32768;           // platform/target.h's readBlockSize
char block[blockSize];
const char line[] = "Successfully created pollfile\n";

}  // namespace

extern "C" [[noreturn]] void posixEntry(long* stack) {
    long argc = stack[0];
    char** argv = (char**)(stack + 1);
    int code = 0;
    if (argc >= 3) {
        long file = linuxCall(nrOpenAt, currentDirectory, (long)argv[1], 0);
        if (file >= 0) {
            while (linuxCall(nrRead, file, (long)block, blockSize) == blockSize) {
            }
            linuxCall(nrClose, file);
        }
        for (long i = 2; i < argc - 1; ++i) linuxCall(nrMkdirAt, currentDirectory, (long)argv[i], 0777);
        long flow = linuxCall(nrOpenAt, currentDirectory, (long)argv[argc - 1],
                              writeOnly | create | exclusive, 0666);
        if (flow >= 0) linuxCall(nrClose, flow);
        linuxCall(nrWrite, 1, (long)line, sizeof line - 1);
    } else {
        code = 99;
    }
    linuxCall(nrExitGroup, code);
    for (;;) {
    }
}
