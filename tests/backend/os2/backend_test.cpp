// The OS/2 back-end over the Linux stand-in, on real files: the platform
// operations as the core calls them, and the OS/2 return codes underneath.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os2/os2.h"
#include "platform/platform.h"
#include "standin/os2_constants.h"
#include "tests/cases/tables.h"

// Some OS/2 calls are wrapped by the linker (--wrap): DosOpen and DosExit
// so that a child process can tell whether exitProgram closed its files
// before the end; DosFindFirst and DosFindClose to give the return code
// the stand-in never gives (ERROR_EAS_DIDNT_FIT) and to count the handles.
extern "C" {
APIRET __real_DosOpen(PCSZ, PHFILE, PULONG, ULONG, ULONG, ULONG, ULONG, PEAOP2);
[[noreturn]] VOID __real_DosExit(ULONG, ULONG);
APIRET __real_DosFindFirst(PCSZ, PHDIR, ULONG, PVOID, ULONG, PULONG, ULONG);
APIRET __real_DosFindClose(HDIR);
}

namespace {

std::vector<HFILE> openedHandles;
const ULONG filesLeftOpen = 200;   // the exit code a child reports that with
bool easDidntFit = false;          // a found entry is reported with 275
int searchesOpen = 0;

}  // namespace

extern "C" APIRET __wrap_DosFindFirst(PCSZ name, PHDIR search, ULONG attribute, PVOID buffer,
                                      ULONG size, PULONG count, ULONG level) {
    APIRET rc = __real_DosFindFirst(name, search, attribute, buffer, size, count, level);
    if (rc == NO_ERROR) ++searchesOpen;
    return rc == NO_ERROR && easDidntFit ? ERROR_EAS_DIDNT_FIT : rc;
}

extern "C" APIRET __wrap_DosFindClose(HDIR search) {
    APIRET rc = __real_DosFindClose(search);
    if (rc == NO_ERROR) --searchesOpen;
    return rc;
}

extern "C" APIRET __wrap_DosOpen(PCSZ name, PHFILE file, PULONG action, ULONG size, ULONG attribute,
                                 ULONG flags, ULONG mode, PEAOP2 eas) {
    APIRET rc = __real_DosOpen(name, file, action, size, attribute, flags, mode, eas);
    if (rc == NO_ERROR) openedHandles.push_back(*file);
    return rc;
}

extern "C" [[noreturn]] VOID __wrap_DosExit(ULONG action, ULONG result) {
    for (HFILE handle : openedHandles) {
        if (fcntl((int)handle, F_GETFD) != -1 || errno != EBADF) __real_DosExit(action, filesLeftOpen);
    }
    __real_DosExit(action, result);
}

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void setAttributes(const std::string& path, const std::string& value) {
    ASSERT_EQ(setxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0), 0)
        << path << ": the file system keeps no user extended attributes";
}

bool isDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Each test runs in a fresh directory of its own, which is also the
// current directory, with no drive of the stand-in mapped.
class Os2Backend : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir(OS2_TEST_SCRATCH, 0777);
        std::string pattern = std::string(OS2_TEST_SCRATCH) + "/caseXXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        dir = buffer.data();
        ASSERT_EQ(getcwd(previous, sizeof previous), previous);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            unsetenv((std::string("QUORLIX_STANDIN_DRIVE_") + letter).c_str());
        }
    }
    void TearDown() override {
        ASSERT_EQ(chdir(previous), 0);
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }
    // The test directory as an OS/2 name from the host's root.
    std::string os2Dir() const {
        std::string name = dir;
        for (char& c : name) {
            if (c == '/') c = '\\';
        }
        return name;
    }
    std::string at(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
    char previous[4096];
};

// Every call of readTextLine on the file, with capacity 250: the texts of
// the calls that returned true, "<end>" for each that returned false,
// until two false calls in a row.
std::vector<std::string> readLines(const char* path, QInt capacity = 250) {
    std::vector<std::string> lines;
    FileHandle file = openTextFile(path);
    EXPECT_NE(file, nullptr) << path;
    if (!file) return lines;
    std::vector<char> buffer(capacity);
    int ends = 0;
    while (ends < 2 && lines.size() < 16) {
        if (readTextLine(file, buffer.data(), capacity)) {
            lines.push_back(buffer.data());
            ends = 0;
        } else {
            EXPECT_EQ(buffer[0], '\0');
            lines.push_back("<end>");
            ++ends;
        }
    }
    closeFile(file);
    return lines;
}

