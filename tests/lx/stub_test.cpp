// QUORLIX2.EXE started under DOS (DOSBox): the MZ stub writes its one line to
// standard output and ends with exit code 255.
#include "lx_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string readText(const std::string& path) {
    std::vector<std::uint8_t> b = readBinaryFile(path);
    return std::string(b.begin(), b.end());
}

TEST(StubUnderDos, PrintsItsMessageAndEndsWith255) {
    char folder[] = "/tmp/quorlix-lx-stub-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string dir = folder;
    std::vector<std::uint8_t> exe = readBinaryFile(QUORLIX2_EXE_PATH);
    ASSERT_FALSE(exe.empty());
    writeFile(dir + "/QUORLIX2.EXE", std::string(exe.begin(), exe.end()));
    // DOSBox ends 0 whatever the program returned: the batch file records
    // the exit code (IF ERRORLEVEL n holds for every code from n up).
    writeFile(dir + "/RUN.BAT",
              "@ECHO OFF\r\n"
              "C:\\QUORLIX2.EXE > C:\\OUT.TXT\r\n"
              "IF ERRORLEVEL 255 GOTO TOP\r\n"
              "IF ERRORLEVEL 1 GOTO LOW\r\n"
              "ECHO zero> C:\\CODE.TXT\r\n"
              "GOTO END\r\n"
              ":LOW\r\n"
              "ECHO low> C:\\CODE.TXT\r\n"
              "GOTO END\r\n"
              ":TOP\r\n"
              "ECHO 255> C:\\CODE.TXT\r\n"
              ":END\r\n"
              "EXIT\r\n");
    writeFile(dir + "/dosbox.conf",
              "[sdl]\noutput=surface\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n"
              "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[speaker]\npcspeaker=false\ndisney=false\n"
              "[midi]\nmpu401=none\n[dos]\nkeyboardlayout=none\n"
              "[autoexec]\nmount c \"" + dir + "\"\nC:\\RUN.BAT\n");
    // Bounded: a DOSBox that waits never ends on its own.
    std::string command = "cd '" + dir + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
                          "timeout -k 5 60 dosbox -conf '" + dir + "/dosbox.conf' >dosbox.log 2>&1";
    int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << readText(dir + "/dosbox.log");
    EXPECT_EQ(readText(dir + "/OUT.TXT"), "QUORLIX2.EXE needs OS/2; under DOS use QUORLIX.COM.\r\n");
    EXPECT_EQ(readText(dir + "/CODE.TXT"), "255\r\n");
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
