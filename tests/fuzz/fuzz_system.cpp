/*
 * Stands in for the platform's sys calls with a map of paths and a table of handles, all in
 * memory. A caller starts with reset(), fills files and, before code that may exit, calls setjmp
 * on exitJump and sets exitArmed. Creating or opening a file appends a handle, reads advance its
 * position, and closing marks it closed. A broken rule ends in fault(), while an ordinary failure
 * such as a missing file is reported through the return value.
 */
#include "tests/fuzz/fuzz_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/system.h"

namespace fuzzsys {

std::map<std::string, Entry> files;
std::string console;
std::jmp_buf exitJump;
bool exitArmed = false;
int exitCode = 0;

namespace {

struct Handle {
    std::string path;
    size_t position = 0;
    bool open = false;
};
// A SysFile is an index into this table. Closed entries stay until reset(), so a number is not
// reused within a run and a late use of an old one is caught.
std::vector<Handle> handles;

std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// parentOf gives an empty string for NAME and C: for C:\Q; both count as roots, which exist
// without an entry in files.
bool isRoot(const std::string& path) {
    return path.empty() || (path.size() == 2 && path[1] == ':');
}

bool directoryExists(const std::string& path) {
    if (isRoot(path)) return true;
    auto it = files.find(path);
    return it != files.end() && it->second.directory;
}

Handle& handleFor(SysFile file) {
    if (file >= handles.size() || !handles[file].open) fault("use of a handle that is not open");
    return handles[file];
}

void checkPath(const char* path) {
    // Every path the core builds must fit its 254-byte buffers.
    if (std::strlen(path) > 253) fault(std::string("path longer than 253 characters: ") + path);
}

}  // namespace

void reset() {
    files.clear();
    console.clear();
    handles.clear();
    exitArmed = false;
    exitCode = 0;
}

int openCount() {
    return (int)std::count_if(handles.begin(), handles.end(), [](const Handle& h) { return h.open; });
}

void fault(const std::string& what) {
    std::fprintf(stderr, "fault: %s\n", what.c_str());
    std::abort();
}

}  // namespace fuzzsys

using namespace fuzzsys;

void sysWriteChar(char c) {
    if (console.size() > 100000) fault("runaway console output");
    console += c;
}

[[noreturn]] void sysExit(QInt code) {
    if (!exitArmed) fault("exit outside a run");
    // Disarmed before the jump, so a second exit without re-arming faults instead of jumping
    // again.
    exitArmed = false;
    exitCode = code;
    std::longjmp(exitJump, 1);
}

bool sysFindEntry(const char* path, bool matchDirectories) {
    checkPath(path);
    if (isRoot(path)) return matchDirectories;
    auto it = files.find(path);
    if (it == files.end()) return false;
    return matchDirectories || !it->second.directory;
}

bool sysMakeDir(const char* path) {
    checkPath(path);
    if (files.count(path) || isRoot(path) || !directoryExists(parentOf(path))) return false;
    files[path].directory = true;
    return true;
}

bool sysCreateNew(const char* path, SysFile* file) {
    checkPath(path);
    if (files.count(path) || !directoryExists(parentOf(path))) return false;
    files[path] = Entry();
    handles.push_back({path, 0, true});
    *file = (SysFile)(handles.size() - 1);
    return true;
}

bool sysOpenRead(const char* path, SysFile* file) {
    checkPath(path);
    auto it = files.find(path);
    if (it == files.end() || it->second.directory) return false;
    handles.push_back({path, 0, true});
    *file = (SysFile)(handles.size() - 1);
    return true;
}

int sysRead(SysFile file, char* buffer, int size) {
    Handle& handle = handleFor(file);
    const Entry& entry = files.at(handle.path);
    if (size <= 0) fault("read of no bytes");
    size_t want = (size_t)size;
    if (entry.readLimit > 0) want = std::min(want, (size_t)entry.readLimit);
    size_t end = entry.content.size();
    if (entry.failReadAt >= 0 && handle.position + want > (size_t)entry.failReadAt) {
        // With 10 bytes of content, failReadAt 6 and reads of 4: the first returns 4, the second
        // is cut to 2, and the third starts at 6 and returns -1.
        if (handle.position >= (size_t)entry.failReadAt) return -1;
        end = std::min(end, (size_t)entry.failReadAt);
    }
    // The inner min keeps the subtraction from wrapping if the position is past end; at the end of
    // the content the count is 0.
    size_t count = std::min(end - std::min(end, handle.position), want);
    std::memcpy(buffer, entry.content.data() + handle.position, count);
    handle.position += count;
    return (int)count;
}

void sysClose(SysFile file) { handleFor(file).open = false; }
