// The eight system calls of platform/system.h on Win32, through the wide
// KERNEL32 entries: the core's UTF-8 names are turned into UTF-16 for each
// call, and QUORLIX.CTL into UTF-8 where it is in the ANSI code page
// (platform/win32/unicode.h).
#include "core/text.h"
#include "platform/system.h"
#include "platform/win32/unicode.h"
#include "platform/win32/win32.h"

namespace {

// Files are shared in every way, as OS/2's deny-none: a mailer scanning the
// outbound may read, or even remove, a flow file while it is still open.
const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A name or a console text in UTF-16: no text the core hands over is
// longer than a console text, and none has more units than bytes.
WCHAR wideText[limits::consoleTextSize];

// A console text in the ANSI code page: two bytes a unit at most.
char ansiText[2 * limits::consoleTextSize];

// Whether QUORLIX.CTL is UTF-8. The console shows every character as it
// is; redirected to a file or a pipe, the texts are written in the
// encoding QUORLIX.CTL is in, and in the ANSI code page until it is read.
bool configIsUtf8;

// QUORLIX.CTL is read in blocks of whole lines, where it is tested for
// UTF-8 and, where it is in the ANSI code page, turned into UTF-8: a
// character of UTF-8, or of two bytes in the code pages of East Asia, is
// never cut in two, since none holds a line feed. The bytes after the last
// line feed of a block wait for the next. Each byte gives three bytes of
// UTF-8 at most, which the reader's buffer has room for.
const int ansiBlockSize = 4096;
static_assert(port::readBlockSize >= 3 * ansiBlockSize, "a block's UTF-8 fits the reader's buffer");
char ansiBlock[ansiBlockSize];
int ansiKept;
WCHAR ansiWide[ansiBlockSize];

HANDLE handleOf(SysFile file) {
    return (HANDLE)(__UINTPTR_TYPE__)file;
}

// The length bytes of text (-1: up to its NUL, which is turned too) in
// UTF-16, in wideText; the units stored. One call for every caller: a few
// bytes less than one at each.
__attribute__((noinline)) int toWide(const char* text, int length) {
    return MultiByteToWideChar(CP_UTF8, 0, text, length, wideText, limits::consoleTextSize);
}

// path in UTF-16, in wideText.
const WCHAR* wide(const char* path) {
    toWide(path, -1);
    return wideText;
}

int readBytes(SysFile file, char* buffer, int size) {
    DWORD got = 0;
    if (!ReadFile(handleOf(file), buffer, (DWORD)size, &got, nullptr)) return -1;
    return (int)got;
}

// The next block of whole lines of file in ansiBlock, after the bytes the
// block before kept: its length, 0 at the end of the file, -1 on an error.
// A block without a line feed (a line far longer than an entry's) ends
// after its last byte below 80h, where no character of UTF-8 is cut.
int readLines(SysFile file) {
    int got = readBytes(file, ansiBlock + ansiKept, ansiBlockSize - ansiKept);
    if (got < 0) return -1;
    int end = ansiKept + got;
    int whole = end;   // at the end of the file, all that is left
    if (got > 0) {
        int cut = end;
        while (cut > 0 && ansiBlock[cut - 1] != '\n') --cut;
        if (cut == 0) {
            cut = end;
            while (cut > 0 && (signed char)ansiBlock[cut - 1] < 0) --cut;
        }
        if (cut > 0) whole = cut;
    }
    ansiKept = end - whole;
    return whole;
}

// Moves the bytes after the block of whole lines to the front, where the
// next block goes on from them.
void keepRest(int whole) {
    for (int i = 0; i < ansiKept; ++i) ansiBlock[i] = ansiBlock[whole + i];
}

}  // namespace

void sysWriteConsole(Console, const char* text, int length) {
    // The standard output handle, as DOS's function 06h: a redirection
    // catches every message, failures too. Without one (a program started
    // detached) the write fails and the text is lost, which is all there
    // is to do.
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD done;
    int units = toWide(text, length);
    if (GetConsoleMode(out, &done)) {
        WriteConsoleW(out, wideText, (DWORD)units, &done, nullptr);
        return;
    }
    if (!configIsUtf8) {
        // A character the code page lacks (one from the command line) is
        // written as its "?", as the ANSI command line gave it.
        length = narrow(CP_ACP, ansiText, (int)sizeof ansiText, wideText, units);
        text = ansiText;
    }
    WriteFile(out, text, (DWORD)length, &done, nullptr);
}

[[noreturn]] void sysExit(QInt code) {
    ExitProcess((UINT)code);
}

bool entryExists(const char* path, bool matchDirectories) {
    // A name that names nothing gives INVALID_FILE_ATTRIBUTES, whose hidden
    // and system bits refuse it with the entries that carry them. Wildcards
    // name nothing, where FindFirstFile would have matched them.
    DWORD attributes = GetFileAttributesW(wide(path));
    if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) return false;
    return matchDirectories || !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool makeDirectory(const char* path) {
    return CreateDirectoryW(wide(path), nullptr) != 0;
}

namespace {

bool openFile(const char* path, DWORD access, DWORD disposition, SysFile* file) {
    HANDLE handle = CreateFileW(wide(path), access, shareAll, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    *file = (SysFile)(__UINTPTR_TYPE__)handle;
    return true;
}

}  // namespace

bool sysCreateNew(const char* path, SysFile* file) {
    // CREATE_NEW fails on any entry of that name: a flow file that is
    // already there, hidden or written by the mailer meanwhile, is never cut
    // to zero, and a directory of that name is never opened.
    return openFile(path, GENERIC_WRITE, CREATE_NEW, file);
}

bool sysOpenRead(const char* path, SysFile* file) {
    // A directory fails here too: CreateFileW opens one only when asked to.
    if (!openFile(path, GENERIC_READ, OPEN_EXISTING, file)) return false;
    // The one text file a run reads, QUORLIX.CTL: read through once to see
    // whether it is UTF-8 as Windows takes it, then read again from its
    // start, or from after its byte order mark. A file that is not UTF-8
    // throughout, or that cannot be read through, is in the ANSI code page,
    // as every file was before UTF-8, and the bytes of a mark at its start
    // are skipped as they were then.
    int whole;
    bool utf8 = true;
    LONG start = -1;
    while ((whole = readLines(*file)) > 0) {
        if (start < 0) start = whole >= 3 && abbreviates("\xEF\xBB\xBF", ansiBlock) ? 3 : 0;
        if (!MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, ansiBlock, whole, ansiWide,
                                 ansiBlockSize)) {
            utf8 = false;
        }
        keepRest(whole);
    }
    configIsUtf8 = utf8 && whole == 0;
    ansiKept = 0;
    SetFilePointer(handleOf(*file), start < 0 ? 0 : start, nullptr, FILE_BEGIN);
    return true;
}

int sysRead(SysFile file, char* buffer, int size) {
    if (configIsUtf8) return readBytes(file, buffer, size);
    int whole = readLines(file);
    if (whole < 0) return -1;
    int units = MultiByteToWideChar(CP_ACP, 0, ansiBlock, whole, ansiWide, ansiBlockSize);
    keepRest(whole);
    // Nothing at the end of the file, where there is nothing to turn.
    return narrow(CP_UTF8, buffer, size, ansiWide, units);
}

void sysClose(SysFile file) {
    CloseHandle(handleOf(file));
}
