#include <gtest/gtest.h>

#include <cstring>

#include "core/address.h"
#include "core/config.h"
#include "core/text.h"
#include "core/types.h"
#include "tests/cases/tables.h"
#include "tests/unit/fake_system.h"
#include "tests/unit/test_support.h"

namespace {

const std::string program = native("C:\\QX\\QUORLIX.COM");
const std::string programDir = native("C:\\QX\\");
const std::string configPath = native("C:\\QX\\QUORLIX.CTL");

using Rows = std::vector<std::pair<std::string, std::string>>;

// The address as the command line hands it over: parsed, domain upper-cased.
NodeAddress addressOf(const std::string& text) {
    NodeAddress address = {};
    // A mistyped address in a test row shows up as a failure of its own instead of a puzzling
    // selection.
    if (!parseNodeAddress(text.c_str(), &address)) ADD_FAILURE() << "illegal address " << text;
    // The table holds its domains in upper case, so a lower-case one would find no entry.
    upperCase(address.domain);
    return address;
}

// What selectOutbound picks, as text and flag; an exit leaves base empty
// and sets exitCode.
struct Selection {
    std::string base;
    bool inBase = false;   // the zone's directory is the base itself
    fake::Outcome outcome;
};

Selection select(const DomainTable& table, const std::string& address) {
    Selection s;
    NodeAddress parsed = addressOf(address);
    // The step catches an exit inside selectOutbound and returns it as the outcome. The two
    // assignments are then not reached, which is why base stays empty.
    s.outcome = fake::step([&] {
        SelectedOutbound chosen = selectOutbound(table, parsed);
        s.base = chosen.outboundBase;
        s.inBase = chosen.zoneInBase;
    });
    return s;
}

// Holds each kind of comment line, a base with and one without a trailing backslash, and a third
// field that is not a zone.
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
    // Reads the given file beside the program into table, which starts as
    // stale as a second run in one process may find it.
    fake::Outcome readWith(const std::string& content) {
        // The table is not reset here: a reader that relied on zeroed memory would fail the
        // comparison.
        fake::addFile(configPath, content);
        return fake::step([&] { readConfiguration(programDir.c_str(), &domainTable); });
    }
    Rows table() const {
        Rows rows;
        // Walks entryCount, which holds filler until the reader has set it, so call this only
        // after a read.
        for (int i = 0; i < domainTable.entryCount; ++i)
            rows.push_back({domainTable.entries[i].domain, domainTable.entries[i].outbound});
        return rows;
    }
    DomainTable domainTable = staleTable();

    // Fills every byte, the entry count included, with a nonzero value. Only the last byte of each
    // string is cleared, so that reading a stale entry stops inside its field.
    static DomainTable staleTable() {
        DomainTable stale;
        std::memset(&stale, 'x', sizeof stale);
        for (DomainEntry& entry : stale.entries) {
            entry.domain[domainSize - 1] = '\0';
            entry.outbound[pathSize - 1] = '\0';
        }
        return stale;
    }
};

