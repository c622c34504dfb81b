#include <gtest/gtest.h>

#include "platform/target.h"
#include "tests/unit/fake_system.h"
#include "tests/unit/test_support.h"

namespace {

using namespace std::string_literals;

const bool dos = QUORLIX_INT_BITS == 16;
const std::string program = native("C:\\QX\\QUORLIX.COM");

// The first entry is the primary domain (no zone extension); OTHER is not.
// Paths are written in DOS form; native() gives this port's.
class Outbound : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        addDirectory("C:\\QX");
        addDirectory("C:\\MAIL");
        addDirectory("D:\\MAIL");
        useConfig("prime C:\\MAIL\\OUT\nother D:\\MAIL\\OTHER\n");
    }
    static void useConfig(const std::string& content) {
        fake::addFile(native("C:\\QX\\QUORLIX.CTL"), native(content));
    }
    static void addDirectory(const std::string& path) { fake::addDirectory(native(path)); }
    static void addFile(const std::string& path) { fake::addFile(native(path)); }
    static fake::Entry& entry(const std::string& path) { return fake::files[native(path)]; }
    fake::Outcome poll(const std::string& flavour, const std::string& address) {
        fake::calls.clear();
        return fake::run(program, {"POLL", flavour, address});
    }
    // The console after the banner and status line.
    static std::string tail(const fake::Outcome& out) { return afterStatus(out.console); }
    static std::vector<std::string> nativeAll(const std::vector<std::string>& paths) {
        std::vector<std::string> result;
        for (const std::string& path : paths) result.push_back(native(path));
        return result;
    }
    static std::vector<std::string> mkdirs() {
        std::vector<std::string> made;
        for (const std::string& call : fake::calls)
            if (call.rfind("mkdir ", 0) == 0) made.push_back(call.substr(6));
        return made;
    }
};

// Every poll of tests/cases/configuration.txt, each in a run of its own
// where C:\MAIL is there and empty: the directories it makes (the zone's
// outbound, then the point's) and the flow file, empty. A second run finds
// it and leaves it alone: each make and the create fail, and only then a
// test finds what is there. A directory that cannot be named is refused
// before any call.
TEST_F(Outbound, RowsOfTheConfigurationTable) {
    for (const cases::ConfigurationCase& c : cases::configurationCases()) {
        for (const cases::ConfigurationPoll& row : c.polls) {
            if (row.bits != 0 && row.bits != QUORLIX_INT_BITS) continue;
            SCOPED_TRACE(c.name + ": " + row.address);
            fake::reset();
            addDirectory("C:\\QX");
            addDirectory("C:\\MAIL");
            useConfig(c.config);
            fake::Outcome out = poll(c.flavour, row.address);
            if (row.outcome == cases::ConfigurationPoll::unknown) {
                EXPECT_EQ(out.exitCode, 97);
                EXPECT_EQ(tail(out), domainMissing);
                continue;
            }
            if (row.outcome == cases::ConfigurationPoll::refused) {
                EXPECT_EQ(out.exitCode, 2);
                EXPECT_EQ(tail(out), noDirectory(row.path));
                EXPECT_TRUE(mkdirs().empty());
                continue;
            }
            std::vector<std::string> directories{row.path.substr(0, row.path.rfind('\\'))};
            if (directories[0].size() > 4 && directories[0].substr(directories[0].size() - 4) == ".PNT")
                directories.insert(directories.begin(), directories[0].substr(0, directories[0].rfind('\\')));
            EXPECT_EQ(out.exitCode, 0);
            EXPECT_EQ(mkdirs(), nativeAll(directories));
            EXPECT_EQ(tail(out), created(row.path));
            ASSERT_TRUE(fake::files.count(native(row.path)));
            EXPECT_EQ(entry(row.path).content, "");

            entry(row.path).content = "mail to send";
            out = poll(c.flavour, row.address);
            EXPECT_EQ(out.exitCode, 0);
            EXPECT_EQ(tail(out), alreadyThere(row.path));
            EXPECT_EQ(entry(row.path).content, "mail to send");
            // A second run finds the outermost directory at once; the point
            // directory it tries to make first, then finds.
            std::vector<std::string> tries{"find " + native(directories[0])};
            if (directories.size() > 1) {
                tries.push_back("mkdir " + native(directories[1]));
                tries.push_back("find " + native(directories[1]));
            }
            tries.push_back("create " + native(row.path));
            tries.push_back("find " + native(row.path));
            EXPECT_EQ(std::vector<std::string>(fake::calls.end() - tries.size(), fake::calls.end()), tries);
        }
    }
}

