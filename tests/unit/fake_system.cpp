/*
 * Serves the core's system calls from an in-memory map of entries, so that tests can run the whole
 * program and inspect what it printed, called and left behind. A test fills the map, then run
 * builds an argv and passes quorlixMain to step, which clears the per-run records first. Calls
 * that take a path log themselves before they act, and an exit jumps back into step, which checks
 * for open files and returns the outcome. Entries outlive a run, so a second run sees what the
 * first one made until reset.
 */
#include "tests/unit/fake_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/driver.h"
#include "platform/system.h"

namespace fake {

std::map<std::string, Entry> files;
std::string console;
std::string failures;
int consoleWrites = 0;
std::vector<std::string> calls;
std::vector<std::string> madeMeanwhile;
Entry madeMeanwhileAs;
std::map<std::string, int> takenMeanwhile;
bool takenWithDirectory = false;
std::jmp_buf exitJump;
bool exitArmed = false;
int exitCode = 0;

namespace {

struct Handle {
    std::string path;
    size_t position = 0;
    bool open = false;
};
// A SysFile is an index into this table. Closed slots stay until reset, so a number is not handed
// out twice and use after closing is noticed.
std::vector<Handle> handles;

// "C:" plus separator plus "X" gives "C:", and a name with no separator gives "": both are roots,
// so entries there need no directory added first.
std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of(port::separator);
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool isRoot(const std::string& path) {
    return path.empty() || (path.size() == 2 && path[1] == ':');
}

// The hidden flag is not looked at: entryExists denies a hidden directory, yet files can still be
// created in it.
bool directoryExists(const std::string& path) {
    if (isRoot(path)) return true;
    auto it = files.find(path);
    return it != files.end() && it->second.directory;
}

// The reference points into the vector, so it holds only until the next openHandle.
Handle& handleFor(SysFile file) {
    if (file >= handles.size() || !handles[file].open) fault("use of a handle that is not open");
    return handles[file];
}

// Every path the core builds must fit its 254-byte buffers.
void checkPath(const char* call, const char* path) {
    // 253 characters and the terminating NUL fill the 254 bytes exactly.
    if (std::strlen(path) > 253) fault(std::string("path longer than 253 characters: ") + path);
    calls.push_back(std::string(call) + " " + path);
}

SysFile openHandle(const char* path) {
    handles.push_back({path, 0, true});
    return (SysFile)(handles.size() - 1);
}

}  // namespace

void reset() {
    files.clear();
    console.clear();
    failures.clear();
    calls.clear();
    handles.clear();
    madeMeanwhile.clear();
    madeMeanwhileAs = Entry();
    takenMeanwhile.clear();
    takenWithDirectory = false;
    exitArmed = false;
    exitCode = 0;
}

void addFile(const std::string& path, const std::string& content) {
    // An entry already there keeps its other fields, such as hidden or readLimit.
    files[path].content = content;
}

void addDirectory(const std::string& path) {
    files[path].directory = true;
}

int openCount() {
    return (int)std::count_if(handles.begin(), handles.end(), [](const Handle& h) { return h.open; });
}

void fault(const std::string& what) {
    std::fprintf(stderr, "fault: %s\n", what.c_str());
    std::abort();
}

Outcome run(const std::string& programPath, const std::vector<std::string>& words) {
    return run(programPath.c_str(), words);
}

Outcome run(const char* programPath, const std::vector<std::string>& words) {
    std::vector<std::string> storage{programPath ? programPath : ""};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    // These pointers lead into storage, so every word must be in place before the first is taken.
    for (std::string& word : storage) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    // storage still holds an empty string for the program, so argc counts it: three words give 4.
    if (!programPath) argv[0] = nullptr;
    return step([&] { exitCode = quorlixMain((int)storage.size(), argv.data()); });
}

Outcome step(const std::function<void()>& part) {
    console.clear();
    failures.clear();
    consoleWrites = 0;
    calls.clear();
    exitCode = 0;
    exitArmed = true;
    // setjmp returns 0 at first and 1 after sysExit's longjmp, which skips the rest of part and
    // keeps the exit's code.
    if (setjmp(exitJump) == 0) {
        part();
        exitArmed = false;
    }
    if (openCount() != 0) fault("a file left open at the end of the run");
    return {exitCode, console, failures};
}

}  // namespace fake