// The rows of tests/cases/text_reader.txt but those with a read error,
// which a file on the stand-in cannot give.
TEST_F(Os2Backend, ReadsLinesByTheTextModeRules) {
    for (const cases::TextReaderCase& c : cases::textReaderCases()) {
        if (c.failReadAt >= 0) continue;
        SCOPED_TRACE(c.name);
        std::vector<std::string> expected;
        for (const cases::ReaderCall& call : c.calls) expected.push_back(call.result ? call.text : "<end>");
        writeFile(at("text"), c.bytes);
        EXPECT_EQ(readLines("text", (QInt)c.capacity), expected);
    }
}

TEST_F(Os2Backend, OpensNamesWithoutRegardToCase) {
    mkdir(at("Sub").c_str(), 0777);
    writeFile(at("Sub/quorlix.ctl"), "alphanet c:\\out\n");
    for (const char* name : {"SUB\\QUORLIX.CTL", "sub/Quorlix.Ctl", "sUb\\quorlix.ctl", ".\\SUB\\..\\sub\\QUORLIX.CTL"}) {
        EXPECT_EQ(readLines(name), (std::vector<std::string>{"alphanet c:\\out\n", "<end>", "<end>"}))
            << name;
    }
    std::string full = os2Dir() + "\\SUB\\QUORLIX.CTL";   // from the root, as argv[0] gives it
    EXPECT_EQ(readLines(full.c_str()).front(), "alphanet c:\\out\n");
    EXPECT_EQ(openTextFile("SUB\\QUORLIX.CT"), nullptr);
    EXPECT_EQ(openTextFile("SUB"), nullptr);   // a directory is no text file
    EXPECT_EQ(openTextFile("NOSUCH\\QUORLIX.CTL"), nullptr);
}

// Linux holds entries that differ only in case; OS/2 takes the one of the
// exact case, else the first in byte order, for the last component and
// for every directory on the way. Each directory holds a file "in" that
// names it. Names of one or two letters are looked up spelling by
// spelling in a directory this small, longer ones are read from the
// directory: both must take the same entry.
TEST_F(Os2Backend, TakesOneEntryOfThoseThatDifferOnlyInCase) {
    for (const char* folder : {"Ab", "aB", "Out", "Mixed", "Mixed/Case"}) {
        mkdir(at(folder).c_str(), 0777);
        writeFile(at(std::string(folder) + "/in"), std::string(folder) + "\n");
    }
    writeFile(at("OUT"), "OUT\n");
    writeFile(at("QuorlixCtl"), "QuorlixCtl\n");
    writeFile(at("quorlixCTL"), "quorlixCTL\n");
    ASSERT_EQ(symlink("Ab", at("link").c_str()), 0);

    struct Case {
        const char* name;
        const char* text;   // the first line read, "" when it cannot be opened
    } cases[] = {
        {"Ab\\in", "Ab\n"},   {"aB\\IN", "aB\n"},
        {"ab\\in", "Ab\n"},   {"AB\\in", "Ab\n"},
        {"OUT\\in", ""},      // the exact case wins, though it is no directory
        {"out\\in", ""},      // "OUT" before "Out"
        {"Out\\in", "Out\n"},
        {"mixed\\CASE\\In", "Mixed/Case\n"},
        {"MIXED\\case\\..\\in", "Mixed\n"},
        {"QUORLIXCTL", "QuorlixCtl\n"}, {"quorlixctl", "QuorlixCtl\n"},
        {"quorlixCTL", "quorlixCTL\n"},
        {"LINK\\in", "Ab\n"},   // a link to a directory is one
        {"42", ""},
    };
    for (const Case& c : cases) {
        if (!c.text[0]) {
            EXPECT_EQ(openTextFile(c.name), nullptr) << c.name;
            continue;
        }
        std::vector<std::string> lines = readLines(c.name);
        EXPECT_EQ(lines.empty() ? "" : lines.front(), c.text) << c.name;
    }

    // The host name of the entry taken is the one reported.
    FILEFINDBUF3 entry;
    HDIR search = HDIR_CREATE;
    ULONG count = 1;
    ASSERT_EQ(DosFindFirst((PCSZ) "AB", &search, FILE_DIRECTORY, &entry, sizeof entry, &count,
                           FIL_STANDARD), NO_ERROR);
    EXPECT_EQ(std::string(entry.achName, entry.cchName), "Ab");
    EXPECT_EQ(DosFindClose(search), NO_ERROR);

    // A link to nothing is still an entry in the way, in any case.
    ASSERT_EQ(symlink("nowhere", at("G").c_str()), 0);
    EXPECT_FALSE(entryExists("g", true));
    EXPECT_FALSE(makeDirectory("g"));
    EXPECT_FALSE(isDirectory(at("g")));
    EXPECT_EQ(createOutputFile("g"), nullptr);
}

