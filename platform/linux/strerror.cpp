// strerror for the program without a C library: the words glibc gives in
// English for the errors that making a directory or a file, or opening the
// configuration, can meet on Linux; "error N" for any other, by the
// program's one formatter. Declared in linux.h; built alone (beside the C
// library's, under another name) by the back-end tests, so it includes
// only what the formatter needs.
#include "platform/platform.h"

namespace {

struct Words {
    int error;
    const char* text;
};

// Numbers of Linux (asm-generic/errno-base.h and errno.h), which x86-64,
// i386, ARM, AArch64 and RISC-V share.
const Words words[] = {
    {1, "Operation not permitted"},
    {2, "No such file or directory"},
    {5, "Input/output error"},
    {6, "No such device or address"},
    {12, "Cannot allocate memory"},
    {13, "Permission denied"},
    {16, "Device or resource busy"},
    {17, "File exists"},
    {19, "No such device"},
    {20, "Not a directory"},
    {21, "Is a directory"},
    {22, "Invalid argument"},
    {23, "Too many open files in system"},
    {24, "Too many open files"},
    {26, "Text file busy"},
    {28, "No space left on device"},
    {30, "Read-only file system"},
    {31, "Too many links"},
    {36, "File name too long"},
    {40, "Too many levels of symbolic links"},
    {116, "Stale file handle"},
    {122, "Disk quota exceeded"},
};

char other[sizeof "error -2147483648"];

}  // namespace

extern "C" char* strerror(int error) {
    for (const Words& w : words) {
        if (w.error == error) return const_cast<char*>(w.text);
    }
    formatText(other, sizeof other, "error %d", error);
    return other;
}
