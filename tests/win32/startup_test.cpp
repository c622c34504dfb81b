// The Windows startup on the host: win32Start with command lines and
// program file names as Windows hands them over, the two KERNEL32 entries it
// reads faked here, and the shared start replaced to catch the argument text
// and the program file the startup hands it (tests/unit/start_test.cpp
// tests the start).
#include "platform/start.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

extern "C" [[noreturn]] void win32Start();

namespace {

std::jmp_buf backToTest;

// What the startup handed over; "(null)" for no program file.
struct Handed {
    std::string text;
    std::string programFile;
};
Handed handed;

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

extern "C" [[noreturn]] void startRunFromText(char* text, const char* programFile) {
    handed = {text, programFile ? programFile : "(null)"};
    std::longjmp(backToTest, 1);
}

namespace {

const char* const installed = "C:\\Program Files\\Quorlix\\QUORLIXW.EXE";

Handed handedFor(const std::string& line, Module answer = Module::Fits) {
    commandLine.assign(line.begin(), line.end());
    commandLine.push_back('\0');
    moduleAnswer = answer;
    moduleFile = installed;
    handed = {"(not started)", "(not started)"};
    if (setjmp(backToTest) == 0) win32Start();
    return handed;
}

TEST(Win32Startup, ProgramNameSkippedTheRestIsTheArgumentText) {
    struct Case {
        std::string line, text;
    } cases[] = {
        // As Explorer and cmd.exe hand over a path with blanks.
        {"\"C:\\Program Files\\Quorlix\\QUORLIXW.EXE\" POLL crash 2:240/5@fido",
         " POLL crash 2:240/5@fido"},
        // As typed, found through PATH.
        {"QUORLIXW  POLL\th \t 1:2/3 ", "  POLL\th \t 1:2/3 "},
        // A quoted name ends at its closing quote, as in Windows' own split.
        {"\"C:\\A B\\QUORLIXW.EXE\"POLL c 1:2/3", "POLL c 1:2/3"},
        // A quote that is never closed takes the whole line.
        {"\"C:\\A B\\QUORLIXW.EXE POLL c 1:2/3", ""},
        // After the name, quotes are ordinary characters.
        {"QUORLIXW \"POLL crash\" x", " \"POLL crash\" x"},
        {"QUORLIXW", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        Handed h = handedFor(c.line);
        EXPECT_EQ(h.text, c.text) << c.line;
        EXPECT_EQ(h.programFile, installed) << c.line;
    }
}

TEST(Win32Startup, ProgramFileNameThatDoesNotFitNamesNoFile) {
    // Whatever GetModuleFileNameA leaves, no file is named: the core then
    // reads QUORLIX.CTL from nowhere.
    for (Module answer : {Module::CutWithNul, Module::CutWithoutNul, Module::Fails}) {
        Handed h = handedFor("QUORLIXW POLL c 1:2/3", answer);
        EXPECT_EQ(h.text, " POLL c 1:2/3");
        EXPECT_EQ(h.programFile, "(null)");
    }
}

}  // namespace