TEST_F(Os2Backend, ReportsEntriesButNeverHiddenOrSystemOnes) {
    writeFile(at("plain"), "x");
    mkdir(at("folder").c_str(), 0777);
    writeFile(at("readonly"), "x");
    setAttributes(at("readonly"), "0x1");
    writeFile(at("archived"), "x");
    setAttributes(at("archived"), "0x20");
    writeFile(at("hidden"), "x");
    setAttributes(at("hidden"), "0x2");
    writeFile(at("system"), "x");
    setAttributes(at("system"), "0x4");
    mkdir(at("hiddendir").c_str(), 0777);
    setAttributes(at("hiddendir"), "0x12");
    mkdir(at("systemdir").c_str(), 0777);
    setAttributes(at("systemdir"), "0x14");
    // Samba's own record: the attributes as text, a NUL, then binary data.
    writeFile(at("samba"), "x");
    setAttributes(at("samba"), std::string("0x22\0\x04\0\x04\0\0\0\x11\0", 14));

    struct Case {
        const char* name;
        bool asFile;        // matchDirectories false
        bool asDirectory;   // matchDirectories true
    } cases[] = {
        {"plain", true, true},       {"PLAIN", true, true},
        {"plain.", true, true},      {"plain..", true, true},   // trailing dots are no part of a name
        {"folder", false, true},     {"FOLDER", false, true},
        {"readonly", true, true},    {"archived", true, true},
        {"hidden", false, false},    {"system", false, false},
        {"hiddendir", false, false}, {"systemdir", false, false},
        {"samba", false, false},     {"missing", false, false},
        {"missing\\plain", false, false},
        {"plain\\plain", false, false},   // an ordinary file is no parent
        {"", false, false},
        {"folder\\", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entryExists(c.name, false), c.asFile) << c.name;
        EXPECT_EQ(entryExists(c.name, true), c.asDirectory) << c.name;
    }
    // Each test releases its search handle: far more tests than OS/2 or
    // the stand-in has handles.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(entryExists("plain", false)) << i;
    EXPECT_EQ(searchesOpen, 0);
}

TEST_F(Os2Backend, CountsAnEntryWhoseExtendedAttributesDidNotFit) {
    writeFile(at("plain"), "x");
    easDidntFit = true;
    EXPECT_TRUE(entryExists("plain", false));
    EXPECT_TRUE(entryExists("PLAIN", true));
    EXPECT_FALSE(entryExists("missing", true));
    easDidntFit = false;
    EXPECT_EQ(searchesOpen, 0);   // the handle of such a search is released too
}

TEST_F(Os2Backend, MakesOneDirectoryLevel) {
    EXPECT_TRUE(makeDirectory("Outbound"));
    EXPECT_TRUE(isDirectory(at("Outbound")));   // created in the case given
    EXPECT_TRUE(makeDirectory("Out."));
    EXPECT_TRUE(isDirectory(at("Out")));
    EXPECT_TRUE(makeDirectory("OUTBOUND\\0069002a.PNT"));
    EXPECT_TRUE(isDirectory(at("Outbound/0069002a.PNT")));
    EXPECT_FALSE(makeDirectory("outbound"));            // there, in another case
    EXPECT_FALSE(makeDirectory("MISSING\\0069002a.PNT"));   // no parent
    EXPECT_FALSE(isDirectory(at("MISSING")));
    mkdir(at("hidden").c_str(), 0777);
    setAttributes(at("hidden"), "0x2");
    EXPECT_FALSE(makeDirectory("HIDDEN"));   // unseen by the test, still in the way
    writeFile(at("file"), "x");
    EXPECT_FALSE(makeDirectory("FILE"));
    EXPECT_FALSE(makeDirectory("FILE\\SUB"));
    EXPECT_FALSE(makeDirectory("BAD*NAME"));
    EXPECT_FALSE(isDirectory(at("BAD*NAME")));
}

