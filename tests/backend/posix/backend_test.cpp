// The POSIX back-end on real files: the platform operations as the core
// calls them, over the C library.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/startup.h"
#include "tests/cases/tables.h"

// Every write the back-end makes goes through here (-Wl,--wrap=write): the
// test records the console writes and can make them short or failing.
extern "C" ssize_t __real_write(int fd, const void* buffer, size_t count);

namespace {

struct ConsoleWrite {
    int fd;
    std::string text;
    bool operator==(const ConsoleWrite& other) const { return fd == other.fd && text == other.text; }
};
std::vector<ConsoleWrite> consoleWrites;   // to descriptors 1 and 2
size_t writeLimit = 0;      // most bytes one write takes; 0: no limit
bool writesFail = false;

}  // namespace

extern "C" ssize_t __wrap_write(int fd, const void* buffer, size_t count) {
    if (fd != 1 && fd != 2) return __real_write(fd, buffer, count);
    if (writesFail) return -1;
    if (writeLimit && count > writeLimit) count = writeLimit;
    consoleWrites.push_back({fd, std::string((const char*)buffer, count)});
    return __real_write(fd, buffer, count);
}

namespace {

class Posix : public ::testing::Test {
protected:
    std::string root;

    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::string(POSIX_TEST_SCRATCH) + "/" + info->name();
        ASSERT_EQ(system(("rm -rf '" + root + "' && mkdir -p '" + root + "'").c_str()), 0);
        umask(022);
    }

    std::string at(const std::string& name) const { return root + "/" + name; }

    void write(const std::string& name, const std::string& content) const {
        std::ofstream(at(name), std::ios::binary) << content;
    }

