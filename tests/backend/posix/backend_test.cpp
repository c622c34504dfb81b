// The POSIX back-end on real files: the platform operations as the core
// calls them, over the C library.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/startup.h"

// Every write the back-end makes goes through here (-Wl,--wrap=write): the
// test records the console writes and can make them short or failing.
extern "C" ssize_t __real_write(int fd, const void* buffer, size_t count);

namespace {

std::vector<std::string> consoleWrites;
size_t writeLimit = 0;      // most bytes one write takes; 0: no limit
bool writesFail = false;

}  // namespace

extern "C" ssize_t __wrap_write(int fd, const void* buffer, size_t count) {
    if (fd != 1) return __real_write(fd, buffer, count);
    if (writesFail) return -1;
    if (writeLimit && count > writeLimit) count = writeLimit;
    consoleWrites.emplace_back((const char*)buffer, count);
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

// Runs writeConsole and printConsole with fd 1 on a pipe; what came out.
std::string captured(void (*write)()) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    fflush(stdout);
    int saved = dup(1);
    dup2(pipeEnds[1], 1);
    close(pipeEnds[1]);
    consoleWrites.clear();
    write();
    dup2(saved, 1);
    close(saved);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    close(pipeEnds[0]);
    return out;
}

TEST_F(Posix, ConsoleIsStandardOutputOneWritePerText) {
    std::string path(253, 'p');
    static std::string longPath;
    longPath = path;
    std::string out = captured([] {
        writeConsole("Error while reading config file QUORLIX.CTL\r\n"
                     "Make sure that you have a valid config file\r\n");
        printConsole("Successfully created pollfile %s\r\n", longPath.c_str());
    });
    EXPECT_EQ(out, "Error while reading config file QUORLIX.CTL\n"
                   "Make sure that you have a valid config file\n"
                   "Successfully created pollfile " + path + "\n");
    EXPECT_EQ(consoleWrites.size(), 2u);
}

TEST_F(Posix, ShortWritesGoOnFailedOnesEnd) {
    writeLimit = 7;
    std::string out = captured([] { writeConsole("Done ... (file /o/0069002a.clo already exists)\r\n"); });
    writeLimit = 0;
    EXPECT_EQ(out, "Done ... (file /o/0069002a.clo already exists)\n");
    EXPECT_EQ(consoleWrites.size(), 7u);
    writesFail = true;
    out = captured([] { writeConsole("lost\r\n"); });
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
