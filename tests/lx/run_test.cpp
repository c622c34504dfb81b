// QUORLIX2.EXE itself, run on Linux by lx_run: loaded and fixed up as OS/2's
// loader would, its DOSCALLS imports bound to the Linux stand-in of the OS/2
// calls and VioWrtTTY reached through the program's own 16-bit thunk. Drive
// C: is a temporary folder (the stand-in's QUORLIX_STANDIN_DRIVE_C) with the
// program and its QUORLIX.CTL in its root. The program is started by its
// bare name from C:\WORK, whose QUORLIX.CTL belongs to something else: the
// program must read the file beside itself, which DosQueryModuleName names.
#include "lx_reader.h"
#include "tests/cases/tables.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string readText(const std::string& path) {
    std::vector<std::uint8_t> b = readBinaryFile(path);
    return std::string(b.begin(), b.end());
}

struct RunResult {
    int code;
    std::string screen, errors;
};

// step: object n is loaded n * step above its base (see lx_run.cpp).
RunResult runQuorlix2(const std::string& drive, const std::string& argumentText, const char* step = "0") {
    std::string command = "cd '" + drive + "/WORK' && QUORLIX_STANDIN_DRIVE_C='" + drive + "' timeout -k 5 30 '" +
                          LX_RUN_PATH + "' '" + drive + "/QUORLIX2.EXE' 'QUORLIX2' '" + argumentText +
                          "' " + step + " >'" + drive + "/../screen' 2>'" + drive + "/../errors'";
    int status = std::system(command.c_str());
    RunResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(drive + "/../screen"),
          readText(drive + "/../errors")};
    return r;
}

TEST(Quorlix2Run, TheLxProgramDoesItsJob) {
    char folder[] = "/tmp/quorlix-lx-run-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string drive = std::string(folder) + "/c";
    ASSERT_EQ(std::system(("mkdir -p '" + drive + "/WORK' && cp '" + QUORLIX2_EXE_PATH + "' '" + drive +
                           "/QUORLIX2.EXE'").c_str()),
              0);
    {
        std::ofstream ctl(drive + "/QUORLIX.CTL", std::ios::binary);
        ctl << "; domain  outbound\r\nalphanet C:\\OUT\r\nbetanet C:\\BETA\\\r\n";
        std::ofstream decoy(drive + "/WORK/QUORLIX.CTL", std::ios::binary);
        decoy << "alphanet C:\\DECOY\r\nbetanet C:\\DECOY\r\nnonet C:\\DECOY\r\n";
    }
    const std::string status = cases::statusLine("Crash (21:1/100.3@BETANET)");
    const std::string flowFile = "C:\\BETA.015\\00010064.PNT\\00000003.CLO";
    const std::string already = cases::message("already there");
    const std::string alreadyEnd = already.substr(already.find("%s") + 2);
    // The first run is loaded away from the objects' bases: with every
    // object moved by another amount, a reference without a fixup breaks it.
    struct Case {
        const char* arguments;
        const char* step;
        int code;
        std::string ending;   // the last bytes on the screen
    } cases[] = {
        {" POLL crash 21:1/100.3@betanet", "0x1000000", 0,
         status + cases::filled("created", flowFile)},
        {" POLL crash 21:1/100.3@betanet", "0", 0, status + cases::filled("already there", flowFile)},
        {"POLL\tcrash   21:1/100.3@betanet extra", "0", 0, alreadyEnd},
        {"", "0", 99, ""},
        {" POLL crash 1:2", "0", 98, ""},
        {" POLL crash 21:1/100@nonet", "0", 97, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        RunResult r = runQuorlix2(drive, c.arguments, c.step);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.errors, "");
        EXPECT_NE(r.screen.find(cases::message("banner")), std::string::npos) << r.screen;
        ASSERT_GE(r.screen.size(), c.ending.size());
        EXPECT_EQ(r.screen.substr(r.screen.size() - c.ending.size()), c.ending) << r.screen;
    }
    std::ifstream created(drive + "/BETA.015/00010064.PNT/00000003.CLO", std::ios::binary);
    EXPECT_TRUE(created.good());
    EXPECT_EQ(created.peek(), std::char_traits<char>::eof());   // empty
    EXPECT_FALSE(std::ifstream(drive + "/DECOY").good());        // the decoy was never read

    // Without the configuration file beside the program: exit 1, though
    // the current directory has one.
    std::remove((drive + "/QUORLIX.CTL").c_str());
    EXPECT_EQ(runQuorlix2(drive, " POLL crash 1:2/3").code, 1);
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

}  // namespace
