#include <gtest/gtest.h>

#include "platform/target.h"
#include "tests/cases/tables.h"
#include "tests/unit/fake_system.h"
#include "tests/unit/test_support.h"

namespace {

const std::string program = native("C:\\QX\\QUORLIX.COM");

class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        fake::addDirectory(native("C:\\QX"));
        fake::addFile(native("C:\\QX\\QUORLIX.CTL"), native("fido C:\\OUT\r\n"));
        fake::addDirectory(native("C:\\OUT"));
    }
};

// Every run starts with the banner: its version, one credit line and the
// tagline, before anything else is written; a run that goes through and one
// refused at once show the same one.
TEST_F(Driver, BannerStartsEveryRun) {
    const std::string start = shown("\r\n\r\nQuorlix v" + cases::message("version") + " ");
    const std::string tagline = shown(cases::messagePieces("banner").back());
    const std::string lineEnd = shown("\r\n");
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{}, std::vector<std::string>{"POLL", "c", "1:2/3"}}) {
        const std::string shownBanner = fake::run(program, words).console.substr(0, banner.size());
        EXPECT_EQ(shownBanner, banner);
        EXPECT_EQ(shownBanner.substr(0, start.size()), start);
        EXPECT_EQ(shownBanner.substr(shownBanner.size() - tagline.size()), tagline);
        // one credit line
        EXPECT_EQ(shownBanner.find(lineEnd, start.size()),
                  shownBanner.size() - tagline.size() - lineEnd.size());
    }
}

// The rows of tests/cases/command_line.txt, with no QUORLIX.CTL beside the
// program: a refused command line looks at no file, an accepted one at the
// configuration file only.
TEST(CommandLine, EveryRowOfTheTable) {
    std::vector<std::string> openedConfig{"open " + native("C:\\QX\\QUORLIX.CTL")};
    if (posix) openedConfig.push_back("open " + native("C:\\QX\\quorlix.ctl"));
    for (const cases::CommandLineCase& c : cases::commandLineCases()) {
        SCOPED_TRACE(c.name);
        fake::reset();
        fake::Outcome out = fake::run(program, c.words);
        switch (c.outcome) {
            case cases::CommandLineCase::usage:
                EXPECT_EQ(out.exitCode, 99);
                EXPECT_EQ(out.console, banner + usage);
                EXPECT_TRUE(fake::calls.empty());
                break;
            case cases::CommandLineCase::illegal:
                EXPECT_EQ(out.exitCode, 98);
                EXPECT_EQ(out.console, banner + illegalAddress);
                EXPECT_TRUE(fake::calls.empty());
                break;
            case cases::CommandLineCase::status:
                EXPECT_EQ(out.exitCode, 1);
                EXPECT_EQ(out.console, banner + status(c.statusText(QUORLIX_INT_BITS)) + configMissing);
                EXPECT_EQ(fake::calls, openedConfig);
                break;
        }
    }
}

TEST_F(Driver, ConfigurationIsTakenFromTheProgramDirectory) {
    struct Case {
        std::string programPath;
        std::string configPath;   // where the run looks
    };
    const std::vector<Case> cases = posix ? std::vector<Case>{
        {"/qx/quorlix", "/qx/QUORLIX.CTL"},
        {"/a/b/x", "/a/b/QUORLIX.CTL"},
        {"bin/quorlix", "bin/QUORLIX.CTL"},
        {"x", "QUORLIX.CTL"},
        {"C:\\QX\\X.EXE", "QUORLIX.CTL"},   // only the slash separates
        {"", "QUORLIX.CTL"},
    } : std::vector<Case>{
        {"C:\\QX\\QUORLIX.COM", "C:\\QX\\QUORLIX.CTL"},
        {"C:\\A\\B\\X.EXE", "C:\\A\\B\\QUORLIX.CTL"},
        {"X.EXE", "QUORLIX.CTL"},
        {"C:X.EXE", "QUORLIX.CTL"},          // only the backslash separates
        {"C:/QX/X.EXE", win32 ? "C:/QX/QUORLIX.CTL" : "QUORLIX.CTL"},
        {"", "QUORLIX.CTL"},
    };
    for (const Case& c : cases) {
        fake::calls.clear();
        fake::Outcome out = fake::run(c.programPath, {"POLL", "c", "1:2/3"});
        ASSERT_FALSE(fake::calls.empty());
        EXPECT_EQ(fake::calls[0], "open " + c.configPath);
    }
}

// The texts of a failure are marked as such, and where the port keeps
// failures apart (Unix: standard error) they go there; the banner, the
// status line and the result of a poll that is there never do. A port with
// one console shows them with the rest. Every row ends with the failure's
// whole text.
TEST_F(Driver, FailuresAreMarkedAsFailures) {
    fake::addFile(native("C:\\QX\\QUORLIX.CTL"),
                  native("fido C:\\OUT\r\nother C:\\NOSUCH\\OTHER\r\n"));
    fake::addDirectory(native("C:\\OUT\\00010002.CLO"));
    fake::addFile(native("C:\\OUT\\00010003.CLO"));
    struct Case {
        std::vector<std::string> words;
        int exitCode;
        std::string failures;
    };
    const Case cases[] = {
        {{}, 99, usage},
        {{"SEND", "c", "1:2/3"}, 99, usage},
        {{"POLL", "c", "x"}, 98, illegalAddress},
        {{"POLL", "c", "5:1/1@nonet"}, 97, domainMissing},
        {{"POLL", "c", "5:1/1@other"}, 2, noDirectory("C:\\NOSUCH\\OTHER.005")},
        {{"POLL", "c", "1:1/2"}, 3, notCreated("C:\\OUT\\00010002.CLO")},
        {{"POLL", "c", "1:1/3"}, 0, ""},
        {{"POLL", "c", "1:1/4"}, 0, ""},
    };
    for (const Case& c : cases) {
        fake::Outcome out = fake::run(program, c.words);
        SCOPED_TRACE(out.console);
        EXPECT_EQ(out.exitCode, c.exitCode);
        EXPECT_EQ(out.failures, port::separateFailures ? c.failures : "");
        if (!c.failures.empty()) {
            EXPECT_EQ(out.console.substr(out.console.size() - c.failures.size()), c.failures);
        }
    }
    fake::reset();
    fake::Outcome out = fake::run(program, {"POLL", "c", "1:2/3"});
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_EQ(out.failures, port::separateFailures ? configMissing : "");
}

// A startup that cannot name the program's file hands over no name: no
// configuration is read, not even one in the current directory.
TEST_F(Driver, UnnamedProgramReadsNoConfiguration) {
    fake::addFile("QUORLIX.CTL", native("fido C:\\OUT\r\n"));
    fake::Outcome out = fake::run(nullptr, {"POLL", "c", "1:2/3"});
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_EQ(out.console, banner + status("Crash (1:2/3.0@)") + configMissing);
    EXPECT_TRUE(fake::calls.empty());
}

TEST_F(Driver, ProgramDirectoryTooLongNeverFallsBack) {
    fake::addFile("QUORLIX.CTL", native("fido C:\\OUT\r\n"));
    for (int length : {242, 243, 253, 254, 400}) {
        SCOPED_TRACE(length);
        std::string dir = native("C:\\" + std::string(length - 4, 'D') + "\\");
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
}

}  // namespace
