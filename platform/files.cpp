// The open-file list and the text-mode line reader, shared by every back-end.
#include "platform/platform.h"
#include "platform/system.h"

struct OpenFile {
    bool inUse;
    bool failed;            // a read error was seen: every later read fails
    SysFile system;
    int next;               // next unread byte in buffer
    int filled;             // bytes in buffer
    // A QUORLIX.CTL may hold thousands of comment lines, all read through
    // to their ends: blocks of some kilobytes keep that to a few dozen reads.
    char buffer[port::readBlockSize];
};

namespace {

// The run needs two at most (the configuration file, the poll file).
const int maxOpenFiles = 2;
OpenFile openFiles[maxOpenFiles];

FileHandle claim(SysFile system) {
    for (OpenFile& file : openFiles) {
        if (!file.inUse) {
            file.inUse = true;
            file.failed = false;
            file.system = system;
            file.next = file.filled = 0;
            return &file;
        }
    }
    sysClose(system);
    return nullptr;
}

// Next byte of the file: 0..255, -1 at the end of the file, -2 on an error.
int nextByte(OpenFile& file) {
    if (file.failed) return -2;
    if (file.next == file.filled) {
        int got = sysRead(file.system, file.buffer, (int)sizeof file.buffer);
        if (got < 0 || got > (int)sizeof file.buffer) {
            file.failed = true;
            return -2;
        }
        if (got == 0) return -1;
        file.next = 0;
        file.filled = got;
    }
    return (unsigned char)file.buffer[file.next++];
}

// Where the port says so, the reader moves the bytes of a line a machine
// word at a time up to the first one that may end the piece: CR, LF and
// Ctrl-Z are all below 1Bh. That is most of every comment line.
typedef __UINTPTR_TYPE__ Word;
const int wordSize = (int)sizeof(Word);

// Marks the top bit of each byte of word below 1Bh, and maybe of bytes
// above a marked one: subtracting 1Bh from every byte borrows into the top
// bit of a byte below 1Bh, and the borrow may run on into the next byte.
// Zero when no byte is below 1Bh.
Word endMarks(Word word) {
    const Word ones = (Word)-1 / 0xFF;
    return (word - ones * 0x1B) & ~word & ones * 0x80;
}

// The bytes of a word, in file order, before the first one endMarks
// marked. Only the lowest mark is sure: the first byte in file order on a
// little-endian machine; on another none is taken.
int bytesBeforeMark(Word marks) {
    if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) return 0;
    return (wordSize > 4 ? __builtin_ctzll(marks) : __builtin_ctz((unsigned)marks)) / 8;
}

// Moves the buffered bytes before the first one below 1Bh to out, at most
// room of them, a word at a time; returns how many it moved.
int moveOrdinaryBytes(OpenFile& file, char* out, int room) {
    int left = file.filled - file.next;
    if (left < room) room = left;
    const char* next = file.buffer + file.next;
    int moved = 0;
    for (int whole = room & -wordSize; moved != whole; moved += wordSize) {
        Word word;
        __builtin_memcpy(&word, next + moved, wordSize);
        __builtin_memcpy(out + moved, &word, wordSize);   // room for all of it
        Word marks = endMarks(word);
        if (marks) {
            moved += bytesBeforeMark(marks);
            break;
        }
    }
    file.next += moved;
    return moved;
}

}  // namespace

[[noreturn]] void exitProgram(QInt code) {
    // Nothing is ever written through a buffer of ours, so closing is all
    // there is to write out; closeFile passes over an entry not in use.
    for (OpenFile& file : openFiles) closeFile(&file);
    sysExit(code);
}

FileHandle createOutputFile(const char* path) {
    SysFile system;
    if (!sysCreateNew(path, &system)) return nullptr;
    return claim(system);
}

FileHandle openTextFile(const char* path) {
    SysFile system;
    if (!sysOpenRead(path, &system)) return nullptr;
    return claim(system);
}

bool readTextLine(FileHandle file, char* buffer, QInt capacity) {
    if (!file || capacity < 1) return false;
    QInt stored = 0;
    while (stored < capacity - 1) {
        if (port::readByWords) {
            stored += moveOrdinaryBytes(*file, buffer + stored, capacity - 1 - stored);
            if (stored == capacity - 1) break;
        }
        int c = nextByte(*file);
        if (c == '\r') c = nextByte(*file);   // the byte after a CR is taken unchecked
        if (c == -2) {
            buffer[stored] = '\0';
            return false;
        }
        if (c == -1 || c == 0x1A) break;      // Ctrl-Z: the end of this call, as the end of file
        buffer[stored++] = (char)c;
        if (c == '\n') break;
    }
    buffer[stored] = '\0';
    return stored > 0;
}

void closeFile(FileHandle file) {
    if (!file || !file->inUse) return;
    file->inUse = false;
    sysClose(file->system);
}
