// BACKTEST.COM: the DOS back-end and the shared platform code on real DOS
// files, one operation per run, its results written for the harness.
//
//   BACKTEST READ <path> <capacity>   one line per readTextLine call:
//                                     "T:" or "F:" and the buffer, bytes
//                                     outside 20h..7Eh and "\" as \hh
//   BACKTEST EXISTS <path> <0|1>      entryExists with matchDirectories
//   BACKTEST MKDIR <path>             makeDirectory
//   BACKTEST CREATE <path>            createOutputFile (closed again)
//   BACKTEST OPEN <path>              openTextFile (closed again)
//   BACKTEST EXIT <code>              exitProgram(code)
//   BACKTEST ARGS ...                 the argument vector, one per line
//   BACKTEST BYTES                    bytes function 06h cannot write
//   BACKTEST MEM                      memcpy and memset of startup.S
#include "core/driver.h"
#include "platform/platform.h"

extern "C" void* memcpy(void* target, const void* source, __SIZE_TYPE__ count);
extern "C" void* memset(void* target, int byte, __SIZE_TYPE__ count);

namespace {

bool same(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

QInt number(const char* text) {
    QInt value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = (QInt)(value * 10 + (*text - '0'));
    return value;
}

void result(bool ok) {
    writeConsole(Console::report, ok ? "1\r\n" : "0\r\n");
}

void showBuffer(bool ok, const char* buffer) {
    writeConsole(Console::report, ok ? "T:" : "F:");
    for (const unsigned char* p = (const unsigned char*)buffer; *p; ++p) {
        if (*p >= 0x20 && *p <= 0x7E && *p != '\\') {
            char one[2] = {(char)*p, '\0'};
            writeConsole(Console::report, one);
        } else {
            printConsole(Console::report, "\\%02x", (QInt)*p);
        }
    }
    writeConsole(Console::report, "\r\n");
}

void readLines(const char* path, QInt capacity) {
    FileHandle file = openTextFile(path);
    if (!file) {
        writeConsole(Console::report, "no file\r\n");
        return;
    }
    // A call after the end of the file must report the end again; two ends
    // in a row (or a runaway reader) finish the listing.
    char buffer[400];
    int ends = 0;
    for (int call = 0; call < 16 && ends < 2; ++call) {
        buffer[0] = '\0';
        bool ok = readTextLine(file, buffer, capacity);
        showBuffer(ok, buffer);
        ends = ok ? 0 : ends + 1;
    }
    closeFile(file);
}

bool checkMemory() {
    // Called through pointers, so that g++ cannot put its own code in place.
    void* (*volatile copy)(void*, const void*, __SIZE_TYPE__) = memcpy;
    void* (*volatile fill)(void*, int, __SIZE_TYPE__) = memset;
    char a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    char b[8] = {0};
    if (copy(b + 1, a + 2, 5) != b + 1) return false;
    if (b[0] != 0 || b[1] != 3 || b[5] != 7 || b[6] != 0) return false;
    if (fill(a + 1, 0x1FF, 6) != a + 1) return false;
    return a[0] == 1 && a[1] == (char)0xFF && a[6] == (char)0xFF && a[7] == 8;
}

}  // namespace

int quorlixMain(int argc, char** argv) {
    const char* what = argc > 1 ? argv[1] : "";
    const char* path = argc > 2 ? argv[2] : "";
    const char* extra = argc > 3 ? argv[3] : "";
    if (same(what, "READ")) {
        readLines(path, number(extra));
    } else if (same(what, "EXISTS")) {
        result(entryExists(path, same(extra, "1")));
    } else if (same(what, "MKDIR")) {
        result(makeDirectory(path));
    } else if (same(what, "CREATE") || same(what, "OPEN")) {
        FileHandle file = same(what, "CREATE") ? createOutputFile(path) : openTextFile(path);
        result(file != nullptr);
        closeFile(file);
    } else if (same(what, "EXIT")) {
        exitProgram(number(path));
    } else if (same(what, "ARGS")) {
        printConsole(Console::report, "%d\r\n", (QInt)argc);
        for (int i = 0; i < argc; ++i) printConsole(Console::report, "[%s]\r\n", argv[i]);
    } else if (same(what, "BYTES")) {
        writeConsole(Console::report, "a\xff" "b\xff\r\n");
    } else if (same(what, "MEM")) {
        result(checkMemory());
    } else {
        writeConsole(Console::report, "unknown\r\n");
        return 1;
    }
    return 0;
}
