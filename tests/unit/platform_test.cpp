// The shared platform pieces: the formatter and the text-mode line reader.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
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

// Reads file content with the given capacity until readTextLine says false;
// each piece is shown as it came, with "|" after it.
std::string readAll(const std::string& content, int capacity = 250) {
    fake::reset();
    fake::addFile("F", content);
    FileHandle file = openTextFile("F");
    EXPECT_NE(file, nullptr);
    std::string pieces;
    std::vector<char> buffer(capacity + 1, '#');
    while (readTextLine(file, buffer.data(), (QInt)capacity)) {
        EXPECT_EQ(buffer[capacity], '#');
        pieces += std::string(buffer.data()) + "|";
    }
    closeFile(file);
    return pieces;
}

TEST(TextReader, TextModeRules) {
    struct Case {
        std::string content, pieces;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", "a\n|b\n|"},
        {"a\nb\n", "a\n|b\n|"},
        {"a\rb\n", "ab\n|"},                       // a lone CR is dropped
        {"a\r\rb\n", "a\rb\n|"},                   // the second CR is taken unchecked
        {"a\nlast", "a\n|last|"},
        {"a\n\x1a" "b\n", "a\n|"},                  // Ctrl-Z at a line start: as the end
        {"ab\x1a" "cd\n", "ab|cd\n|"},              // inside a line: that call ends, the next reads on
        {"a\r\x1a" "b\n", "a|b\n|"},                // also after a dropped CR
        {"a\r", "a|"},
        {"\r\n\r\n", "\n|\n|"},
        {std::string("a\0b\n", 4), "a|"},   // the NUL is stored; the caller's text ends there
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(readAll(c.content), c.pieces) << c.content;
}

TEST(TextReader, LongLinesComeInPieces) {
    std::string line(300, 'x');
    EXPECT_EQ(readAll(line + "\n"), std::string(249, 'x') + "|" + std::string(51, 'x') + "\n|");
    EXPECT_EQ(readAll("abcdef", 4), "abc|def|");
    // CR pairs: every second CR is delivered.
    EXPECT_EQ(readAll(std::string(1000, '\r')),
              std::string(249, '\r') + "|" + std::string(249, '\r') + "|" + std::string(2, '\r') + "|");
}

TEST(TextReader, ReadErrorIsFalse) {
    fake::reset();
    fake::addFile("F", "abc\ndef\n");
    fake::files["F"].failReadAt = 6;
    FileHandle file = openTextFile("F");
    char buffer[250];
    EXPECT_TRUE(readTextLine(file, buffer, 250));
    EXPECT_STREQ(buffer, "abc\n");
    EXPECT_FALSE(readTextLine(file, buffer, 250));   // "de" then the error
    EXPECT_FALSE(readTextLine(file, buffer, 250));
    closeFile(file);
}

}  // namespace

namespace {

TEST(Console, EachTextInOneSystemCall) {
    fake::reset();
    fake::consoleWrites = 0;
    writeConsole("Make sure that you have a valid config file\r\n");
    std::string path(253, 'P');
    printConsole("Error while creating pollfile %s\r\n", path.c_str());
    EXPECT_EQ(fake::consoleWrites, 2);
    EXPECT_EQ(fake::console, shown("Make sure that you have a valid config file\r\n"
                                   "Error while creating pollfile " + path + "\r\n"));
}

// Unix gets LF for each CR LF; a CR alone, or an LF alone, stays as it is.
TEST(Console, LineEndsOfThePort) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\r\n", "a\n"}, {"\r\n\r\n", "\n\n"}, {"a\rb", "a\rb"}, {"\r\r\n", "\r\n"},
        {"a\nb\r", "a\nb\r"},
    };
    for (const auto& c : cases) {
        fake::reset();
        writeConsole(c.first.c_str());
        printConsole("%s", c.first.c_str());
        EXPECT_EQ(fake::console, posix ? c.second + c.second : c.first + c.first);
    }
}

}  // namespace