TEST_F(Outbound, FlavourLetters) {
    addDirectory("C:\\MAIL\\OUT");
    const std::pair<const char*, const char*> cases[] = {
        {"hold", "HLO"}, {"normal", "FLO"}, {"direct", "DLO"}, {"crash", "CLO"}, {"1:1/2", "FLO"}};
    for (const auto& c : cases) {
        poll(c.first, "1:1/2");
        std::string flow = native(std::string("C:\\MAIL\\OUT\\00010002.") + c.second);
        EXPECT_TRUE(fake::files.count(flow)) << flow;
    }
    if (posix) {
        EXPECT_TRUE(fake::files.count("C:/MAIL/OUT/00010002.hlo"));
    }
}

// A base that leaves nothing but a drive, or nothing, before the zone's
// extension names the directory the run started in: refused before
// anything is made. A root keeps its own zone in the root.
TEST_F(Outbound, BaseForms) {
    struct Case {
        std::string config, address, flowFile;   // flowFile "refused X": exit 2 for X
    };
    const Case cases[] = {
        {"p C:\\\n", "1:1/2", "C:\\00010002.CLO"},                       // drive root loses its backslash
        {"p C:\\X\nq C:\\ 3\n", "3:1/2@q", "C:\\00010002.CLO"},           // a root's own zone
        {"p \\\n", "1:1/2", "\\00010002.CLO"},
        {"p C:\\X\nq C:\\\n", "3:1/2@q", posix ? "C:.003\\00010002.CLO" : "refused C:.003"},
        {"p C:\\X\nq \\\n", "3:1/2@q", "refused .003"},
        {"p C:\n", "1:1/2", posix ? "C:\\00010002.CLO" : "refused C:"},   // a drive alone
        {"p C:\\X\nq C:\n", "3:1/2@q", posix ? "C:.003\\00010002.CLO" : "refused C:.003"},
        {"\t\n", "1:1/2", "refused "},                                     // empty base, first domain
        {"p C:\\X\nq\n", "21:1/2@q", "refused .015"},                      // empty base, other domain
        {"p C:\\X\nq\n", "1/2@q", "refused "},                             // its own zone
        {"p C:\\X\nq\0C:\\MAIL\n"s, "21:1/2@q", "refused .015"},           // a base cut off by a NUL
        // Windows takes off every separator at its end, the others one.
        {"p C:\\MAIL\\\\\n", "1:1/2", win32 ? "C:\\MAIL\\00010002.CLO" : "C:\\MAIL\\\\00010002.CLO"},
        // Unix and Windows: the base as written; elsewhere upper-cased.
        {"p C:\\MAIL\\Out\n", "1:1/2", asWritten ? "C:\\MAIL\\Out\\00010002.CLO" : "C:\\MAIL\\OUT\\00010002.CLO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        SetUp();
        addDirectory("C:.003");
        useConfig(c.config);
        fake::Outcome out = poll("c", c.address);
        if (c.flowFile.rfind("refused ", 0) == 0) {
            EXPECT_EQ(out.exitCode, 2);
            EXPECT_EQ(tail(out), noDirectory(c.flowFile.substr(8)));
            EXPECT_TRUE(mkdirs().empty());
            continue;
        }
        EXPECT_EQ(tail(out), created(c.flowFile));
    }
}

TEST_F(Outbound, Failures) {
    struct Case {
        const char* name;
        void (*prepare)();
        std::string address;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {"missing parent", [] { fake::files.erase(native("C:\\MAIL")); }, "1:1/2", 2,
         noDirectory("C:\\MAIL\\OUT")},
        {"hidden outbound directory", [] { addDirectory("C:\\MAIL\\OUT"); entry("C:\\MAIL\\OUT").hidden = true; },
         "1:1/2", 2, noDirectory("C:\\MAIL\\OUT")},
        {"file as outbound directory, point", [] { addFile("C:\\MAIL\\OUT"); }, "1:1/2.3", 2,
         noDirectory("C:\\MAIL\\OUT\\00010002.PNT")},
        {"file as outbound directory, node", [] { addFile("C:\\MAIL\\OUT"); }, "1:1/2", 3,
         notCreated("C:\\MAIL\\OUT\\00010002.CLO")},
        {"file as point directory", [] { addDirectory("C:\\MAIL\\OUT"); addFile("C:\\MAIL\\OUT\\00010002.PNT"); },
         "1:1/2.3", 3, notCreated("C:\\MAIL\\OUT\\00010002.PNT\\00000003.CLO")},
        {"directory as flow file", [] { addDirectory("C:\\MAIL\\OUT"); addDirectory("C:\\MAIL\\OUT\\00010002.CLO"); },
         "1:1/2", 3, notCreated("C:\\MAIL\\OUT\\00010002.CLO")},
        {"hidden flow file", [] {
             addDirectory("C:\\MAIL\\OUT");
             addFile("C:\\MAIL\\OUT\\00010002.CLO");
             entry("C:\\MAIL\\OUT\\00010002.CLO").content = "mail";
             entry("C:\\MAIL\\OUT\\00010002.CLO").hidden = true; },
         "1:1/2", 3, notCreated("C:\\MAIL\\OUT\\00010002.CLO")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.prepare();
        fake::Outcome out = poll("c", c.address);
        EXPECT_EQ(out.exitCode, c.exitCode);
        EXPECT_EQ(tail(out), c.message);
    }
    EXPECT_EQ(entry("C:\\MAIL\\OUT\\00010002.CLO").content, "mail");
}

TEST_F(Outbound, DirectoryMadeMeanwhileByAnotherRun) {
    fake::madeMeanwhile = nativeAll({"C:\\MAIL\\OUT", "C:\\MAIL\\OUT\\00010002.PNT"});
    fake::Outcome out = poll("c", "1:1/2.3");
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(tail(out), created("C:\\MAIL\\OUT\\00010002.PNT\\00000003.CLO"));
}

// Another run creates the flow file just before our create: the poll is
// there, so the run ends as for an existing file. What the other side made
// is never touched; a hidden one, or a directory, is never seen, and every
// one of its creates fails.
TEST_F(Outbound, FlowFileMadeMeanwhileByAnotherRun) {
    struct Case {
        const char* name;
        bool directory, hidden;
        std::string content;
        int exitCode;
        std::string message;
        int creates;
    };
    const std::string dosFlow = "C:\\MAIL\\OUT\\00010002.PNT\\00000003.CLO";
    const Case cases[] = {
        {"empty poll", false, false, "", 0, alreadyThere(dosFlow), 1},
        {"with data", false, false, "mail", 0, alreadyThere(dosFlow), 1},
        {"hidden", false, true, "mail", 3, notCreated(dosFlow), 64},
        {"a directory", true, false, "", 3, notCreated(dosFlow), 64},
    };
    const std::string flow = native(dosFlow);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fake::madeMeanwhile = {flow};
        fake::madeMeanwhileAs.directory = c.directory;
        fake::madeMeanwhileAs.hidden = c.hidden;
        fake::madeMeanwhileAs.content = c.content;
        fake::Outcome out = poll("c", "1:1/2.3");
        EXPECT_EQ(out.exitCode, c.exitCode);
        EXPECT_EQ(tail(out), c.message);
        EXPECT_EQ(fake::files.at(flow).content, c.content);
        EXPECT_EQ(std::count(fake::calls.begin(), fake::calls.end(), "create " + flow), c.creates);
    }
}

// A flow file that another run made just before our create may be taken
// by the mailer before our test: the run creates it again, 64 creates in
// all, and never ends 3 for a poll it could still make. A directory taken
// with it is made again.
TEST_F(Outbound, FlowFileTakenByTheMailerMeanwhile) {
    struct Case {
        const char* name;
        int taken;                 // creates that find it made and then taken
        bool withDirectory;        // the mailer removes the point directory too
        int exitCode;
        std::string message;
        int creates;
    };
    const std::string dosFlow = "C:\\MAIL\\OUT\\00010002.PNT\\00000003.CLO";
    const Case cases[] = {
        {"taken once", 1, false, 0, created(dosFlow), 2},
        {"taken twice", 2, false, 0, created(dosFlow), 3},
        {"taken at every create", 64, false, 3, notCreated(dosFlow), 64},
        {"taken with its directory", 1, true, 0, created(dosFlow), 2},
    };
    const std::string flow = native(dosFlow);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fake::takenMeanwhile[flow] = c.taken;
        fake::takenWithDirectory = c.withDirectory;
        fake::Outcome out = poll("c", "1:1/2.3");
        EXPECT_EQ(out.exitCode, c.exitCode);
        EXPECT_EQ(tail(out), c.message);
        EXPECT_EQ(std::count(fake::calls.begin(), fake::calls.end(), "create " + flow), c.creates);
        EXPECT_EQ(fake::files.count(flow), c.exitCode == 0 ? 1u : 0u);
    }
}