    std::string read(const std::string& name) const {
        std::ifstream in(at(name), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    mode_t mode(const std::string& name) const {
        struct stat info;
        EXPECT_EQ(lstat(at(name).c_str(), &info), 0) << name;
        return info.st_mode;
    }

    bool exists(const std::string& name) const {
        struct stat info;
        return lstat(at(name).c_str(), &info) == 0;
    }

    // A file, a directory, a FIFO and symlinks to each kind, and one to
    // nothing.
    void layOut() const {
        write("file", "mail");
        mkdir(at("dir").c_str(), 0755);
        mkfifo(at("fifo").c_str(), 0644);
        symlink("file", at("link-to-file").c_str());
        symlink("dir", at("link-to-dir").c_str());
        symlink("nothing", at("dangling").c_str());
    }
};

TEST_F(Posix, ExistenceTest) {
    layOut();
    struct Case {
        const char* name;
        bool asFile, asFileOrDirectory;
    };
    const Case cases[] = {
        {"file", true, true},
        {"dir", false, true},
        {"link-to-file", true, true},
        {"link-to-dir", false, true},
        {"fifo", false, false},      // neither an ordinary file nor a directory
        {"dangling", false, false},
        {"missing", false, false},
        {"file/below", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entryExists(at(c.name).c_str(), false), c.asFile) << c.name;
        EXPECT_EQ(entryExists(at(c.name).c_str(), true), c.asFileOrDirectory) << c.name;
    }
    EXPECT_TRUE(entryExists("/dev/null", false) == false);   // a device
}

TEST_F(Posix, MakeDirectory) {
    layOut();
    EXPECT_TRUE(makeDirectory(at("new").c_str()));
    EXPECT_EQ(mode("new"), S_IFDIR | 0755u);   // 0777 less the umask
    umask(077);
    EXPECT_TRUE(makeDirectory(at("private").c_str()));
    EXPECT_EQ(mode("private"), S_IFDIR | 0700u);
    for (const char* name : {"new", "dir", "file", "dangling", "missing/child"}) {
        EXPECT_FALSE(makeDirectory(at(name).c_str())) << name;
    }
    EXPECT_FALSE(exists("nothing"));   // the dangling link's target is not made
}

TEST_F(Posix, CreateOnlyWhatIsNotThere) {
    layOut();
    FileHandle file = createOutputFile(at("new.clo").c_str());
    ASSERT_NE(file, nullptr);
    closeFile(file);
    EXPECT_EQ(mode("new.clo"), S_IFREG | 0644u);   // 0666 less the umask
    EXPECT_EQ(read("new.clo"), "");
    // Nothing of any kind is replaced, cut or followed.
    for (const char* name : {"new.clo", "file", "dir", "fifo", "link-to-file", "dangling", "missing/x"}) {
        EXPECT_EQ(createOutputFile(at(name).c_str()), nullptr) << name;
    }
    EXPECT_EQ(read("file"), "mail");
    EXPECT_FALSE(exists("nothing"));
}

TEST_F(Posix, OpenOnlyOrdinaryFilesForReading) {
    layOut();
    write("QUORLIX.CTL", "fidonet /var/spool/out\r\nother /x\n");
    FileHandle file = openTextFile(at("QUORLIX.CTL").c_str());
    ASSERT_NE(file, nullptr);
    char line[250];
    ASSERT_TRUE(readTextLine(file, line, sizeof line));
    EXPECT_STREQ(line, "fidonet /var/spool/out\n");
    ASSERT_TRUE(readTextLine(file, line, sizeof line));
    EXPECT_STREQ(line, "other /x\n");
    EXPECT_FALSE(readTextLine(file, line, sizeof line));
    closeFile(file);
    file = openTextFile(at("link-to-file").c_str());
    EXPECT_NE(file, nullptr);
    closeFile(file);
    // A FIFO would wait for a writer, a device read forever: neither is
    // opened (and the FIFO's open returns at once).
    for (const char* path : {"dir", "fifo", "dangling", "missing"}) {
        EXPECT_EQ(openTextFile(at(path).c_str()), nullptr) << path;
    }
    EXPECT_EQ(openTextFile("/dev/zero"), nullptr);
}

// Runs writeConsole and printConsole with fd 1 and 2 on one pipe (2>&1);
// what came out.
// A text written with CR LF as the back-end hands it on: LF line ends.
std::string lineFeeds(std::string text) {
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

std::string captured(void (*write)()) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    fflush(stdout);
    fflush(stderr);
    int savedOutput = dup(1), savedError = dup(2);
    dup2(pipeEnds[1], 1);
    dup2(pipeEnds[1], 2);
    close(pipeEnds[1]);
    consoleWrites.clear();
    write();
    dup2(savedOutput, 1);
    dup2(savedError, 2);
    close(savedOutput);
    close(savedError);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    close(pipeEnds[0]);
    return out;
}

TEST_F(Posix, ReportOnStandardOutputFailuresOnStandardErrorOneWritePerText) {
    std::string path(253, 'p');
    static std::string longPath;
    longPath = path;
    std::string out = captured([] {
        writeConsole(Console::report, cases::statusLine("Crash (1:2/3.0@)").c_str());
        writeConsole(Console::failure, cases::message("no configuration").c_str());
        printConsole(Console::report, cases::message("created").c_str(), longPath.c_str());
        printConsole(Console::failure, cases::message("not created").c_str(), longPath.c_str());
    });
    const std::vector<ConsoleWrite> writes = {
        {1, lineFeeds(cases::statusLine("Crash (1:2/3.0@)"))},
        {2, lineFeeds(cases::message("no configuration"))},
        {1, lineFeeds(cases::filled("created", path))},
        {2, lineFeeds(cases::filled("not created", path))},
    };
    EXPECT_EQ(consoleWrites, writes);
    std::string all;
    for (const ConsoleWrite& w : writes) all += w.text;
    EXPECT_EQ(out, all);   // in the order written
}

TEST_F(Posix, ShortWritesGoOnFailedOnesEnd) {
    writeLimit = 7;
    std::string out = captured(
        [] { writeConsole(Console::report, cases::filled("already there", "/o/0069002a.clo").c_str()); });
    writeLimit = 0;
    EXPECT_EQ(out, lineFeeds(cases::filled("already there", "/o/0069002a.clo")));
    EXPECT_EQ(consoleWrites.size(), 7u);
    writesFail = true;
    out = captured([] { writeConsole(Console::failure, "lost\r\n"); });
    writesFail = false;
    EXPECT_EQ(out, "");
}

TEST_F(Posix, ExitCodeAndOpenFiles) {
    write("config", "x\n");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        openTextFile(at("config").c_str());
        exitProgram(300);   // the parent sees the low 8 bits
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 300 & 0xff);
}

// What a child that takes these steps and then ends with code writes to
// standard error.
std::string standardErrorOf(const std::function<void()>& steps, QInt code) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        entryExists("/", true);   // a success: what earlier tests left noted is forgotten
        steps();
        exitProgram(code);
    }
    close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == code) << status;
    return out;
}

