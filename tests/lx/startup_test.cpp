// The OS/2 startup on the host: os2Start with command-line blocks as OS/2
// hands them over, the two calls that name the program's file faked here,
// and the shared start replaced to catch the argument text and the program
// file the startup hands it (tests/unit/start_test.cpp tests the start).
#include "platform/os2/os2.h"
#include "platform/os2/startup.h"
#include "platform/start.h"
#include "standin/os2_constants.h"
#include "tests/cases/tables.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <string>

namespace {

std::jmp_buf backToTest;

// What the startup handed over; "(null)" for no program file.
struct Handed {
    std::string text;
    std::string programFile;
};
Handed handed;

// What the two calls answer: the module's file (empty: DosQueryModuleName
// fails), and whether DosGetInfoBlocks fails.
const HMODULE ourModule = 0x1234;
std::string moduleFile;
bool noInfoBlocks = false;
PIB processRecord;
TIB threadRecord;

}  // namespace

extern "C" APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib) {
    if (noInfoBlocks) return ERROR_INVALID_PARAMETER;
    processRecord.pib_hmte = ourModule;
    *pptib = &threadRecord;
    *pppib = &processRecord;
    return NO_ERROR;
}

extern "C" APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch) {
    if (hmod != ourModule || moduleFile.empty()) return ERROR_INVALID_HANDLE;
    if (moduleFile.size() + 1 > cbName) return ERROR_BAD_LENGTH;
    std::memcpy(pch, moduleFile.c_str(), moduleFile.size() + 1);
    return NO_ERROR;
}

extern "C" [[noreturn]] void startRunFromText(char* text, const char* programFile) {
    handed = {text, programFile ? programFile : "(null)"};
    std::longjmp(backToTest, 1);
}

namespace {

Handed handedFor(const std::string& block) {
    handed = {"(not started)", "(not started)"};
    if (setjmp(backToTest) == 0) os2Start(block.c_str());
    return handed;
}

// name, NUL, argument text, NUL, NUL
std::string block(const std::string& name, const std::string& text) {
    return name + '\0' + text + '\0' + '\0';
}

TEST(Os2Startup, ArgumentTextIsEverythingAfterTheName) {
    struct Case {
        std::string block, text;
    } cases[] = {
        {block("C:\\NET\\QUORLIX2.EXE", " POLL crash 2:240/5@fido"), " POLL crash 2:240/5@fido"},
        {block("quorlix2", "POLL\th  \t 1:2/3 "), "POLL\th  \t 1:2/3 "},
        {block("QUORLIX2", "   "), "   "},
        // no argument text at all: the name's NUL, then the closing one
        {std::string("QUORLIX2") + '\0' + '\0', ""},
    };
    for (const Case& c : cases) EXPECT_EQ(handedFor(c.block).text, c.text);
}

// The command tails of tests/cases/command_line.txt that OS/2 carries whole
// (2047 bytes of argument text) reach the start as they were typed.
TEST(Os2Startup, CarriesTheTailsOfTheCommandLineTableWhole) {
    for (const cases::CommandLineCase& c : cases::commandLineCases()) {
        if (!c.hasTail || c.tail.size() > 2047) continue;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(handedFor(block("QUORLIX2", c.tail)).text, c.tail);
    }
}

TEST(Os2Startup, ProgramNameIsTheModulesFile) {
    const std::string started = block("quorlix2", "POLL c 1:2/3");
    moduleFile = "D:\\FIDO\\BIN\\QUORLIX2.EXE";
    EXPECT_EQ(handedFor(started).programFile, "D:\\FIDO\\BIN\\QUORLIX2.EXE");
    // The longest name OS/2 gives still fits.
    moduleFile = "C:\\" + std::string(CCHMAXPATH - 4, 'Q');
    EXPECT_EQ(handedFor(started).programFile, moduleFile);
    // A name too long to be held names no file, rather than the one the
    // given name might mean.
    moduleFile = "C:\\" + std::string(CCHMAXPATH, 'Q');
    EXPECT_EQ(handedFor(started).programFile, "(null)");
    // Only when OS/2 cannot name the file, the name as the starter gave it.
    moduleFile.clear();
    EXPECT_EQ(handedFor(started).programFile, "quorlix2");
    moduleFile = "D:\\FIDO\\BIN\\QUORLIX2.EXE";
    noInfoBlocks = true;
    EXPECT_EQ(handedFor(started).programFile, "quorlix2");
    noInfoBlocks = false;
    moduleFile.clear();
}

}  // namespace
