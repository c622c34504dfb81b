// An in-memory back-end for the core's unit tests: the same seam the DOS and
// OS/2 back-ends implement, over a small file system of named entries.
#ifndef QUORLIX_TESTS_FAKE_SYSTEM_H
#define QUORLIX_TESTS_FAKE_SYSTEM_H

#include <map>
#include <string>
#include <vector>

namespace fake {

struct Entry {
    bool directory = false;
    bool hidden = false;        // hidden or system: never reported
    bool readOnly = false;
    std::string content;
    long failReadAt = -1;       // a read that reaches this offset fails
};

// Directories that another process makes just before ours tries: making one
// of them fails, and afterwards it exists.
extern std::vector<std::string> madeMeanwhile;

// Entry names are taken exactly as the core builds them. The root ("") and
// drive roots ("C:") always exist.
extern std::map<std::string, Entry> files;
extern std::string console;
extern std::vector<std::string> calls;   // "find", "mkdir", "create", "open" with the path

void reset();
void addFile(const std::string& path, const std::string& content = "");
void addDirectory(const std::string& path);

struct Outcome {
    int exitCode;               // exitProgram's code, or quorlixMain's result
    std::string console;
};
// One whole run with these words after the program path.
Outcome run(const std::string& programPath, const std::vector<std::string>& words);

}  // namespace fake

#endif