TEST_F(Posix, TheSystemsReasonForWhatFailedLast) {
    layOut();
    static std::string top;
    top = root;
    struct Case {
        const char* name;
        void (*steps)();
        QInt code;
        std::vector<std::string> lines;   // each "path: reason" after "quorlix: ", R: the folder
    };
    const Case cases[] = {
        {"both configuration names",
         [] {
             openTextFile((top + "/QUORLIX.CTL").c_str());
             openTextFile((top + "/quorlix.ctl").c_str());
         },
         1, {"R/QUORLIX.CTL: No such file or directory", "R/quorlix.ctl: No such file or directory"}},
        {"configurations that are no files",
         [] {
             openTextFile((top + "/dir").c_str());
             openTextFile((top + "/fifo").c_str());
         },
         1, {"R/dir: Is a directory", "R/fifo: Not a regular file"}},
        {"a directory's parent missing", [] { makeDirectory((top + "/missing/out").c_str()); }, 2,
         {"R/missing/out: No such file or directory"}},
        {"a directory beneath a file", [] { makeDirectory((top + "/file/out").c_str()); }, 2,
         {"R/file/out: Not a directory"}},
        // A flow file's name taken by what the existence test does not
        // report: each named for what it is.
        {"a flow file's name taken",
         [] {
             for (const char* name : {"/dangling", "/dir", "/link-to-dir", "/fifo"}) {
                 createOutputFile((top + name).c_str());
                 entryExists(top.c_str(), true);   // forgets each before the next
             }
             createOutputFile((top + "/dangling").c_str());
             createOutputFile((top + "/dir").c_str());
             createOutputFile((top + "/link-to-dir").c_str());
         },
         3, {"R/dir: Is a directory", "R/link-to-dir: Is a directory"}},
        {"a flow file's name taken by a symlink to nothing",
         [] { createOutputFile((top + "/dangling").c_str()); }, 3,
         {"R/dangling: Dangling symbolic link"}},
        {"a flow file's name taken by a FIFO", [] { createOutputFile((top + "/fifo").c_str()); },
         3, {"R/fifo: Not a regular file"}},
        {"a flow file's name taken by a file: the system's words",
         [] { createOutputFile((top + "/file").c_str()); }, 3, {"R/file: File exists"}},
        // Another run made it meanwhile: the second test finds it, and the
        // failure before it is no reason of what fails later.
        {"forgotten after a success",
         [] {
             makeDirectory((top + "/dir").c_str());
             entryExists((top + "/dir").c_str(), true);
         },
         3, {}},
        {"only the failures since the last success",
         [] {
             openTextFile((top + "/QUORLIX.CTL").c_str());
             closeFile(openTextFile((top + "/file").c_str()));
             makeDirectory((top + "/missing/out").c_str());
         },
         2, {"R/missing/out: No such file or directory"}},
        {"no reason for a run that succeeds", [] { makeDirectory((top + "/missing/out").c_str()); },
         0, {}},
    };
    for (const Case& c : cases) {
        std::string expected;
        for (const std::string& line : c.lines) expected += "quorlix: " + root + line.substr(1) + "\n";
        EXPECT_EQ(standardErrorOf(c.steps, c.code), expected) << c.name;
    }
}

