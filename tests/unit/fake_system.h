// An in-memory back-end: the same seam every port's back-end implements,
// over a small file system of named entries. The unit tests and the fuzz
// targets both run the core on it. Every misuse of the seam (a handle used
// after closing, a path longer than the core's buffers, an exit nobody waits
// for, a file left open by a run) ends the process, so that a test program
// or libFuzzer reports it as a crash.
#ifndef QUORLIX_TESTS_FAKE_SYSTEM_H
#define QUORLIX_TESTS_FAKE_SYSTEM_H

#include <csetjmp>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fake {

struct Entry {
    bool directory = false;
    bool hidden = false;        // hidden or system: never reported
    std::string content;
    long readLimit = 0;         // most bytes one read hands back; 0: no limit
    long failReadAt = -1;       // a read that reaches this offset fails
};

// Entry names are taken exactly as the core builds them; a name's parent is
// what precedes its last port::separator. The root ("") and drive roots
// ("C:") always exist.
extern std::map<std::string, Entry> files;
extern std::string console;
extern std::string failures;             // the texts of console marked as failures
extern int consoleWrites;                // system calls that wrote to the console
extern std::vector<std::string> calls;   // "find", "mkdir", "create", "open", "enter" with the path
// Entries that another process makes just before ours tries: making one of
// these directories, or creating one of these files, fails, and afterwards
// the entry exists (a file as madeMeanwhileAs describes it).
extern std::vector<std::string> madeMeanwhile;
extern Entry madeMeanwhileAs;
// Files that another process makes just before each of our next n creates
// of them and a mailer takes away again at once (path: n): such a create
// fails and leaves nothing there; with takenWithDirectory the mailer also
// removes the directory the file was in.
extern std::map<std::string, int> takenMeanwhile;
extern bool takenWithDirectory;

// exitProgram lands here through longjmp, with exitCode set, while exitArmed
// is true; with it false an exit is a misuse.
extern std::jmp_buf exitJump;
extern bool exitArmed;
extern int exitCode;

void reset();
void addFile(const std::string& path, const std::string& content = "");
void addDirectory(const std::string& path);
// Files that were opened and are not closed.
int openCount();
// Reports what went wrong and ends the process.
[[noreturn]] void fault(const std::string& what);

struct Outcome {
    int exitCode;               // exitProgram's code, or quorlixMain's result
    std::string console;
    std::string failures;       // what of console was written as failures
};
// One whole run with these words after the program path (nullptr: argv[0]
// is a null pointer); it must leave no file open.
Outcome run(const char* programPath, const std::vector<std::string>& words);
Outcome run(const std::string& programPath, const std::vector<std::string>& words);
// One step of a run on its own (readConfiguration, selectOutbound, ...), as
// run() makes a whole one: the console and the calls start empty, an exit
// ends the step with its code, and no file may be left open.
Outcome step(const std::function<void()>& part);

}  // namespace fake

#endif