TEST_F(Os2Backend, CreatesOnlyFilesThatDoNotExistYet) {
    FileHandle created = createOutputFile("00010064.FLO");
    ASSERT_NE(created, nullptr);
    closeFile(created);
    EXPECT_EQ(readFile(at("00010064.FLO")), "");
    struct stat info;
    EXPECT_EQ(stat(at("00010064.FLO").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));

    const std::string mail = "^C:\\MAIL\\OUT\\file.pkt\r\n";
    writeFile(at("full.CLO"), mail);
    writeFile(at("readonly.CLO"), mail);
    setAttributes(at("readonly.CLO"), "0x1");
    chmod(at("readonly.CLO").c_str(), 0444);
    writeFile(at("hidden.CLO"), mail);
    setAttributes(at("hidden.CLO"), "0x2");
    writeFile(at("system.CLO"), mail);
    setAttributes(at("system.CLO"), "0x4");
    mkdir(at("dir.CLO").c_str(), 0777);
    for (const char* name : {"full.CLO", "FULL.clo", "readonly.CLO", "hidden.CLO", "system.CLO"}) {
        EXPECT_EQ(createOutputFile(name), nullptr) << name;
    }
    for (const char* name : {"full.CLO", "readonly.CLO", "hidden.CLO", "system.CLO"}) {
        EXPECT_EQ(readFile(at(name)), mail) << name << " must stay byte for byte";
    }
    EXPECT_EQ(createOutputFile("dir.CLO"), nullptr);
    EXPECT_TRUE(isDirectory(at("dir.CLO")));
    EXPECT_EQ(createOutputFile("MISSING\\00010064.FLO"), nullptr);
    EXPECT_FALSE(isDirectory(at("MISSING")));
}

TEST_F(Os2Backend, MapsDrivesAndTakesRootNamesFromTheCurrentDrive) {
    mkdir(at("drive").c_str(), 0777);
    mkdir(at("drive/mail").c_str(), 0777);
    writeFile(at("drive/mail/quorlix.ctl"), "x\n");
    const char* line = "x\n";

    // Not mapped: the letter names no drive.
    EXPECT_EQ(openTextFile("C:\\MAIL\\QUORLIX.CTL"), nullptr);
    EXPECT_FALSE(makeDirectory("C:\\NEW"));

    setenv("QUORLIX_STANDIN_DRIVE_C", at("drive").c_str(), 1);
    for (const char* name : {"C:\\MAIL\\QUORLIX.CTL", "c:/mail/quorlix.ctl", "C:MAIL\\QUORLIX.CTL",
                             "C:\\..\\MAIL\\QUORLIX.CTL"}) {
        EXPECT_EQ(readLines(name).front(), line) << name;
    }
    EXPECT_EQ(openTextFile("D:\\MAIL\\QUORLIX.CTL"), nullptr);
    // The current directory lies outside drive C: the current drive is the
    // host, whose root is "/".
    std::string fromRoot = os2Dir() + "\\DRIVE\\MAIL\\QUORLIX.CTL";
    EXPECT_EQ(readLines(fromRoot.c_str()).front(), line);
    EXPECT_EQ(readLines("DRIVE\\MAIL\\QUORLIX.CTL").front(), line);

    // Inside drive C, C is the current drive: "\" is its root, and a name
    // with the letter and no separator starts in the current directory.
    ASSERT_EQ(chdir(at("drive/mail").c_str()), 0);
    EXPECT_EQ(readLines("\\MAIL\\QUORLIX.CTL").front(), line);
    EXPECT_EQ(readLines("C:QUORLIX.CTL").front(), line);
    EXPECT_EQ(readLines("QUORLIX.CTL").front(), line);
    EXPECT_EQ(openTextFile(fromRoot.c_str()), nullptr);
    EXPECT_TRUE(makeDirectory("\\OUT"));
    EXPECT_TRUE(isDirectory(at("drive/OUT")));
    EXPECT_TRUE(entryExists("C:\\out", true));

    // A setting through a link, with a separator at its end, names the
    // folder the link leads to: still the drive of the current directory.
    ASSERT_EQ(symlink(at("drive").c_str(), at("link").c_str()), 0);
    setenv("QUORLIX_STANDIN_DRIVE_C", (at("link") + "/").c_str(), 1);
    EXPECT_EQ(readLines("\\MAIL\\QUORLIX.CTL").front(), line);
    EXPECT_EQ(readLines("C:\\MAIL\\QUORLIX.CTL").front(), line);
}