TEST_F(Posix, SymlinksFollowedToTheFile) {
    write("quorlix", "");
    symlink("quorlix", at("ql").c_str());
    mkdir(at("bin").c_str(), 0755);
    symlink("../ql", at("bin/ql").c_str());
    symlink(at("quorlix").c_str(), at("absolute").c_str());
    symlink("loop2", at("loop1").c_str());
    symlink("loop1", at("loop2").c_str());
    struct Case {
        const char* name;       // R: the folder
        long room;              // the buffer's bytes beyond the folder's name
        const char* followed;   // null: none
    };
    const Case cases[] = {
        {"R/quorlix", 100, "R/quorlix"},
        {"R/ql", 100, "R/quorlix"},
        {"R/bin/ql", 100, "R/bin/../quorlix"},   // each target read from its link's folder
        {"R/absolute", 100, "R/quorlix"},
        {"R/missing", 100, "R/missing"},         // no link: taken as it stands
        {"R/loop1", 100, nullptr},
        {"R/ql", 3, nullptr},                    // "/ql" and its NUL do not fit
        {"R/ql", 8, nullptr},                    // "/quorlix" and its NUL do not fit
        {"R/ql", 9, "R/quorlix"},
    };
    for (const Case& c : cases) {
        std::string name = root + (c.name + 1);
        long capacity = (long)root.size() + c.room;
        std::vector<char> buffer(capacity);
        const char* followed = followLinks(name.c_str(), buffer.data(), capacity);
        SCOPED_TRACE(std::string(c.name) + " with room " + std::to_string(c.room));
        if (c.followed) {
            ASSERT_NE(followed, nullptr);
            EXPECT_EQ(std::string(followed), root + (c.followed + 1));
        } else {
            EXPECT_EQ(followed, nullptr);
        }
    }
}

// Run as root (CTest's posix_backend_root; skipped otherwise): a run as
// root becomes, when it enters the outbound, whoever can change what the
// configured path names, and what it makes belongs to that user.
class AsRoot : public Posix {
protected:
    uid_t user = 0;
    gid_t group = 0;

    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root";
        const passwd* someone = getpwnam("nobody");
        if (!someone) GTEST_SKIP() << "needs the user nobody";
        user = someone->pw_uid;
        group = someone->pw_gid;
        // Below /tmp, which every user can reach.
        char folder[] = "/tmp/quorlix-owners-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root = folder;
        ASSERT_EQ(chmod(folder, 0755), 0);
        umask(022);
    }

    void TearDown() override {
        if (!root.empty() && root.rfind("/tmp/quorlix-owners-", 0) == 0) {
            ASSERT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
        }
    }

    std::pair<uid_t, gid_t> owner(const std::string& name) const {
        struct stat info;
        EXPECT_EQ(lstat(at(name).c_str(), &info), 0) << name;
        return {info.st_uid, info.st_gid};
    }

    void directory(const std::string& name, mode_t mode, uid_t owner, gid_t group) const {
        ASSERT_EQ(mkdir(at(name).c_str(), 0700), 0) << name;
        ASSERT_EQ(chown(at(name).c_str(), owner, group), 0);
        ASSERT_EQ(chmod(at(name).c_str(), mode), 0);
    }

    void link(const std::string& name, const std::string& target, uid_t owner) const {
        ASSERT_EQ(symlink(target.c_str(), at(name).c_str()), 0);
        ASSERT_EQ(lchown(at(name).c_str(), owner, owner ? group : 0), 0);
    }

    // The folders of the tests of a shared outbound: top, root's, which its
    // group staff may write to and which passes that group on; plain,
    // shared with staff, passing nothing on; mine, not shared.
    static constexpr gid_t staff = 50;
    void layOutSharedFolders() const {
        directory("top", 02775, 0, staff);
        directory("top/plain", 0775, user, staff);
        directory("top/mine", 0755, user, group);
    }

    // What the run made at name: the user's, with group and mode.
    void expectMade(const std::string& name, gid_t made, unsigned bits) const {
        EXPECT_EQ(owner(name), std::make_pair(user, made)) << name;
        EXPECT_EQ(mode(name), bits) << name;
    }
};

// In a child run: becomes the user runner, of the groups nobody (65534)
// and staff (50), with the umask mask; ends the child with 8 where it
// cannot.
void becomeMemberOfStaff(uid_t runner, mode_t mask) {
    gid_t member[] = {65534, 50};
    if (setgroups(2, member) != 0 || setgid(65534) != 0 || setuid(runner) != 0) _exit(8);
    umask(mask);
}

