// The Windows startup on the host: win32Start with command lines and
// program file names as Windows hands them over in UTF-16, the KERNEL32
// entries it calls faked here (WideCharToMultiByte for UTF-8 only), and the
// shared start replaced to catch the argument text and the program file the
// startup hands it, in UTF-8 (tests/unit/start_test.cpp tests the start).
#include "platform/start.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

extern "C" [[noreturn]] void win32Start();

namespace {

std::jmp_buf backToTest;

// What the startup handed over; "(null)" for no program file.
struct Handed {
    std::string text;
    std::string programFile;
};
Handed handed;

std::u16string commandLine;
// How the fake GetModuleFileNameW answers.
enum class Module { Fits, CutWithNul, CutWithoutNul, Fails };
Module moduleAnswer = Module::Fits;
std::u16string moduleFile;

}  // namespace

extern "C" LPWSTR WINAPI GetCommandLineW(void) {
    return commandLine.data();
}

// As Windows: the length without the NUL; a name that does not fit is cut
// to nSize, with a NUL in its last unit since Vista, without one on XP.
extern "C" DWORD WINAPI GetModuleFileNameW(HMODULE, LPWSTR name, DWORD size) {
    switch (moduleAnswer) {
    case Module::Fits:
        std::copy(moduleFile.c_str(), moduleFile.c_str() + moduleFile.size() + 1, name);
        return (DWORD)moduleFile.size();
    case Module::CutWithNul:
        std::fill(name, name + size - 1, u'X');
        name[size - 1] = u'\0';
        return size;
    case Module::CutWithoutNul:
        std::fill(name, name + size, u'X');
        return size;
    case Module::Fails:
        break;
    }
    return 0;
}

// CP_UTF8 as Windows turns it: units (-1: up to the NUL, which is turned
// too); 0 when the bytes do not fit.
extern "C" int WINAPI WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int units,
                                          LPSTR text, int size, LPCSTR, LPBOOL) {
    EXPECT_EQ(codePage, CP_UTF8);
    if (units < 0) units = (int)std::char_traits<char16_t>::length(wide) + 1;
    std::string bytes;
    for (int i = 0; i < units; ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        if (c < 0x80) {
            bytes += (char)c;
        } else if (c < 0x800) {
            bytes += {(char)(0xC0 | c >> 6), (char)(0x80 | (c & 0x3F))};
        } else if (c < 0x10000) {
            bytes += {(char)(0xE0 | c >> 12), (char)(0x80 | (c >> 6 & 0x3F)), (char)(0x80 | (c & 0x3F))};
        } else {
            bytes += {(char)(0xF0 | c >> 18), (char)(0x80 | (c >> 12 & 0x3F)),
                      (char)(0x80 | (c >> 6 & 0x3F)), (char)(0x80 | (c & 0x3F))};
        }
    }
    if ((int)bytes.size() > size) return 0;
    std::memcpy(text, bytes.data(), bytes.size());
    return (int)bytes.size();
}

extern "C" [[noreturn]] void startRunFromText(char* text, const char* programFile) {
    handed = {text, programFile ? programFile : "(null)"};
    std::longjmp(backToTest, 1);
}

namespace {

const char16_t* const installed = u"C:\\Program Files\\Quorlix\\QUORLIXW.EXE";
const char* const installedUtf8 = "C:\\Program Files\\Quorlix\\QUORLIXW.EXE";

Handed handedFor(const std::u16string& line, Module answer = Module::Fits,
                 const std::u16string& module = installed) {
    commandLine = line;
    moduleAnswer = answer;
    moduleFile = module;
    handed = {"(not started)", "(not started)"};
    if (setjmp(backToTest) == 0) win32Start();
    return handed;
}

TEST(Win32Startup, ProgramNameSkippedTheRestIsTheArgumentText) {
    struct Case {
        std::u16string line;
        std::string text;
    } cases[] = {
        // As Explorer and cmd.exe hand over a path with blanks.
        {u"\"C:\\Program Files\\Quorlix\\QUORLIXW.EXE\" POLL crash 2:240/5@fido",
         " POLL crash 2:240/5@fido"},
        // As typed, found through PATH.
        {u"QUORLIXW  POLL\th \t 1:2/3 ", "  POLL\th \t 1:2/3 "},
        // A quoted name ends at its closing quote, as in Windows' own split.
        {u"\"C:\\A B\\QUORLIXW.EXE\"POLL c 1:2/3", "POLL c 1:2/3"},
        // A quote that is never closed takes the whole line.
        {u"\"C:\\A B\\QUORLIXW.EXE POLL c 1:2/3", ""},
        // After the name, the text as it stands: the shared start splits it.
        {u"QUORLIXW \"POLL crash\" x", " \"POLL crash\" x"},
        // In UTF-8, characters outside the ANSI code pages and the BMP too.
        {u"\"M:\\prog \u03a9\\QUORLIXW.EXE\" POLL c 2:280/1@f\u00efdo \U0001F600",
         " POLL c 2:280/1@f\xc3\xaf" "do \xf0\x9f\x98\x80"},
        {u"QUORLIXW", ""},
        {u"", ""},
    };
    for (const Case& c : cases) {
        Handed h = handedFor(c.line);
        EXPECT_EQ(h.text, c.text) << c.text;
        EXPECT_EQ(h.programFile, installedUtf8) << c.text;
    }
}

TEST(Win32Startup, ProgramFileInUtf8) {
    Handed h = handedFor(u"QUORLIXW POLL c 1:2/3", Module::Fits, u"M:\\prog \u03a9\\QUORLIXW.EXE");
    EXPECT_EQ(h.programFile, "M:\\prog \xce\xa9\\QUORLIXW.EXE");
}

TEST(Win32Startup, ProgramFileNameThatDoesNotFitNamesNoFile) {
    // Whatever GetModuleFileNameW leaves, no file is named: the core then
    // reads QUORLIX.CTL from nowhere.
    for (Module answer : {Module::CutWithNul, Module::CutWithoutNul, Module::Fails}) {
        Handed h = handedFor(u"QUORLIXW POLL c 1:2/3", answer);
        EXPECT_EQ(h.text, " POLL c 1:2/3");
        EXPECT_EQ(h.programFile, "(null)");
    }
}

}  // namespace
