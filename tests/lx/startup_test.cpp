// The OS/2 startup's argument vector, on the host: os2Start with command-line
// blocks as OS/2 hands them over, and quorlixMain, exitProgram and the two
// calls that name the program's file replaced here to catch what it builds.
#include "core/driver.h"
#include "platform/os2/os2.h"
#include "platform/os2/startup.h"
#include "platform/platform.h"
#include "tests/cases/tables.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::jmp_buf backToTest;
std::vector<std::string> seenWords;
bool endedWithNull = false;
QInt seenExitCode = -1;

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

int quorlixMain(int argc, char** argv) {
    seenWords.assign(argv + 1, argv + argc);
    seenWords.insert(seenWords.begin(), argv[0] ? argv[0] : "(null)");
    endedWithNull = argv[argc] == nullptr;
    return 42;
}

[[noreturn]] void exitProgram(QInt code) {
    seenExitCode = code;
    std::longjmp(backToTest, 1);
}

namespace {

std::vector<std::string> wordsOf(const std::string& block) {
    seenWords.clear();
    endedWithNull = false;
    seenExitCode = -1;
    if (setjmp(backToTest) == 0) os2Start(block.c_str());
    EXPECT_TRUE(endedWithNull);
    EXPECT_EQ(seenExitCode, 42);   // quorlixMain's result goes to exitProgram
    return seenWords;
}

// name, NUL, argument text, NUL, NUL
std::string block(const std::string& name, const std::string& text) {
    return name + '\0' + text + '\0' + '\0';
}

TEST(Os2Startup, SplitsTheArgumentTextLikeTheDosStartup) {
    using W = std::vector<std::string>;
    struct Case {
        std::string block;
        W words;
    } cases[] = {
        {block("C:\\NET\\QUORLIX2.EXE", " POLL crash 2:240/5@fido"),
         W{"C:\\NET\\QUORLIX2.EXE", "POLL", "crash", "2:240/5@fido"}},
        {block("quorlix2", "POLL\th  \t 1:2/3 "), W{"quorlix2", "POLL", "h", "1:2/3"}},
        // quotes are ordinary characters
        {block("Q", "\"POLL crash\" x"), W{"Q", "\"POLL", "crash\"", "x"}},
        {block("QUORLIX2", "   "), W{"QUORLIX2"}},
        // no argument text at all: the name's NUL, then the closing one
        {std::string("QUORLIX2") + '\0' + '\0', W{"QUORLIX2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(wordsOf(c.block), c.words);
}

// The command tails of tests/cases/command_line.txt that OS/2 carries whole
// (2047 bytes of argument text) split into the words of their rows.
TEST(Os2Startup, SplitsTheTailsOfTheCommandLineTable) {
    for (const cases::CommandLineCase& c : cases::commandLineCases()) {
        if (!c.hasTail || c.tail.size() > 2047) continue;
        SCOPED_TRACE(c.name);
        std::vector<std::string> words{"QUORLIX2"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(wordsOf(block("QUORLIX2", c.tail)), words);
    }
}

TEST(Os2Startup, ProgramNameIsTheModulesFile) {
    const std::string started = block("quorlix2", "POLL c 1:2/3");
    using W = std::vector<std::string>;
    moduleFile = "D:\\FIDO\\BIN\\QUORLIX2.EXE";
    EXPECT_EQ(wordsOf(started), (W{"D:\\FIDO\\BIN\\QUORLIX2.EXE", "POLL", "c", "1:2/3"}));
    // The longest name OS/2 gives still fits.
    moduleFile = "C:\\" + std::string(CCHMAXPATH - 4, 'Q');
    EXPECT_EQ(wordsOf(started)[0], moduleFile);
    // A name too long to be held names no folder, rather than the one the
    // given name might mean.
    moduleFile = "C:\\" + std::string(CCHMAXPATH, 'Q');
    EXPECT_EQ(wordsOf(started)[0], "(null)");
    // Only when OS/2 cannot name the file, the name as the starter gave it.
    moduleFile.clear();
    EXPECT_EQ(wordsOf(started)[0], "quorlix2");
    moduleFile = "D:\\FIDO\\BIN\\QUORLIX2.EXE";
    noInfoBlocks = true;
    EXPECT_EQ(wordsOf(started)[0], "quorlix2");
    noInfoBlocks = false;
    moduleFile.clear();
}

}  // namespace