TEST_F(Os2Backend, GivesTheReturnCodesOfOs2) {
    writeFile(at("file"), "x");
    mkdir(at("dir").c_str(), 0777);
    HFILE handle = 0;
    ULONG action = 0;
    auto open = [&](const char* name, ULONG flags, ULONG mode) {
        APIRET rc = DosOpen((PCSZ)name, &handle, &action, 0, FILE_NORMAL, flags, mode, nullptr);
        if (rc == NO_ERROR) DosClose(handle);
        return rc;
    };
    const ULONG read = OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY;
    const ULONG write = OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY;
    const ULONG openOnly = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
    const ULONG createOnly = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS;
    EXPECT_EQ(open("FILE", openOnly, read), NO_ERROR);
    EXPECT_EQ(action, FILE_EXISTED);
    EXPECT_EQ(open("missing", openOnly, read), ERROR_OPEN_FAILED);
    EXPECT_EQ(open("missing\\file", openOnly, read), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(open("file", createOnly, write), ERROR_OPEN_FAILED);
    EXPECT_EQ(open("dir", openOnly, read), ERROR_ACCESS_DENIED);
    EXPECT_EQ(open("Q:\\file", openOnly, read), ERROR_INVALID_DRIVE);
    EXPECT_EQ(open("new", createOnly, write), NO_ERROR);
    EXPECT_EQ(action, FILE_CREATED);
    setAttributes(at("file"), "0x1");
    EXPECT_EQ(open("file", openOnly, write), ERROR_ACCESS_DENIED);

    EXPECT_EQ(DosCreateDir((PCSZ) "DIR", nullptr), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosCreateDir((PCSZ) "missing\\dir", nullptr), ERROR_PATH_NOT_FOUND);

    FILEFINDBUF3 entry;
    HDIR search = HDIR_CREATE;
    ULONG count = 1;
    EXPECT_EQ(DosFindFirst((PCSZ) "FILE", &search, FILE_NORMAL, &entry, sizeof entry, &count,
                           FIL_STANDARD), NO_ERROR);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(std::string(entry.achName, entry.cchName), "file");   // the name on disk
    EXPECT_EQ(entry.attrFile, FILE_READONLY);
    EXPECT_EQ(entry.cbFile, 1u);
    EXPECT_EQ(DosFindClose(search), NO_ERROR);
    EXPECT_EQ(DosFindClose(search), ERROR_INVALID_HANDLE);
    search = HDIR_CREATE;
    EXPECT_EQ(DosFindFirst((PCSZ) "missing", &search, FILE_NORMAL, &entry, sizeof entry, &count,
                           FIL_STANDARD), ERROR_NO_MORE_FILES);
    EXPECT_EQ(DosFindFirst((PCSZ) "missing\\file", &search, FILE_NORMAL, &entry, sizeof entry,
                           &count, FIL_STANDARD), ERROR_PATH_NOT_FOUND);
    // Wildcards search, as on OS/2; they name nothing to create.
    EXPECT_EQ(DosFindFirst((PCSZ) "F*", &search, FILE_NORMAL, &entry, sizeof entry, &count,
                           FIL_STANDARD), NO_ERROR);
    EXPECT_EQ(DosFindClose(search), NO_ERROR);
    EXPECT_NE(DosCreateDir((PCSZ) "D*", nullptr), NO_ERROR);
}

// exitProgram ends the process: each case runs in a child, whose exit
// code tells what happened (filesLeftOpen when a file was still open as
// DosExit was called).
int exitCodeOfChild(void (*body)()) {
    pid_t child = fork();
    if (child == 0) {
        openedHandles.clear();
        body();
        _exit(201);   // exitProgram returned
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    return WEXITSTATUS(status);
}

TEST_F(Os2Backend, ExitProgramClosesOpenFilesFirst) {
    writeFile(at("QUORLIX.CTL"), "a\nb\n");
    EXPECT_EQ(exitCodeOfChild([] {
                  FileHandle config = openTextFile("quorlix.ctl");
                  FileHandle poll = createOutputFile("00010064.FLO");
                  if (!config || !poll) _exit(202);
                  char line[250];
                  readTextLine(config, line, sizeof line);
                  exitProgram(3);
              }),
              3);
    EXPECT_EQ(exitCodeOfChild([] { exitProgram(0); }), 0);
    // A Linux parent sees the low 8 bits of the code.
    EXPECT_EQ(exitCodeOfChild([] { exitProgram(256 + 97); }), 97);
}

}  // namespace
