// The whole run, as quorlixMain sees it, on any command line and any
// QUORLIX.CTL.
//
// Input: the program path and the words, each ended by a NUL, then an empty
// word (a second NUL), then the content of QUORLIX.CTL beside the program.
// Without the empty word there is no configuration file.
//
// Whatever the input: the run ends with one of the documented exit codes,
// after the banner, with no file left open, nothing written into any file
// and no path longer than its buffer handed to the system; a request that
// succeeded succeeds again, unchanged, when repeated.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/driver.h"
#include "tests/unit/test_support.h"
#include "core/types.h"
#include "tests/unit/fake_system.h"

namespace {

int runOnce(const std::vector<std::string>& words) {
    fake::console.clear();
    // Each word in a block of its own exact size, as separate arguments are.
    std::vector<char*> argv;
    for (const std::string& word : words) {
        char* copy = new char[word.size() + 1];
        std::memcpy(copy, word.c_str(), word.size() + 1);
        argv.push_back(copy);
    }
    argv.push_back(nullptr);

    int code;
    fake::exitArmed = true;
    if (setjmp(fake::exitJump) == 0) {
        code = quorlixMain((int)words.size(), argv.data());
        fake::exitArmed = false;
    } else {
        code = fake::exitCode;
    }
    for (char* copy : argv) delete[] copy;
    return code;
}

void checkRun(int code) {
    static const int documented[] = {0, 1, 2, 3, 97, 98, 99};
    bool known = false;
    for (int c : documented) known = known || code == c;
    if (!known) fake::fault("undocumented exit code " + std::to_string(code));
    if (fake::console.compare(0, banner.size(), banner) != 0) fake::fault("no banner first");
    if (fake::openCount() != 0) fake::fault("a file left open at the end of the run");
    for (const auto& file : fake::files) {
        if (!file.second.directory && file.first.find("QUORLIX.CTL") == std::string::npos &&
            !file.second.content.empty()) {
            fake::fault("something written into " + file.first);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    std::string input((const char*)data, size);
    std::vector<std::string> words;
    size_t at = 0;
    bool haveConfig = false;
    while (at < input.size()) {
        size_t end = input.find('\0', at);
        if (end == std::string::npos) {
            words.push_back(input.substr(at));
            at = input.size();
            break;
        }
        if (end == at && !words.empty()) {   // the empty word: the file follows
            haveConfig = true;
            ++at;
            break;
        }
        words.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    if (words.empty()) words.push_back("");

    fake::reset();
    // Folders in this port's form, where the corpus's configurations point.
    const std::string separator(1, port::separator);
    fake::files["C:" + separator + "Q"].directory = true;
    fake::files["C:" + separator + "OUT"].directory = true;
    if (haveConfig) {
        const std::string& program = words[0];
        size_t slash = program.find_last_of(port::separator);
        std::string dir = slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
        fake::files[dir + "QUORLIX.CTL"].content = input.substr(at);
    }

    int code = runOnce(words);
    checkRun(code);
    if (code == 0) {
        // The flow file is there now: the same request again finds it and
        // creates nothing.
        std::map<std::string, fake::Entry> before = fake::files;
        int again = runOnce(words);
        checkRun(again);
        if (again != 0) fake::fault("a repeated request ended with " + std::to_string(again));
        if (fake::files.size() != before.size()) fake::fault("a repeated request created something");
    }
    return 0;
}