using namespace fake;

void sysWriteConsole(Console kind, const char* text, int length) {
    if (length <= 0) fault("a console write of no bytes");
    if (console.size() > 100000) fault("runaway console output");
    console.append(text, (size_t)length);
    // Failure texts go into both strings, so console keeps the order of all output.
    if (kind == Console::failure) failures.append(text, (size_t)length);
    ++consoleWrites;
}

[[noreturn]] void sysExit(QInt code) {
    if (!exitArmed) fault("exit outside a run");
    exitArmed = false;
    exitCode = code;
    std::longjmp(exitJump, 1);
}

bool entryExists(const char* path, bool matchDirectories) {
    checkPath("find", path);
    if (isRoot(path)) return matchDirectories;
    auto it = files.find(path);
    if (it == files.end() || it->second.hidden) return false;
    return matchDirectories || !it->second.directory;
}

bool makeDirectory(const char* path) {
    checkPath("mkdir", path);
    // The name stays in the list, so later attempts fail as well, while entryExists then finds the
    // directory.
    if (std::find(madeMeanwhile.begin(), madeMeanwhile.end(), path) != madeMeanwhile.end()) {
        files[path].directory = true;
        return false;
    }
    if (files.count(path) || isRoot(path) || !directoryExists(parentOf(path))) return false;
    files[path].directory = true;
    return true;
}

bool sysCreateNew(const char* path, SysFile* file) {
    checkPath("create", path);
    auto taken = takenMeanwhile.find(path);
    // With a count of 2 the first two creates fail here and the third goes on to the checks below.
    if (taken != takenMeanwhile.end() && taken->second > 0) {
        --taken->second;
        if (takenWithDirectory) files.erase(parentOf(path));
        return false;
    }
    if (std::find(madeMeanwhile.begin(), madeMeanwhile.end(), path) != madeMeanwhile.end()) {
        files[path] = madeMeanwhileAs;
        return false;
    }
    // Any entry of that name blocks the create, be it hidden or a directory.
    if (files.count(path) || !directoryExists(parentOf(path))) return false;
    files[path] = Entry();
    *file = openHandle(path);
    return true;
}

// Only the ports whose files have owners call it: recorded as "enter BASE".
void enterOutbound(const char* base) {
    checkPath("enter", base);
}

bool sysOpenRead(const char* path, SysFile* file) {
    checkPath("open", path);
    auto it = files.find(path);
    if (it == files.end() || it->second.directory) return false;
    *file = openHandle(path);
    return true;
}

int sysRead(SysFile file, char* buffer, int size) {
    Handle& handle = handleFor(file);
    const Entry& entry = files.at(handle.path);
    if (size <= 0) fault("read of no bytes");
    size_t want = (size_t)size;
    if (entry.readLimit > 0) want = std::min(want, (size_t)entry.readLimit);
    size_t end = entry.content.size();
    // Reading at the error offset fails, also at the very end; an offset past
    // the end is never reached.
    if (entry.failReadAt >= 0 && (size_t)entry.failReadAt <= end) {
        // With 10 bytes and failReadAt 4, a read of 8 returns 4 bytes and the next returns -1.
        if (handle.position >= (size_t)entry.failReadAt) return -1;
        end = (size_t)entry.failReadAt;
    }
    // The inner min keeps the unsigned subtraction from wrapping; at the end of the content the
    // count is 0.
    size_t count = std::min(end - std::min(end, handle.position), want);
    std::memcpy(buffer, entry.content.data() + handle.position, count);
    handle.position += count;
    return (int)count;
}

void sysClose(SysFile file) { handleFor(file).open = false; }