// The ids a run has, as "real effective saved / real effective saved /
// groups", where each user id is u and each group id g.
std::string identity(uid_t u, gid_t g, const std::vector<gid_t>& groups) {
    std::string text;
    for (int i = 0; i < 3; ++i) text += std::to_string(u) + " ";
    text += "/";
    for (int i = 0; i < 3; ++i) text += " " + std::to_string(g);
    text += " /";
    for (gid_t each : groups) text += " " + std::to_string(each);
    return text;
}

// The ids and group list a run as root has after entering the outbound
// base: "real effective saved / real effective saved / groups".
std::string identityAfterEntering(const std::string& base) {
    static std::string entered;
    entered = base;
    return standardErrorOf(
        [] {
            enterOutbound(entered.c_str());
            uid_t u[3];
            gid_t g[3];
            getresuid(&u[0], &u[1], &u[2]);
            getresgid(&g[0], &g[1], &g[2]);
            gid_t list[64];
            int count = getgroups(64, list);
            bool same = u[0] == u[1] && u[1] == u[2] && g[0] == g[1] && g[1] == g[2];
            std::string text = same ? identity(u[0], g[0], std::vector<gid_t>(list, list + count))
                                    : "real, effective and saved ids differ";
            ::write(2, text.data(), text.size());
        },
        0);
}

TEST_F(AsRoot, BecomesWhoeverCanChangeTheOutbound) {
    const gid_t staff = 50;   // a group nobody is not in
    directory("nobodys", 0755, user, group);
    directory("roots", 0755, 0, 0);
    directory("roots/out", 0755, 0, 0);
    directory("nobodys/out", 0755, 0, 0);       // root's, in a folder of nobody's
    directory("shared", 02775, 0, staff);       // root's, its group may write
    directory("public", 01777, 0, 0);           // as /tmp
    directory("public/out", 0755, 0, 0);
    directory("open", 0777, 0, 0);              // everyone's, without the sticky bit
    directory("open/out", 0755, 0, 0);
    link("roots/planted", at("roots/out"), user);     // nobody's link to root's folder
    link("roots/configured", at("nobodys"), 0);       // root's link to nobody's folder
    link("roots/chain", "configured/out", 0);         // through that one
    // A user without a name in /etc/passwd, and nobody's links into its
    // folder: nobody chose the way there.
    const uid_t other = 43210;
    directory("others", 0755, other, other);
    directory("others/out", 0755, other, other);
    link("roots/into-others", at("others"), user);
    link("roots/to-others-out", at("others/out"), user);
    struct Case {
        const char* base;
        std::string shown;
    };
    // What root's own group list is here, where the run stays root's.
    gid_t rootGroups[64];
    int rootCount = getgroups(64, rootGroups);
    const std::string asRoot =
        identity(0, 0, std::vector<gid_t>(rootGroups, rootGroups + std::max(rootCount, 0)));
    const std::string asNobody = identity(user, group, {group});
    const Case cases[] = {
        {"nobodys", asNobody},
        {"nobodys/", asNobody},
        {"roots/out", asRoot},
        {"nobodys/out", asNobody},
        {"roots/planted", asNobody},
        {"roots/configured", asNobody},
        {"roots/chain", asNobody},
        {"shared", identity(user, staff, {staff})},
        {"public/out", asRoot},
        {"public/missing", asNobody},
        {"open/out", asNobody},
        {"roots/missing", asRoot},
        {"others/out", identity(other, other, {other})},
        {"roots/into-others/out", asNobody},
        {"roots/to-others-out", asNobody},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(identityAfterEntering(at(c.base)), c.shown) << c.base;
    }
}

