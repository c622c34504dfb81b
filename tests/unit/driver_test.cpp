#include <gtest/gtest.h>

#include "platform/target.h"
#include "tests/unit/fake_system.h"
#include "tests/unit/test_support.h"

namespace {

const bool dos = QUORLIX_INT_BITS == 16;
const char* program = "C:\\QX\\QUORLIX.COM";

// Each of these command lines ends the run with code and console output
// before the program looks at any file.
void expectRefused(const std::vector<std::vector<std::string>>& lines, int code,
                   const std::string& console) {
    for (const auto& words : lines) {
        fake::Outcome out = fake::run(program, words);
        EXPECT_EQ(out.exitCode, code);
        EXPECT_EQ(out.console, console);
        EXPECT_TRUE(fake::calls.empty());
    }
}

class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        fake::addDirectory("C:\\QX");
        fake::addFile("C:\\QX\\QUORLIX.CTL", "fido C:\\OUT\r\n");
        fake::addDirectory("C:\\OUT");
    }
};

TEST_F(Driver, BannerStartsEveryRun) {
    const std::string tagline = "An extended Vendry utility for Binkley-style mailers\r\n\r\n";
    EXPECT_EQ(banner.substr(0, 18), "\r\n\r\nQuorlix v0.02 ");
    EXPECT_EQ(banner.substr(banner.size() - tagline.size()), tagline);
    EXPECT_EQ(banner.find("\r\n", 4), banner.size() - tagline.size() - 2);   // one credit line
}

TEST_F(Driver, InvalidCommandLinesShowUsage) {
    const std::vector<std::vector<std::string>> lines = {
        {}, {"POLL"}, {"POLL", "1:2/3"},
        {"POLLS", "crash", "1:2/3"}, {"SEND", "crash", "1:2/3"}, {"X", "c", "1:2/3"},
        {std::string(79, 'P'), "c", "1:2/3"}, {std::string(500, 'P'), "c", "1:2/3"},
    };
    expectRefused(lines, 99, banner + usage);
}

TEST_F(Driver, KeywordsAndAbbreviations) {
    struct Case {
        std::vector<std::string> words;
        std::string statusLine;
    };
    const Case cases[] = {
        {{"p", "c", "1:2/3"}, "Crash (1:2/3.0@)"},
        {{"Po", "Cr", "1:2/3"}, "Crash (1:2/3.0@)"},
        {{"poll", "crash", "1:2/3"}, "Crash (1:2/3.0@)"},
        {{"", "", "1:2/3"}, "Crash (1:2/3.0@)"},
        {{"POLL", "h", "2:999/1.5"}, "Hold (2:999/1.5@)"},
        {{"POLL", "d", "1:2/3"}, "Direct (1:2/3.0@)"},
        {{"POLL", "dir", "1:2/3"}, "Direct (1:2/3.0@)"},
        {{"POLL", "n", "1:2/3"}, "Normal (1:2/3.0@)"},
        {{"POLL", "norm", "1:2/3"}, "Normal (1:2/3.0@)"},
        {{"POLL", "1:2/3", "anything"}, "Normal (1:2/3.0@)"},
        {{"POLL", "HOLD", "1:2/3", "more", "words"}, "Hold (1:2/3.0@)"},
        {{"POLL", "c", "1:2/3@fido"}, "Crash (1:2/3.0@FIDO)"},
        {{"POLL", "c", "0:2/3.4@fIdO"}, "Crash (0:2/3.4@FIDO)"},
        {{"POLL", "c", "1:65535/32768.-1"},
         dos ? "Crash (1:-1/-32768.-1@)" : "Crash (1:65535/32768.-1@)"},
        {{"POLL", "c", "65536:1/1"}, dos ? "Crash (0:1/1.0@)" : "Crash (65536:1/1.0@)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statusLine);
        fake::Outcome out = fake::run(program, c.words);
        EXPECT_EQ(out.exitCode, 0);
        ASSERT_GE(out.console.size(), banner.size());
        EXPECT_EQ(out.console.substr(banner.size(), status(c.statusLine).size()),
                  status(c.statusLine));
    }
}

TEST_F(Driver, IllegalAddressEndsWith98) {
    const std::vector<std::vector<std::string>> lines = {
        {"POLL", "c", "1:20"},
        {"POLL", "NORMALLY", "x"},                  // not a keyword: the address
        {"POLL", std::string(80, 'C'), "1:2/3"},    // too long for a keyword: the address
        {"POLL", "c", "1:2/3@" + std::string(9, 'A')},
        {"POLL", "c", std::string(3000, '1') + ":2/3"},
    };
    expectRefused(lines, 98, banner + illegalAddress);
}

TEST_F(Driver, ConfigurationIsTakenFromTheProgramDirectory) {
    struct Case {
        std::string programPath;
        std::string configPath;   // where the run looks
    };
    const Case cases[] = {
        {"C:\\QX\\QUORLIX.COM", "C:\\QX\\QUORLIX.CTL"},
        {"C:\\A\\B\\X.EXE", "C:\\A\\B\\QUORLIX.CTL"},
        {"X.EXE", "QUORLIX.CTL"},
        {"C:X.EXE", "QUORLIX.CTL"},          // only the backslash separates
        {"C:/QX/X.EXE", "QUORLIX.CTL"},
        {"", "QUORLIX.CTL"},
    };
    for (const Case& c : cases) {
        fake::calls.clear();
        fake::Outcome out = fake::run(c.programPath, {"POLL", "c", "1:2/3"});
        ASSERT_FALSE(fake::calls.empty());
        EXPECT_EQ(fake::calls[0], "open " + c.configPath);
    }
}

TEST_F(Driver, ProgramDirectoryTooLongNeverFallsBack) {
    fake::addFile("QUORLIX.CTL", "fido C:\\OUT\r\n");
    for (int length : {242, 243, 253, 254, 400}) {
        SCOPED_TRACE(length);
        std::string dir = "C:\\" + std::string(length - 4, 'D') + "\\";
        ASSERT_EQ((int)dir.size(), length);
        fake::calls.clear();
        fake::Outcome out = fake::run(dir + "Q.COM", {"POLL", "c", "1:2/3"});
        if (length == 242) {   // 242 + "QUORLIX.CTL" is 253: it can still be named
            EXPECT_EQ(fake::calls.at(0), "open " + dir + "QUORLIX.CTL");
            continue;
        }
        EXPECT_EQ(out.exitCode, 1);
        EXPECT_EQ(out.console, banner + status("Crash (1:2/3.0@)") + configMissing);
        EXPECT_TRUE(fake::calls.empty());
    }
    // No program path at all: no directory, and never the current one.
    fake::calls.clear();
    fake::Outcome out = fake::run(nullptr, {"POLL", "c", "1:2/3"});
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_EQ(out.console, banner + status("Crash (1:2/3.0@)") + configMissing);
    EXPECT_TRUE(fake::calls.empty());
}

}  // namespace
