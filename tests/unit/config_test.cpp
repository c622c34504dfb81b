#include <gtest/gtest.h>

#include "core/types.h"
#include "tests/cases/tables.h"
#include "tests/unit/fake_system.h"
#include "tests/unit/test_support.h"

namespace {

const std::string program = native("C:\\QX\\QUORLIX.COM");
const std::string configPath = native("C:\\QX\\QUORLIX.CTL");

const std::string exampleFile = native(
    "; domain     outbound base\r\n"
    "alphanet     C:\\MAIL\\OUTBOUND\r\n"
    "% a comment line\r\n"
    "BETANET      C:\\MAIL\\BETA\\\r\n"
    ": another comment line\r\n"
    "gammanet     D:\\GAMMA\\OUT     text after the second field is ignored\r\n");

class Config : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        fake::addDirectory(native("C:\\QX"));
    }
    // Runs with the given file; the outbound directories are made to exist so
    // the run goes through.
    fake::Outcome runWith(const std::string& content, const std::string& address) {
        fake::addFile(configPath, content);
        return fake::run(program, {"POLL", "c", address});
    }
    std::vector<std::pair<std::string, std::string>> table() const {
        std::vector<std::pair<std::string, std::string>> rows;
        for (int i = 0; i < domainTable.entryCount; ++i)
            rows.push_back({domainTable.entries[i].domain, domainTable.entries[i].outbound});
        return rows;
    }
};

using Rows = std::vector<std::pair<std::string, std::string>>;