TEST_F(AsRoot, TakesTheOwnersGroupsFromTheSystem) {
    // The group list of /etc/group for every user that owns the outbound,
    // as the C library's getgrouplist gives it: ftn where binkd is
    // installed, nobody everywhere.
    for (const char* name : {"ftn", "nobody"}) {
        const passwd* someone = getpwnam(name);
        if (!someone) continue;
        gid_t list[64];
        int count = 64;
        ASSERT_GE(getgrouplist(name, someone->pw_gid, list, &count), 0);
        std::vector<gid_t> groups(list, list + count);
        std::sort(groups.begin(), groups.end());
        std::string folder = std::string("of-") + name;
        directory(folder, 0755, someone->pw_uid, someone->pw_gid);
        std::string shown = identityAfterEntering(at(folder));
        std::string sorted;
        {
            std::istringstream words(shown.substr(shown.rfind('/') + 1));
            std::vector<gid_t> got;
            for (gid_t each; words >> each;) got.push_back(each);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, groups) << name;
        }
        EXPECT_EQ(shown.substr(0, shown.rfind('/') + 1),
                  identity(someone->pw_uid, someone->pw_gid, {}).substr(0, shown.rfind('/') + 1))
            << name;
    }
}

TEST_F(AsRoot, WhatIsMadeBelongsToTheOutbounsOwner) {
    directory("top", 0755, 0, 0);            // root's, as /var/spool
    directory("top/out", 0755, user, group);
    static std::string top;
    top = at("top");
    std::string out = standardErrorOf(
        [] {
            enterOutbound((top + "/out").c_str());
            if (!makeDirectory((top + "/out/zone").c_str())) _exit(9);
            if (!makeDirectory((top + "/out/zone/point").c_str())) _exit(10);
            FileHandle file = createOutputFile((top + "/out/zone/point/00000003.clo").c_str());
            if (!file) _exit(11);
            closeFile(file);
            // Beside the outbound, in root's folder: its owner may not.
            makeDirectory((top + "/out.001").c_str());
        },
        2);
    EXPECT_EQ(out, "quorlix: " + top + "/out.001: Permission denied\n");
    for (const char* name : {"top/out/zone", "top/out/zone/point", "top/out/zone/point/00000003.clo"}) {
        EXPECT_EQ(owner(name), std::make_pair(user, group)) << name;
    }
    EXPECT_EQ(mode("top/out/zone/point"), S_IFDIR | 0755u);
    EXPECT_EQ(mode("top/out/zone/point/00000003.clo"), S_IFREG | 0644u);
    EXPECT_EQ(access(at("top/out.001").c_str(), F_OK), -1);
}

// A shared outbound: what a user of its group makes takes the outbound's
// group and its bits, a flow file its directory's group and its read and
// write bits.
TEST_F(AsRoot, WhatIsMadeInASharedOutboundIsTheGroups) {
    layOutSharedFolders();   // top: the zone directories' folder
    directory("top/out", 02775, user, staff);
    static std::string top;
    static uid_t runner;
    top = at("top");
    runner = user;
    std::string out = standardErrorOf(
        [] {
            becomeMemberOfStaff(runner, 022);
            enterOutbound((top + "/out").c_str());
            if (!makeDirectory((top + "/out.001").c_str())) _exit(9);
            if (!makeDirectory((top + "/out.001/point").c_str())) _exit(10);
            closeFile(createOutputFile((top + "/out.001/point/00000003.clo").c_str()));
            closeFile(createOutputFile((top + "/plain/00010002.clo").c_str()));
            closeFile(createOutputFile((top + "/mine/00010002.clo").c_str()));
        },
        0);
    EXPECT_EQ(out, "");
    expectMade("top/out.001", staff, S_IFDIR | 02775u);
    expectMade("top/out.001/point", staff, S_IFDIR | 02775u);
    expectMade("top/out.001/point/00000003.clo", staff, S_IFREG | 0664u);
    expectMade("top/plain/00010002.clo", staff, S_IFREG | 0664u);
    expectMade("top/mine/00010002.clo", group, S_IFREG | 0644u);
}

