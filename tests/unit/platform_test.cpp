// The shared platform pieces: the formatter and the text-mode line reader.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "tests/cases/tables.h"
#include "tests/unit/fake_system.h"
#include "tests/unit/test_support.h"

namespace {

const bool dos = QUORLIX_INT_BITS == 16;

std::string format(const char* fmt, int value) {
    char buffer[80];
    formatText(buffer, sizeof buffer, fmt, value);
    return buffer;
}

TEST(Formatter, Conversions) {
    EXPECT_EQ(format(".%03x", 21), ".015");
    EXPECT_EQ(format(".%03x", 4096), ".1000");
    EXPECT_EQ(format(".%03x", -1), dos ? ".ffff" : ".ffffffff");
    EXPECT_EQ(format("%04x", 42), "002a");
    EXPECT_EQ(format("%04x", 70000), dos ? "1170" : "11170");
    EXPECT_EQ(format("%d", -32768), "-32768");
    EXPECT_EQ(format("%d", 65535), dos ? "-1" : "65535");
    EXPECT_EQ(format("%d", -2147483647 - 1), dos ? "0" : "-2147483648");
    EXPECT_EQ(format("100%% %q %", 0), "100%% %q %");   // not ours: copied as it stands
    char buffer[80];
    formatText(buffer, sizeof buffer, "%s|%s|%d.%d", "ab", "", 1, 2);
    EXPECT_STREQ(buffer, "ab||1.2");
}

TEST(Formatter, NeverWritesPastItsBuffer) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    formatText(buffer, 5, "%s", "abcdefgh");
    EXPECT_EQ(std::string(buffer, 8), std::string("abcd\0xxx", 8));
}

// Every call of readTextLine on a file of the case's bytes, until two in a
// row return false (at most 16); the buffer has one byte more than the
// capacity, which must stay untouched.
std::vector<cases::ReaderCall> readAll(const cases::TextReaderCase& c) {
    fake::reset();
    fake::addFile("F", c.bytes);
    fake::files["F"].failReadAt = c.failReadAt;
    FileHandle file = openTextFile("F");
    EXPECT_NE(file, nullptr);
    std::vector<cases::ReaderCall> calls;
    std::vector<char> buffer(c.capacity + 1, '#');
    for (int ends = 0; ends < 2 && calls.size() < 16;) {
        bool result = readTextLine(file, buffer.data(), (QInt)c.capacity);
        EXPECT_EQ(buffer[c.capacity], '#');
        calls.push_back({result, buffer.data()});
        ends = result ? 0 : ends + 1;
    }
    closeFile(file);
    return calls;
}

std::string shown(const std::vector<cases::ReaderCall>& calls) {
    std::string text;
    for (const cases::ReaderCall& call : calls) text += (call.result ? "T:" : "F:") + call.text + "|";
    return text;
}

// Every row of tests/cases/text_reader.txt.
TEST(TextReader, EveryRowOfTheTable) {
    for (const cases::TextReaderCase& c : cases::textReaderCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(readAll(c)), shown(c.calls));
    }
}

// What skipLines leaves, after a first line read, to the next
// readTextLine of the same capacity: the piece of the first line it may
// not pass over, with the configuration's ignored first bytes. Capacity
// 250 is the configuration's (whole blocks of 64 bytes where the processor
// compares many bytes at once), 64 takes the scan a word at a time.
TEST(TextReader, SkipLinesLeavesTheFirstLineNotPassedOver) {
    if (!port::skipByWords) GTEST_SKIP() << "the port reads every line";
    const char ignored[] = {'\n', '\r', ' ', '%', ':', ';', '\0'};
    const std::string x248(248, 'x');
    struct Case {
        const char* name;
        int capacity;
        std::string bytes, next;
    };
    const Case cases[] = {
        {"lines ending at and across 64-byte steps", 250, "e\n;\n;" + x248.substr(0, 60) + "\n;" +
             x248.substr(0, 61) + "\r\n;" + x248.substr(0, 62) + "\r\nb\n", "b\n"},
        {"every ignored first byte after %", 250, std::string("e\n%a\n;b\r\n:c\n d\n\n\0e\n%f\nz\n", 24), "z\n"},
        {"a line of 248 bytes and its LF", 250, "e\n;" + x248.substr(1) + "\nb\n", "b\n"},
        {"a line of 249 bytes and its LF", 250, "e\n;\n;" + x248 + "\nb\n", ";" + x248},
        {"its CRs counted", 250, "e\n;\n;" + x248.substr(1) + "\r\nb\n", ";" + x248.substr(1) + "\n"},
        {"Ctrl-Z after a whole block without a line end", 250, "e\n;\n;" + x248.substr(0, 150) + "\x1a" "b\n",
         ";" + x248.substr(0, 150)},
        {"Ctrl-Z in the second line of a block", 250, "e\n;a\n;b\x1a" "c\n", ";b"},
        {"the end of what was read", 250, "e\n;a\n;b", ";b"},
        {"word by word: a line of 62 bytes and its LF", 64, "e\n;" + x248.substr(0, 61) + "\nb\n", "b\n"},
        {"word by word: a line of 63 bytes and its LF", 64, "e\n;" + x248.substr(0, 62) + "\nb\n",
         ";" + x248.substr(0, 62)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::reset();
        fake::addFile("F", c.bytes);
        FileHandle file = openTextFile("F");
        std::vector<char> buffer(c.capacity);
        ASSERT_TRUE(readTextLine(file, buffer.data(), (QInt)c.capacity));
        skipLines(file, (QInt)c.capacity, ignored, (int)sizeof ignored);
        EXPECT_TRUE(readTextLine(file, buffer.data(), (QInt)c.capacity));
        EXPECT_EQ(std::string(buffer.data()), c.next);
        closeFile(file);
    }
}

}  // namespace

namespace {

TEST(Console, EachTextInOneSystemCall) {
    fake::reset();
    fake::consoleWrites = 0;
    writeConsole(Console::failure, cases::message("no configuration").c_str());
    std::string path(253, 'P');
    printConsole(Console::report, cases::message("created").c_str(), path.c_str());
    EXPECT_EQ(fake::consoleWrites, 2);
    EXPECT_EQ(fake::console, configMissing + ::shown(cases::filled("created", path)));
    EXPECT_EQ(fake::failures, port::separateFailures ? configMissing : "");
}

// Unix gets LF for each CR LF; a CR alone, or an LF alone, stays as it is.
TEST(Console, LineEndsOfThePort) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\r\n", "a\n"}, {"\r\n\r\n", "\n\n"}, {"a\rb", "a\rb"}, {"\r\r\n", "\r\n"},
        {"a\nb\r", "a\nb\r"},
    };
    for (const auto& c : cases) {
        fake::reset();
        writeConsole(Console::report, c.first.c_str());
        printConsole(Console::failure, "%s", c.first.c_str());
        EXPECT_EQ(fake::console, posix ? c.second + c.second : c.first + c.first);
    }
}

}  // namespace