TEST_F(Config, ExampleFileAndSelection) {
    struct Case {
        std::string address;
        std::string base;       // empty: exit 97
        bool inBase;
    };
    const Case cases[] = {
        {"1:1/1@alphanet", "C:\\MAIL\\OUTBOUND", true},
        {"21:1/1@betanet", "C:\\MAIL\\BETA\\", false},
        {"21:1/1@bet", "C:\\MAIL\\BETA\\", false},
        {"21:1/1", "C:\\MAIL\\OUTBOUND", true},
        // A domain without a zone: that entry's base, as its own zone; an
        // unknown one is no domain of the table, whatever the zone.
        {"0:1/1@gammanet", "D:\\GAMMA\\OUT", true},
        {"1/1@bet", "C:\\MAIL\\BETA\\", true},
        {"1/1@deltanet", "", false},
        {"3:1/1@gamma", "D:\\GAMMA\\OUT", false},
        {"5:1/1@deltanet", "", false},
        {"21:1/1@betanetx", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        readWith(exampleFile);
        EXPECT_EQ(table(), (Rows{{"ALPHANET", native("C:\\MAIL\\OUTBOUND")},
                                 {"BETANET", native("C:\\MAIL\\BETA\\")},
                                 {"GAMMANET", native("D:\\GAMMA\\OUT")}}));
        Selection chosen = select(domainTable, c.address);
        if (c.base.empty()) {
            EXPECT_EQ(chosen.outcome.exitCode, 97);
            EXPECT_EQ(chosen.outcome.console, domainMissing);
            EXPECT_TRUE(fake::calls.empty());
        } else {
            EXPECT_EQ(chosen.base, native(c.base));
            EXPECT_EQ(chosen.inBase, c.inBase);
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
        {"TAB-led entry", "\talphanet\tc:\\out\n", {{"ALPHANET", asWritten ? "c:\\out" : "C:\\OUT"}}},
        {"lone TAB and single field", "\t\nonly\n\x0b\x0c\n", {{"", ""}, {"ONLY", ""}, {"", ""}}},
        {"upper-casing only a to z", "\xe4x\xe9 c:\\m\xe4il\n",
         {{"\xe4X\xe9", asWritten ? "c:\\m\xe4il" : "C:\\M\xe4IL"}}},   // Unix: the base as written
        {"a long domain keeps its first 8", "abcdefghijk C:\\X\n", {{"ABCDEFGH", "C:\\X"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readWith(c.content);
        EXPECT_EQ(table(), c.rows);
    }
}

// The rows of tests/cases/text_reader.txt read as a configuration: the
// table the reader builds from their bytes.
TEST_F(Config, RowsOfTheTextReaderTable) {
    for (const cases::TextReaderCase& c : cases::textReaderCases()) {
        // The table serves other tests too; only rows marked for configuration use have expected
        // entries.
        if (!c.asConfiguration) continue;
        SCOPED_TRACE(c.name);
        // SetUp runs once per test and not per row, so the loop clears the previous row's files
        // itself.
        fake::reset();
        fake::addDirectory("C:\\QX");
        fake::addFile(configPath, c.bytes);
        // Set after addFile, so that it applies to the file just put in place.
        fake::files[configPath].failReadAt = c.failReadAt;
        fake::step([&] { readConfiguration(programDir.c_str(), &domainTable); });
        // Brought into the same shape as table(), so that order and number of entries are compared
        // as well.
        Rows rows;
        for (const cases::TableEntry& entry : c.entries) rows.push_back({entry.domain, entry.base});
        EXPECT_EQ(table(), rows);
    }
}

TEST_F(Config, AtMost25Entries) {
    std::string content;
    // A comment line goes before every entry, so a reader that counted lines instead of entries
    // would stop too early.
    for (int i = 0; i < 30; ++i) content += "; comment\nd" + std::to_string(i) + " C:\\O" + std::to_string(i) + "\n";
    readWith(content);
    EXPECT_EQ(domainTable.entryCount, 25);
    // Index 24 is the 25th and last entry, D24; the five after it are dropped.
    EXPECT_STREQ(domainTable.entries[24].domain, "D24");
    // D25 was the 26th entry. No stored name begins with it, so the address finds nothing.
    EXPECT_EQ(select(domainTable, "1:1/1@d25").outcome.exitCode, 97);
}

// Comment and blank lines of every kind and length the reader takes
// whole, over several of its blocks, some lines across a block's end, with
// entries between them; each read hands back what it is asked for, or a
// few bytes less, so that the blocks end at other places.
TEST_F(Config, CommentLinesOverManyBlocks) {
    const char firsts[] = {';', '%', ':', ' ', '\n', '\0'};
    for (long readLimit : {0L, (long)port::readBlockSize - 7}) {
        SCOPED_TRACE(readLimit);
        std::string content;
        Rows rows;
        for (int line = 0; content.size() < 3 * (size_t)port::readBlockSize + 500; ++line) {
            char first = firsts[line % sizeof firsts];
            content += first;
            if (first != '\n') content += std::string(line * 7 % 250, 'c') + (line % 3 ? "\r\n" : "\n");
            if (line % 97 == 0 && rows.size() < maxDomainEntries) {
                std::string domain = "D" + std::to_string(rows.size());
                content += domain + " C:\\O\r\n";
                rows.push_back({domain, "C:\\O"});
            }
        }
        fake::addFile(configPath, content);
        fake::files[configPath].readLimit = readLimit;
        fake::step([&] { readConfiguration(programDir.c_str(), &domainTable); });
        EXPECT_EQ(table(), rows);
    }
}

TEST_F(Config, EmptyTable) {
    readWith("; nothing\n");
    // A nonzero zone needs an entry, and there is none.
    EXPECT_EQ(select(domainTable, "1:1/1").outcome.exitCode, 97);
    fake::reset();
    fake::addDirectory(native("C:\\QX"));
    readWith("");
    // Zone 0 works even without entries: the base is then the empty string and counts as the
    // zone's own directory.
    Selection chosen = select(domainTable, "0:1/1");
    EXPECT_EQ(chosen.base, "");
    EXPECT_TRUE(chosen.inBase);
}

TEST_F(Config, DuplicateAndEqualBases) {
    readWith("a C:\\X\nb C:\\X\nb C:\\Y\n");
    // The first b entry wins, giving C:\X and not C:\Y. Its base equals that of the first entry,
    // yet inBase is false: the position in the table decides, not the path.
    Selection chosen = select(domainTable, "2:1/1@b");
    EXPECT_EQ(chosen.base, "C:\\X");
    EXPECT_FALSE(chosen.inBase);
}

TEST_F(Config, MissingFile) {
    // The file is looked for beside the program, so this one must not be picked up.
    fake::addFile("QUORLIX.CTL", "a C:\\A\n");   // in the current directory only
    fake::Outcome out = fake::run(program, {"POLL", "c", "0:1/1"});
    EXPECT_EQ(out.exitCode, 1);
    // The status line comes first, which shows that the address is parsed and announced before the
    // configuration is opened.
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
    // The opened lists fix the order: the upper-case name is tried first, and the lower-case one
    // only when that attempt gives no readable file. A directory of that name counts as such a
    // failure.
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
        // Keeps the calls that begin with "open " and cuts off those five characters, leaving the
        // paths in the order they were tried.
        for (const std::string& call : fake::calls)
            if (call.rfind("open ", 0) == 0) opened.push_back(call.substr(5));
        EXPECT_EQ(opened, c.opened);
        if (c.base.empty()) {
            EXPECT_EQ(out.exitCode, 1);
            EXPECT_EQ(out.console, banner + status("Crash (0:1/1.0@)") + configMissing);
        } else {
            // The program run does not hand out its table, so the file is read once more to see
            // which of the two supplied the base.
            DomainTable read = {};
            fake::step([&] { readConfiguration("/qx/", &read); });
            EXPECT_EQ(select(read, "0:1/1").base, c.base);
        }
    }
}

}  // namespace
