// The Windows startup's argument vector, on the host: quorlixStart with
// command lines and program file names as Windows hands them over, the two
// KERNEL32 entries it reads faked here, and quorlixMain and exitProgram
// replaced to catch what it builds.
#include "core/driver.h"
#include "platform/platform.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

extern "C" [[noreturn]] void quorlixStart();

namespace {

std::jmp_buf backToTest;
std::vector<std::string> seenWords;
bool endedWithNull = false;
QInt seenExitCode = -1;

std::vector<char> commandLine;
// How the fake GetModuleFileNameA answers.
enum class Module { Fits, CutWithNul, CutWithoutNul, Fails };
Module moduleAnswer = Module::Fits;
std::string moduleFile;

}  // namespace

extern "C" LPSTR WINAPI GetCommandLineA(void) {
    return commandLine.data();
}

// As Windows: the length without the NUL; a name that does not fit is cut
// to nSize, with a NUL in its last byte since Vista, without one on XP.
extern "C" DWORD WINAPI GetModuleFileNameA(HMODULE, LPSTR name, DWORD size) {
    switch (moduleAnswer) {
    case Module::Fits:
        std::strcpy(name, moduleFile.c_str());
        return (DWORD)moduleFile.size();
    case Module::CutWithNul:
        std::memset(name, 'X', size - 1);
        name[size - 1] = '\0';
        return size;
    case Module::CutWithoutNul:
        std::memset(name, 'X', size);
        return size;
    case Module::Fails:
        break;
    }
    return 0;
}

int quorlixMain(int argc, char** argv) {
    seenWords.assign(argv, argv + argc);
    endedWithNull = argv[argc] == nullptr;
    return 42;
}

[[noreturn]] void exitProgram(QInt code) {
    seenExitCode = code;
    std::longjmp(backToTest, 1);
}

namespace {

const char* const installed = "C:\\Program Files\\Quorlix\\QUORLIXW.EXE";

std::vector<std::string> wordsOf(const std::string& line, Module answer = Module::Fits) {
    commandLine.assign(line.begin(), line.end());
    commandLine.push_back('\0');
    moduleAnswer = answer;
    moduleFile = installed;
    seenWords.clear();
    endedWithNull = false;
    seenExitCode = -1;
    if (setjmp(backToTest) == 0) quorlixStart();
    EXPECT_TRUE(endedWithNull);
    EXPECT_EQ(seenExitCode, 42);   // quorlixMain's result goes to exitProgram
    return seenWords;
}

TEST(Win32Startup, ProgramNameSkippedArgumentsSplitOnBlanksAndTabs) {
    using W = std::vector<std::string>;
    struct Case {
        std::string line;
        W words;
    } cases[] = {
        // As Explorer and cmd.exe hand over a path with blanks.
        {"\"C:\\Program Files\\Quorlix\\QUORLIXW.EXE\" POLL crash 2:240/5@fido",
         W{installed, "POLL", "crash", "2:240/5@fido"}},
        // As typed, found through PATH.
        {"QUORLIXW  POLL\th \t 1:2/3 ", W{installed, "POLL", "h", "1:2/3"}},
        // A quoted name ends at its closing quote, as in Windows' own split.
        {"\"C:\\A B\\QUORLIXW.EXE\"POLL c 1:2/3", W{installed, "POLL", "c", "1:2/3"}},
        // A quote that is never closed takes the whole line.
        {"\"C:\\A B\\QUORLIXW.EXE POLL c 1:2/3", W{installed}},
        // After the name, quotes are ordinary characters.
        {"QUORLIXW \"POLL crash\" x", W{installed, "\"POLL", "crash\"", "x"}},
        {"QUORLIXW", W{installed}},
        {"", W{installed}},
    };
    for (const Case& c : cases) EXPECT_EQ(wordsOf(c.line), c.words) << c.line;
}

TEST(Win32Startup, ProgramFileNameThatDoesNotFitNamesNoUsableDirectory) {
    // Whatever GetModuleFileNameA leaves, argv[0] ends in a separator
    // further on than any directory the core takes (at most 253
    // characters): it then reads QUORLIX.CTL from nowhere.
    for (Module answer : {Module::CutWithNul, Module::CutWithoutNul, Module::Fails}) {
        std::vector<std::string> words = wordsOf("QUORLIXW POLL c 1:2/3", answer);
        ASSERT_EQ(words.size(), 4u);
        const std::string& name = words[0];
        EXPECT_GT(name.size(), 253u);
        EXPECT_EQ(name.back(), '\\');
    }
}

}  // namespace
