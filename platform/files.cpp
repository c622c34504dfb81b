// The open-file list and the text-mode line reader, shared by every back-end.
#include "platform/platform.h"
#include "platform/system.h"

typedef __UINTPTR_TYPE__ Word;   // a machine word, as the reader moves and scans bytes

struct OpenFile {
    bool inUse;
    bool failed;            // a read error was seen: every later read fails
    SysFile system;
    int next;               // next unread byte in buffer
    int filled;             // bytes in buffer
    // A QUORLIX.CTL may hold thousands of comment lines, all read through
    // to their ends: blocks of some kilobytes keep that to a few dozen reads.
    // On word boundaries, so that the scan of skipLines reads whole words
    // and never past the buffer's end.
    alignas(Word) char buffer[port::readBlockSize + (port::skipByWords ? sizeof(Word) : 0)];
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
        int got = sysRead(file.system, file.buffer, port::readBlockSize);
        if (got < 0 || got > port::readBlockSize) {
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
const int wordSize = (int)sizeof(Word);

// Marks the top bit of each byte of word below 1Bh, and maybe of bytes
// above a marked one: subtracting 1Bh from every byte borrows into the top
// bit of a byte below 1Bh, and the borrow may run on into the next byte.
// Zero when no byte is below 1Bh.
Word endMarks(Word word) {
    const Word ones = (Word)-1 / 0xFF;
    return (word - ones * 0x1B) & ~word & ones * 0x80;
}

// The place of the lowest byte endMarks marked, counted from the lowest.
int lowestMark(Word marks) {
    return (wordSize > 4 ? __builtin_ctzll(marks) : __builtin_ctz((unsigned)marks)) / 8;
}
// The bytes of a word, in file order, before the first one endMarks
// marked. Only the lowest mark is sure: the first byte in file order on a
// little-endian machine; on another none is taken.
int bytesBeforeMark(Word marks) {
    return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? lowestMark(marks) : 0;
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

// The word at at (on a word boundary of the buffer), its bytes in file
// order from the lowest: on a big-endian machine they are turned round.
Word wordAt(const char* at) {
    Word word;
    __builtin_memcpy(&word, at, wordSize);
    if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) {
        word = wordSize > 4 ? (Word)__builtin_bswap64(word) : (Word)__builtin_bswap32((unsigned)word);
    }
    return word;
}

// A set of bytes, 256 bits.
struct ByteSet {
    __UINT32_TYPE__ bits[8];
    void add(unsigned char byte) { bits[byte >> 5] |= (__UINT32_TYPE__)1 << (byte & 31); }
    [[gnu::always_inline]] bool has(unsigned char byte) const { return bits[byte >> 5] >> (byte & 31) & 1; }
};

}  // namespace

void skipLines(FileHandle file, QInt capacity, const char* firstBytes, int count) {
    if (!file || file->failed) return;
    // A CR first is dropped and makes the next byte the first; Ctrl-Z
    // first ends the file: such a line is left to readTextLine.
    ByteSet skipped = {};
    for (int i = 0; i < count; ++i) {
        unsigned char first = (unsigned char)firstBytes[i];
        if (first != '\r' && first != 0x1A) skipped.add(first);
    }
    const char* const buffer = file->buffer;
    const char* const filled = buffer + file->filled;
    const char* start = buffer + file->next;   // the first byte of the line looked at
    if (start == filled || !skipped.has((unsigned char)*start)) return;
    // The bytes below 1Bh from start on, word by word, each marked one
    // looked at in turn: the LF or the CR of a CR LF ends the line; other
    // bytes below 1Bh are bytes of the line, and so is an ESC endMarks may
    // mark above one; Ctrl-Z would end the piece before the line, another
    // CR drop a byte: such a line, or one that goes on in the next block, is
    // left to readTextLine. The words are read whole, two at a time: the
    // bytes past filled are in the buffer too (it has a word more than a
    // block), and never taken. The bytes of the first word before start are
    // made FFh, which is no mark and borrows nothing.
    const char* at = buffer + ((start - buffer) & -wordSize);
    int before = (int)(start - at);
    Word marks = endMarks(wordAt(at) | (before ? ((Word)1 << 8 * before) - 1 : 0));
    for (;;) {
        while (!marks) {
            at += wordSize;
            if (at >= filled) {
                file->next = (int)(start - buffer);
                return;
            }
            Word first = endMarks(wordAt(at)), second = endMarks(wordAt(at + wordSize));
            if (first) {
                marks = first;
            } else {
                at += wordSize;
                marks = second;
            }
        }
        const char* end = at + lowestMark(marks);
        marks &= marks - 1;
        if (end < start) continue;   // the LF of a CR LF already taken
        if (end >= filled) break;
        char c = *end;
        if (c == '\n' || (c == '\r' && end + 1 < filled && end[1] == '\n')) {
            // One piece if its bytes (a CR before the LF dropped) and the NUL
            // fit the caller's buffer.
            if (end + 1 - start > capacity - 1) break;
            start = end + 1 + (c == '\r');
            if (start == filled || !skipped.has((unsigned char)*start)) break;
        } else if (c == '\r' || c == 0x1A) {
            break;
        }
    }
    file->next = (int)(start - buffer);
}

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
