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
//
// Built with -DMINIMAL_WITH_QUORLIX_CALLS it makes the further calls that
// quorlix makes for a poll and this program does not need: the signals of
// a write blocked, a readlink of its own name, two writes where one
// does, an fstat of the configuration, a stat of the flow file's
// directory before the create, and one of the flow file when the create
// finds it there. bench/run times quorlix against it too, which leaves
// what the calls do not explain.

asm(QUORLIX_LINUX_ASSEMBLY);   // _start

namespace {

const long currentDirectory = -100;   // AT_FDCWD
// The same on every processor here.
const long writeOnly = 01, create = 0100, exclusive = 0200;
const int blockSize = 32768;           // platform/target.h's readBlockSize
char block[blockSize];
const char line[] = "Successfully created pollfile\n";

#if defined(MINIMAL_WITH_QUORLIX_CALLS)
const bool quorlixCalls = true;
#else
const bool quorlixCalls = false;
#endif
// Room for what stat and readlink hand back, and for a directory's name,
// on every processor here.
char answer[1024];
char directory[1024];
const long sigpipeAndSigxfsz = 1L << (13 - 1) | 1L << (25 - 1);
const long blockSignals = 0;   // SIG_BLOCK
const long signalSetSize = 8;

}  // namespace

extern "C" [[noreturn]] void posixEntry(long* stack) {
    long argc = stack[0];
    char** argv = (char**)(stack + 1);
    int code = 0;
    if (quorlixCalls) {
        long signals[2] = {sigpipeAndSigxfsz, 0};
        linuxCall(nrRtSigprocmask, blockSignals, (long)signals, 0, signalSetSize);
        linuxCall(nrReadlinkAt, currentDirectory, (long)argv[0], (long)answer, sizeof answer);
        linuxCall(nrWrite, 1, (long)line, sizeof line - 1);
    }
    if (argc >= 3) {
        long file = linuxCall(nrOpenAt, currentDirectory, (long)argv[1], 0);
        if (file >= 0) {
            if (quorlixCalls) linuxCall(nrFstat, file, (long)answer);
            while (linuxCall(nrRead, file, (long)block, blockSize) == blockSize) {
            }
            linuxCall(nrClose, file);
        }
        for (long i = 2; i < argc - 1; ++i) linuxCall(nrMkdirAt, currentDirectory, (long)argv[i], 0777);
        const char* flowName = argv[argc - 1];
        if (quorlixCalls) {
            // The flow file's directory: its name up to the last '/'.
            long end = 0;
            for (long i = 0; flowName[i] && i < (long)sizeof directory - 1; ++i) {
                directory[i] = flowName[i];
                if (flowName[i] == '/') end = i;
            }
            directory[end] = '\0';
            linuxCall(nrFstatAt, currentDirectory, (long)directory, (long)answer, 0);
        }
        long flow = linuxCall(nrOpenAt, currentDirectory, (long)flowName,
                              writeOnly | create | exclusive, 0666);
        if (flow >= 0) {
            linuxCall(nrClose, flow);
        } else if (quorlixCalls) {
            linuxCall(nrFstatAt, currentDirectory, (long)flowName, (long)answer, 0);
        }
        linuxCall(nrWrite, 1, (long)line, sizeof line - 1);
    } else {
        code = 99;
    }
    linuxCall(nrExitGroup, code);
    for (;;) {
    }
}
