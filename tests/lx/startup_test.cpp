// The OS/2 startup's argument vector, on the host: os2Start with command-line
// blocks as OS/2 hands them over, and quorlixMain and exitProgram replaced
// here to catch what it builds.
#include "core/driver.h"
#include "platform/os2/startup.h"
#include "platform/platform.h"
#include "tests/cases/tables.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <string>
#include <vector>

namespace {

std::jmp_buf backToTest;
std::vector<std::string> seenWords;
bool endedWithNull = false;
QInt seenExitCode = -1;

}  // namespace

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

}  // namespace
