// The shared start: the argument vector built from what a port's startup
// hands over, and the run it starts, here on the in-memory back-end. The
// startups' own parts (where the text and the program file come from) are
// tested with each port: tests/lx, tests/win32, tests/backend.
#include <gtest/gtest.h>

#include <csetjmp>
#include <string>
#include <vector>

#include "platform/start.h"
#include "platform/target.h"
#include "tests/cases/tables.h"
#include "tests/unit/fake_system.h"
#include "tests/unit/test_support.h"

namespace {

using Words = std::vector<std::string>;

// The first count entries of vector as words, "(null)" for a null program
// file; a null pointer must follow them.
Words wordsOf(const ArgumentVector& vector, int count) {
    Words words;
    for (int i = 0; i < count; ++i) {
        const char* word = vector.entries[i];
        words.push_back(word ? word : "(null)");
    }
    EXPECT_EQ(vector.entries[count], nullptr);
    return words;
}

Words fromText(std::string text, const char* programFile) {
    ArgumentVector vector;
    int count = argumentsFromText(vector, &text[0], programFile);
    return wordsOf(vector, count);
}

Words fromVector(Words given, const char* programFile) {
    std::vector<char*> vector;
    for (std::string& word : given) vector.push_back(&word[0]);
    vector.push_back(nullptr);
    ArgumentVector built;
    int count = argumentsFromVector(built, (int)given.size(), vector.data(), programFile);
    return wordsOf(built, count);
}

std::string repeated(const std::string& word, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += word + " ";
    return text;
}

const char* const file = "C:\\NET\\QUORLIX.EXE";

TEST(Start, TextSplitOnBlanksAndTabsAfterTheProgramFile) {
    struct Case {
        std::string text;
        const char* programFile;
        Words words;
    } cases[] = {
        {" POLL crash 2:240/5@fido", file, {file, "POLL", "crash", "2:240/5@fido"}},
        {"POLL\th  \t 1:2/3 ", file, {file, "POLL", "h", "1:2/3"}},
        {"   ", file, {file}},
        {"", file, {file}},
        // a file that cannot be named stays null
        {"POLL c 1:2/3", nullptr, {"(null)", "POLL", "c", "1:2/3"}},
        // 64 words are taken, further ones dropped
        {repeated("w", 70), file, [] {
             Words w{file};
             w.insert(w.end(), 64, "w");
             return w;
         }()},
    };
    for (const Case& c : cases) EXPECT_EQ(fromText(c.text, c.programFile), c.words) << c.text;
}

// Double quotes group blanks into a word and are removed, as the C
// run-times of DOS and OS/2 did; Windows adds the Microsoft C run-time's
// backslash rules and its "" inside a quoted run.
TEST(Start, QuotedWords) {
    struct Case {
        std::string text;
        Words plain, microsoft;   // the words after the program file
    } cases[] = {
        {"POLL crash \"1:105/42\"", {"POLL", "crash", "1:105/42"}, {"POLL", "crash", "1:105/42"}},
        {"\"POLL\" \"c\" \"21:1/100@oth\"", {"POLL", "c", "21:1/100@oth"}, {"POLL", "c", "21:1/100@oth"}},
        {"\"a b\"\tc\" d\"e", {"a b", "c de"}, {"a b", "c de"}},
        {"x \"\" y", {"x", "", "y"}, {"x", "", "y"}},
        {"\"open to the end", {"open to the end"}, {"open to the end"}},
        {"a\\b \\\\", {"a\\b", "\\\\"}, {"a\\b", "\\\\"}},       // no quote after them: literal
        {"a\\\"b c\"", {"a\\b c"}, {"a\"b", "c"}},                // one: a literal quote
        {"a\\\\\"b c\"", {"a\\\\b c"}, {"a\\b c"}},                // two: one, and the quote groups
        {"a\\\\\\\"b", {"a\\\\\\b"}, {"a\\\"b"}},                  // three: one and a literal quote
        {"\"a\"\"b\" c", {"ab", "c"}, {"a\"b", "c"}},                      // "" inside a quoted run
        {"a\"\"b c", {"ab", "c"}, {"ab", "c"}},                       // "" outside one
        {"\"C:\\Program Files\\\" x", {"C:\\Program Files\\", "x"}, {"C:\\Program Files\" x"}},
    };
    for (const Case& c : cases) {
        Words words{file};
        const Words& rest = port::backslashQuotes ? c.microsoft : c.plain;
        words.insert(words.end(), rest.begin(), rest.end());
        EXPECT_EQ(fromText(c.text, file), words) << c.text;
    }
}

// The command tails of tests/cases/command_line.txt split into the words of
// their rows.
TEST(Start, SplitsTheTailsOfTheCommandLineTable) {
    for (const cases::CommandLineCase& c : cases::commandLineCases()) {
        if (!c.hasTail) continue;
        SCOPED_TRACE(c.name);
        Words words{file};
        words.insert(words.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(fromText(c.tail, file), words);
    }
}

TEST(Start, VectorTakenAsItStandsButForItsFirstWord) {
    const char* const unixFile = "/usr/local/bin/quorlix";
    Words many{"quorlix"};
    many.insert(many.end(), 70, "w");
    Words first64{unixFile};
    first64.insert(first64.end(), 64, "w");
    struct Case {
        Words given;
        const char* programFile;
        Words words;
    } cases[] = {
        {{"quorlix", "POLL", "c", "1:2/3"}, unixFile, {unixFile, "POLL", "c", "1:2/3"}},
        // empty words stay, blanks inside a word too
        {{"q", "POLL", "", "c d"}, unixFile, {unixFile, "POLL", "", "c d"}},
        // execve with no words at all
        {{}, unixFile, {unixFile}},
        {{"bin/quorlix", "POLL"}, nullptr, {"(null)", "POLL"}},
        {many, unixFile, first64},
    };
    for (const Case& c : cases) EXPECT_EQ(fromVector(c.given, c.programFile), c.words);
}

// The exit code of the run start makes, through the core on the in-memory
// back-end.
template <typename Start>
int exitCodeOf(Start start) {
    fake::exitArmed = true;
    if (setjmp(fake::exitJump) == 0) start();
    EXPECT_FALSE(fake::exitArmed);   // ended through exitProgram
    EXPECT_EQ(fake::openCount(), 0);
    return fake::exitCode;
}

TEST(StartedRun, TextRunsTheCoreAndEndsWithItsExitCode) {
    fake::reset();
    fake::addFile(native("C:\\QUORLIX.CTL"), native("fido C:\\OUT\r\n"));
    fake::addDirectory(native("C:\\OUT"));
    const std::string program = native("C:\\QUORLIX.COM");
    char text[] = " POLL c 1:2/3";
    EXPECT_EQ(exitCodeOf([&] { startRunFromText(text, program.c_str()); }), 0);
    EXPECT_EQ(fake::files.count(native("C:\\OUT\\00020003.CLO")), 1u);
}

TEST(StartedRun, UnnamedProgramFileReadsNoConfiguration) {
    fake::reset();
    fake::addFile("QUORLIX.CTL", native("fido C:\\OUT\r\n"));
    char quorlix[] = "quorlix", poll[] = "POLL", crash[] = "c", address[] = "1:2/3";
    char* vector[] = {quorlix, poll, crash, address, nullptr};
    EXPECT_EQ(exitCodeOf([&] { startRunFromVector(4, vector, nullptr); }), 1);
    EXPECT_TRUE(fake::calls.empty());
}

}  // namespace
