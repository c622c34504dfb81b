#include "tests/unit/fake_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "core/driver.h"
#include "core/types.h"
#include "platform/system.h"

namespace fake {

std::map<std::string, Entry> files;
std::string console;
std::vector<std::string> calls;
std::vector<std::string> madeMeanwhile;

namespace {

std::jmp_buf exitJump;
int exitCode;

struct OpenedFile {
    std::string path;
    size_t position = 0;
    bool open = false;
};
std::vector<OpenedFile> handles;

std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool isRoot(const std::string& path) {
    return path.empty() || (path.size() == 2 && path[1] == ':');
}

bool directoryExists(const std::string& path) {
    if (isRoot(path)) return true;
    auto it = files.find(path);
    return it != files.end() && it->second.directory;
}

}  // namespace

void reset() {
    files.clear();
    console.clear();
    calls.clear();
    handles.clear();
    madeMeanwhile.clear();
}

void addFile(const std::string& path, const std::string& content) {
    files[path].content = content;
}

void addDirectory(const std::string& path) {
    files[path].directory = true;
}

Outcome run(const std::string& programPath, const std::vector<std::string>& words) {
    std::memset(&pollRequest, 0, sizeof pollRequest);
    std::memset(&domainTable, 0, sizeof domainTable);
    std::vector<std::string> storage{programPath};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& word : storage) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    console.clear();
    calls.clear();
    if (setjmp(exitJump) == 0) {
        exitCode = quorlixMain((int)storage.size(), argv.data());
    }
    for (const OpenedFile& handle : handles) {
        if (handle.open) ADD_FAILURE() << "left open: " << handle.path;
    }
    return {exitCode, console};
}

}  // namespace fake

using namespace fake;

void sysWriteChar(char c) { console += c; }

[[noreturn]] void sysExit(QInt code) {
    exitCode = code;
    std::longjmp(exitJump, 1);
}

bool sysFindEntry(const char* path, bool matchDirectories) {
    calls.push_back(std::string("find ") + path);
    if (isRoot(path)) return matchDirectories;
    auto it = files.find(path);
    if (it == files.end() || it->second.hidden) return false;
    return matchDirectories || !it->second.directory;
}

bool sysMakeDir(const char* path) {
    calls.push_back(std::string("mkdir ") + path);
    if (std::find(madeMeanwhile.begin(), madeMeanwhile.end(), path) != madeMeanwhile.end()) {
        files[path].directory = true;
        return false;
    }
    if (files.count(path) || !directoryExists(parentOf(path)) || isRoot(path)) return false;
    files[path].directory = true;
    return true;
}

bool sysCreateNew(const char* path, SysFile* file) {
    calls.push_back(std::string("create ") + path);
    if (files.count(path) || !directoryExists(parentOf(path))) return false;
    files[path] = Entry();
    handles.push_back({path, 0, true});
    *file = (SysFile)(handles.size() - 1);
    return true;
}

bool sysOpenRead(const char* path, SysFile* file) {
    calls.push_back(std::string("open ") + path);
    auto it = files.find(path);
    if (it == files.end() || it->second.directory) return false;
    handles.push_back({path, 0, true});
    *file = (SysFile)(handles.size() - 1);
    return true;
}

int sysRead(SysFile file, char* buffer, int size) {
    OpenedFile& handle = handles.at(file);
    const Entry& entry = files.at(handle.path);
    size_t end = entry.content.size();
    // An error offset past the end is never reached: the file ends first.
    if (entry.failReadAt >= 0 && (size_t)entry.failReadAt < end) {
        if (handle.position >= (size_t)entry.failReadAt) return -1;
        end = (size_t)entry.failReadAt;
    }
    size_t count = std::min(end - std::min(end, handle.position), (size_t)size);
    std::memcpy(buffer, entry.content.data() + handle.position, count);
    handle.position += count;
    return (int)count;
}

void sysClose(SysFile file) { handles.at(file).open = false; }