// What the run knows already of a directory (it made it, or found it
// when making it failed) gives what is made in it what a look would give.
TEST_F(AsRoot, WhatIsKnownOfADirectoryGivesWhatALookWould) {
    layOutSharedFolders();
    static std::string top;
    static uid_t runner;
    top = at("top");
    runner = user;
    std::string out = standardErrorOf(
        [] {
            becomeMemberOfStaff(runner, 002);   // what the run makes is its group's to write
            enterOutbound((top + "/out").c_str());
            if (!makeDirectory((top + "/out").c_str())) _exit(9);
            if (!makeDirectory((top + "/out/point").c_str())) _exit(10);
            closeFile(createOutputFile((top + "/out/point/00000003.clo").c_str()));
            for (const char* found : {"/plain", "/mine"}) {
                if (makeDirectory((top + found).c_str()) || !entryExists((top + found).c_str(), fileOrDirectory))
                    _exit(11);
                closeFile(createOutputFile((top + found + "/00010002.clo").c_str()));
            }
        },
        0);
    EXPECT_EQ(out, "");
    expectMade("top/out", staff, S_IFDIR | 02775u);
    expectMade("top/out/point", staff, S_IFDIR | 02775u);
    expectMade("top/out/point/00000003.clo", staff, S_IFREG | 0664u);
    expectMade("top/plain/00010002.clo", staff, S_IFREG | 0664u);
    expectMade("top/mine/00010002.clo", group, S_IFREG | 0664u);
}

#if defined(QUORLIX_FREESTANDING_STRERROR)
// platform/linux/strerror.cpp, the program's own strerror where it has no C
// library, built here under another name.
extern "C" char* freestandingStrerror(int error);

// Its words are the C library's, in English (this test never sets a
// locale), and "error N" for the errors it does not know; among those it
// knows are every one a poll meets in the tests and on a sysop's system.
TEST(FreestandingStrerror, TheCLibrarysWordsOrErrorN) {
    for (int error = 1; error < 134; ++error) {
        std::string words = freestandingStrerror(error);
        if (words != "error " + std::to_string(error)) {
            EXPECT_EQ(words, strerror(error)) << error;
        }
    }
    for (int error : {ENOENT, EACCES, EPERM, EROFS, ENOSPC, EDQUOT, ENOTDIR, EISDIR, EEXIST, EIO,
                      ENAMETOOLONG, ELOOP}) {
        EXPECT_EQ(std::string(freestandingStrerror(error)), strerror(error)) << error;
    }
    EXPECT_EQ(std::string(freestandingStrerror(4095)), "error 4095");
    EXPECT_EQ(std::string(freestandingStrerror(-7)), "error -7");
}
#endif

TEST(ProgramPath, TheFileItselfNeverTheCurrentDirectory) {
    struct Case {
        const char* found;     // what readlink gave, or null: it failed
        long capacity;
        const char* argv0;
        const char* chosen;    // null: no name
    };
    const Case cases[] = {
        {"/usr/local/bin/quorlix", 100, "quorlix", "/usr/local/bin/quorlix"},
        {"/srv/fido/quorlix", 100, "/usr/bin/q", "/srv/fido/quorlix"},   // the symlink's target
        {nullptr, 100, "./quorlix", "./quorlix"},
        {nullptr, 100, "/srv/fido/quorlix", "/srv/fido/quorlix"},
        {nullptr, 100, "quorlix", nullptr},      // found through PATH
        {nullptr, 100, "", nullptr},
        {nullptr, 100, nullptr, nullptr},
        {"", 100, "bin/quorlix", "bin/quorlix"},
        {"quorlix", 100, "quorlix", nullptr},    // not a full path
        {"/a/very/long/path", 17, "bin/quorlix", nullptr},   // cut: refused, not guessed
        {"/a/very/long/path", 18, "bin/quorlix", "/a/very/long/path"},
    };
    for (const Case& c : cases) {
        char found[100] = {};
        long length = -1;
        if (c.found) {
            length = (long)std::min(std::strlen(c.found), (size_t)c.capacity);
            std::memcpy(found, c.found, length);
        }
        const char* chosen = chooseProgramPath(found, length, c.capacity, c.argv0);
        SCOPED_TRACE(std::string(c.found ? c.found : "(none)") + " " + (c.argv0 ? c.argv0 : "(null)"));
        if (c.chosen) {
            ASSERT_NE(chosen, nullptr);
            EXPECT_STREQ(chosen, c.chosen);
        } else {
            EXPECT_EQ(chosen, nullptr);
        }
    }
}

}  // namespace