TEST_F(Config, ExampleFileAndSelection) {
    struct Case {
        std::string address;
        std::string base;       // empty: exit 97
        int primary;
    };
    const Case cases[] = {
        {"1:1/1@alphanet", "C:\\MAIL\\OUTBOUND", 1},
        {"21:1/1@betanet", "C:\\MAIL\\BETA\\", 0},
        {"21:1/1@bet", "C:\\MAIL\\BETA\\", 0},
        {"21:1/1", "C:\\MAIL\\OUTBOUND", 1},
        {"0:1/1@gammanet", "C:\\MAIL\\OUTBOUND", 1},
        {"1/1@deltanet", "C:\\MAIL\\OUTBOUND", 1},
        {"3:1/1@gamma", "D:\\GAMMA\\OUT", 0},
        {"5:1/1@deltanet", "", 0},
        {"21:1/1@betanetx", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        fake::Outcome out = runWith(exampleFile, c.address);
        EXPECT_EQ(table(), (Rows{{"ALPHANET", native("C:\\MAIL\\OUTBOUND")},
                                 {"BETANET", native("C:\\MAIL\\BETA\\")},
                                 {"GAMMANET", native("D:\\GAMMA\\OUT")}}));
        if (c.base.empty()) {
            EXPECT_EQ(out.exitCode, 97);
            EXPECT_EQ(out.console.substr(out.console.size() - domainMissing.size()), domainMissing);
            EXPECT_EQ(fake::calls, std::vector<std::string>{"open " + configPath});
        } else {
            EXPECT_EQ(pollRequest.outboundBase, native(c.base));
            EXPECT_EQ(pollRequest.primaryOutbound, c.primary);
        }
    }
}

TEST_F(Config, LineRules) {
    struct Case {
        const char* name;
        std::string content;
        Rows rows;
    };
    const Case cases[] = {
        {"ignored first characters",
         " a C:\\A\n%b C:\\B\n:c C:\\C\n;d C:\\D\n\n\r\n" + std::string("\0e C:\\E\n", 8) + "f C:\\F",
         {{"F", "C:\\F"}}},
        {"TAB-led entry", "\talphanet\tc:\\out\n", {{"ALPHANET", posix ? "c:\\out" : "C:\\OUT"}}},
        {"lone TAB and single field", "\t\nonly\n\x0b\x0c\n", {{"", ""}, {"ONLY", ""}, {"", ""}}},
        {"upper-casing only a to z", "\xe4x\xe9 c:\\m\xe4il\n",
         {{"\xe4X\xe9", posix ? "c:\\m\xe4il" : "C:\\M\xe4IL"}}},   // Unix: the base as written
        {"a long domain keeps its first 8", "abcdefghijk C:\\X\n", {{"ABCDEFGH", "C:\\X"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runWith(c.content, "0:1/1");
        EXPECT_EQ(table(), c.rows);
    }
}

// The rows of tests/cases/text_reader.txt read as a configuration: the
// table the reader builds from their bytes.
TEST_F(Config, RowsOfTheTextReaderTable) {
    for (const cases::TextReaderCase& c : cases::textReaderCases()) {
        if (!c.asConfiguration) continue;
        SCOPED_TRACE(c.name);
        fake::reset();
        fake::addDirectory("C:\\QX");
        fake::addFile(configPath, c.bytes);
        fake::files[configPath].failReadAt = c.failReadAt;
        fake::run(program, {"POLL", "c", "0:1/1"});
        Rows rows;
        for (const cases::TableEntry& entry : c.entries) rows.push_back({entry.domain, entry.base});
        EXPECT_EQ(table(), rows);
    }
}

TEST_F(Config, AtMost25Entries) {
    std::string content;
    for (int i = 0; i < 30; ++i) content += "; comment\nd" + std::to_string(i) + " C:\\O" + std::to_string(i) + "\n";
    fake::Outcome out = runWith(content, "1:1/1@d25");
    EXPECT_EQ(domainTable.entryCount, 25);
    EXPECT_STREQ(domainTable.entries[24].domain, "D24");
    EXPECT_EQ(out.exitCode, 97);
}

TEST_F(Config, EmptyTable) {
    fake::Outcome out = runWith("; nothing\n", "1:1/1");
    EXPECT_EQ(out.exitCode, 97);
    fake::reset();
    fake::addDirectory(native("C:\\QX"));
    runWith("", "0:1/1");
    EXPECT_STREQ(pollRequest.outboundBase, "");
    EXPECT_EQ(pollRequest.primaryOutbound, 1);
}

TEST_F(Config, DuplicateAndEqualBases) {
    runWith("a C:\\X\nb C:\\X\nb C:\\Y\n", "2:1/1@b");
    EXPECT_STREQ(pollRequest.outboundBase, "C:\\X");
    EXPECT_EQ(pollRequest.primaryOutbound, 0);
}

TEST_F(Config, MissingFile) {
    fake::addFile("QUORLIX.CTL", "a C:\\A\n");   // in the current directory only
    fake::Outcome out = fake::run(program, {"POLL", "c", "0:1/1"});
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_EQ(out.console, banner + status("Crash (0:1/1.0@)") + configMissing);
}

// Unix names are case-sensitive: quorlix.ctl is read where QUORLIX.CTL is
// not there (or cannot be opened); DOS and OS/2 ignore case and read one name.
TEST_F(Config, LowerCaseNameWhereTheUpperCaseOneIsMissing) {
    if (!posix) GTEST_SKIP() << "one name where names ignore case";
    const std::string lower = "/qx/quorlix.ctl", upper = "/qx/QUORLIX.CTL";
    struct Case {
        const char* name;
        bool upperFile, upperDirectory, lowerFile;
        std::vector<std::string> opened;
        std::string base;   // empty: exit 1
    };
    const Case cases[] = {
        {"lower case only", false, false, true, {upper, lower}, "/lower"},
        {"both: the upper-case one", true, false, true, {upper}, "/upper"},
        {"upper-case name a directory", false, true, true, {upper, lower}, "/lower"},
        {"neither", false, false, false, {upper, lower}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake::reset();
        fake::addDirectory("/qx");
        if (c.upperFile) fake::addFile(upper, "a /upper\n");
        if (c.upperDirectory) fake::addDirectory(upper);
        if (c.lowerFile) fake::addFile(lower, "a /lower\n");
        fake::Outcome out = fake::run("/qx/quorlix", {"POLL", "c", "0:1/1"});
        std::vector<std::string> opened;
        for (const std::string& call : fake::calls)
            if (call.rfind("open ", 0) == 0) opened.push_back(call.substr(5));
        EXPECT_EQ(opened, c.opened);
        if (c.base.empty()) {
            EXPECT_EQ(out.exitCode, 1);
            EXPECT_EQ(out.console, banner + status("Crash (0:1/1.0@)") + configMissing);
        } else {
            EXPECT_EQ(pollRequest.outboundBase, c.base);
        }
    }
}

}  // namespace