// Where files have owners (Unix) the outbound is entered once, with the
// base as configured, before anything in or beside it is looked at; the
// other ports have no such step.
TEST_F(Outbound, EnteredBeforeItIsLookedAt) {
    poll("c", "21:1/100.3@other");
    std::vector<std::string> firstTwo(fake::calls.begin() + 1, fake::calls.begin() + 3);
    if (port::filesHaveOwners) {
        EXPECT_EQ(firstTwo, nativeAll({"enter D:\\MAIL\\OTHER", "find D:\\MAIL\\OTHER.015"}));
    }
    EXPECT_EQ(std::count(fake::calls.begin(), fake::calls.end(), native("enter D:\\MAIL\\OTHER")),
              port::filesHaveOwners ? 1 : 0);
}

// A cleaner removes an empty directory between our making it and our
// making something in it: it is made again, from the outermost, and the
// poll is made. One that is taken away every time ends the run after a
// bounded number of tries.
TEST_F(Outbound, DirectoryTakenAwayIsMadeAgain) {
    struct Case {
        const char* name;
        std::string directory;   // taken away
        int times;
        int exitCode;
        std::string message;
        std::vector<std::string> made;
    };
    const std::string out = "C:\\MAIL\\OUT", pnt = out + "\\00010002.PNT", flow = pnt + "\\00000003.CLO";
    const Case cases[] = {
        // The outbound is still there: it is found, the point directory made again.
        {"the point directory, before the flow file", pnt, 1, 0, created(flow), {out, pnt, pnt}},
        {"the outbound, before the point directory", out, 1, 0, created(flow), {out, pnt, out, pnt}},
        {"the point directory, every time", pnt, 1000, 3, notCreated(flow),
         [&] {
             std::vector<std::string> made{out};
             for (int i = 0; i < 64; ++i) made.push_back(pnt);
             return made;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fake::removedMeanwhile[native(c.directory)] = c.times;
        fake::Outcome result = poll("c", "1:1/2.3");
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(tail(result), c.message);
        EXPECT_EQ(mkdirs(), nativeAll(c.made));
        EXPECT_EQ(fake::files.count(native(flow)), c.exitCode == 0 ? 1u : 0u);
    }
}

TEST_F(Outbound, DirectoriesStayAfterLaterFailure) {
    addFile("C:\\MAIL\\OUT\\00010002.PNT");   // hidden: not reported, and not creatable
    entry("C:\\MAIL\\OUT\\00010002.PNT").hidden = true;
    fake::Outcome out = poll("c", "1:1/2.3");
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_EQ(tail(out), noDirectory("C:\\MAIL\\OUT\\00010002.PNT"));
    std::vector<std::string> made = mkdirs();
    EXPECT_EQ(std::vector<std::string>(made.begin(), made.begin() + 2),
              nativeAll({"C:\\MAIL\\OUT", "C:\\MAIL\\OUT\\00010002.PNT"}));
    EXPECT_TRUE(fake::files.at(native("C:\\MAIL\\OUT")).directory);
}

TEST_F(Outbound, DosRefusesNamesThatAreNot83) {
    struct Case {
        std::string base, address;
        bool refusedOnDos;
    };
    const Case cases[] = {
        {"D:\\MAIL\\OUTBOUND2", "15:1/2@other", true},   // would become OUTBOUND.015
        {"D:\\MAIL\\OUT.BOX", "15:1/2@other", true},
        {"D:\\MAIL\\BETA", "4095:1/2@other", false},
        {"D:\\MAIL\\BETA", "4096:1/2@other", true},
        {"D:\\MAIL\\OUTBOUND", "15:1/2@other", false},
        {"D:\\MAIL/OUTBOUND", "15:1/2@other", false},
        {"D:OUTBOUND", "15:1/2@other", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " " + c.address);
        SetUp();
        useConfig("prime C:\\X\nother " + c.base + "\n");
        addDirectory("D:\\MAIL/OUTBOUND.00f");
        addDirectory("D:OUTBOUND.00f");
        fake::Outcome out = poll("c", c.address);
        EXPECT_EQ(out.exitCode, dos && c.refusedOnDos ? 2 : 0);
    }
}

// A base of exactly length characters whose last component stays a short
// name, so that only the length decides.
std::string baseOfLength(size_t length) {
    std::string base = "D:";
    while (length - base.size() > 9) base += "\\ABCDEFG";
    return base + "\\" + std::string(length - base.size() - 1, 'Z');
}

// A path never grows past 253 characters: the piece that does not fit is not
// appended, and the message shows the path as built before it.
TEST_F(Outbound, PathsThatDoNotFit) {
    struct Case {
        size_t baseLength;
        bool primary;
        std::string address;
        int exitCode;
        size_t shownLength;
    };
    // An entry line is read whole when its 248 characters and the line feed
    // fit a piece of 249, so "o " leaves at most 246 for a base.
    const Case cases[] = {
        {246, false, "-1:1/2", 2, dos ? 251u : 246u},   // the zone extension (DOS: no 8.3 name)
        {246, false, "2:1/2", 3, 251},    // the flow file name after the separator
        {240, false, "2:1/2.3", 2, 245},  // the point directory name
        {236, false, "2:1/2.3", 3, 253},  // the separator after the point directory
        {226, false, "2:1/2.3", 3, 253},  // the flavour letter
        {246, true, "1:1/2", 3, 247},
        {243, true, "1:1/2", 3, 253},     // the flavour letter
        {241, true, "1:1/2", 3, 252},     // "LO"
        {240, true, "1:1/2", 0, 253},     // fits exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.baseLength) + " " + c.address);
        SetUp();
        std::string base = baseOfLength(c.baseLength);
        ASSERT_EQ(base.size(), c.baseLength);
        std::string extension = c.address[0] == '-' ? (dos ? ".ffff" : ".ffffffff") : ".002";
        std::string outbound = c.primary ? base : base + extension;
        addDirectory(outbound);
        addDirectory(outbound + "\\00010002.PNT");
        useConfig(c.primary ? "p " + base + "\n" : "p C:\\X\no " + base + "\n");
        fake::Outcome out = poll("c", c.primary ? c.address : c.address + "@o");
        std::string full = native(outbound + (c.address.find('.') != std::string::npos
                                                  ? "\\00010002.PNT\\00000003.CLO" : "\\00010002.CLO"));
        // Cut after native(): a cut name no longer shows what it was.
        std::string cut = full.substr(0, c.shownLength);
        EXPECT_EQ(out.exitCode, c.exitCode);
        if (c.exitCode == 0) {
            EXPECT_EQ(tail(out), created(full));
        } else if (c.exitCode == 2) {
            EXPECT_EQ(tail(out), noDirectory(cut));
        } else {
            EXPECT_EQ(tail(out), notCreated(cut));
        }
    }
}

}  // namespace
