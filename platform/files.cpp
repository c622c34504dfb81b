// The open-file list and the text-mode line reader, shared by every back-end.
#include "platform/platform.h"
#include "platform/system.h"

typedef __UINTPTR_TYPE__ Word;   // a machine word, as the reader moves and scans bytes

namespace {

// A QUORLIX.CTL may hold thousands of comment lines, all read through to
// their ends: blocks of some kilobytes keep that to a few dozen reads. On
// word boundaries (on those of the 64-byte blocks where skipLines scans
// them, each block in one line of the processor's cache), so that the scan
// reads whole words or blocks and never past the buffer's end. The run
// reads one file at a time (the configuration, closed before the poll file
// is made; nothing is ever written through a buffer of ours), so one
// buffer serves every file read, and the records of the open files take
// a few bytes beside the rest of the program's data: a run touches no page
// of memory for a file it does not read.
alignas(port::skipByWords ? 64 : alignof(Word)) char
    readBuffer[port::readBlockSize + (port::skipByWords ? sizeof(Word) : 0)];

}  // namespace

struct OpenFile {
    bool inUse;
    bool failed;            // a read error was seen: every later read fails
    SysFile system;
    int next;               // next unread byte in the read buffer
    int filled;             // bytes in the read buffer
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
        int got = sysRead(file.system, readBuffer, port::readBlockSize);
        if (got < 0 || got > port::readBlockSize) {
            file.failed = true;
            return -2;
        }
        if (got == 0) return -1;
        file.next = 0;
        file.filled = got;
    }
    return (unsigned char)readBuffer[file.next++];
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
// A processor without an instruction that counts trailing zeros (RISC-V
// without Zbb) would call the compiler's library for it: there the lowest
// mark alone, shifted to the lowest bit of its byte, times a word whose
// bytes count down from the lowest, leaves the place in the top byte.
__attribute__((always_inline)) inline int lowestMark(Word marks) {
#if defined(__riscv) && !defined(__riscv_zbb)
    const Word places = (Word)(0x0001020304050607ULL >> (64 - 8 * wordSize));
    return (int)((((marks & -marks) >> 7) * places) >> (8 * wordSize - 8));
#else
    return (wordSize > 4 ? __builtin_ctzll(marks) : __builtin_ctz((unsigned)marks)) / 8;
#endif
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
    const char* next = readBuffer + file.next;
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
    __builtin_memcpy(&word, __builtin_assume_aligned(at, sizeof(Word)), wordSize);
    if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) {
        word = wordSize > 4 ? (Word)__builtin_bswap64(word) : (Word)__builtin_bswap32((unsigned)word);
    }
    return word;
}

// A set of bytes, a flag for each: one load to look a byte up.
struct ByteSet {
    bool in[256];
    void add(unsigned char byte) { in[byte] = true; }
    bool has(unsigned char byte) const { return in[byte]; }
};

// What skipLines asks of each line: its first byte one of skipped, and no
// longer than readTextLine with capacity delivers whole.
struct LineRules {
    ByteSet skipped;
    QInt capacity;
};

// How the scans see a line. readTextLine ends a piece at a LF (kept) or a
// Ctrl-Z (not kept), wherever they stand, a CR before them or not: a CR is
// dropped and the byte after it taken as it is, so that CRs only make a
// piece shorter than its bytes. A line is passed over when it ends in a LF
// with no Ctrl-Z in it, the byte after that LF begins another line of
// skipped, and its bytes up to the LF, CRs counted, fit capacity less the
// NUL (then readTextLine's piece of it, a CR or two fewer, fits too). Any
// other line is left to readTextLine: one with a Ctrl-Z, one whose bytes
// fill the caller's buffer, one that goes on past what was read. A Ctrl-Z
// is put just past the bytes read (the buffer has room for it), so that
// each scan ends there at the latest.
const char endOfBytes = 0x1A;

// The scan of skipLines a word at a time, from start (the first byte of a
// line, one of rules.skipped); returns where the first line it leaves
// begins. The bytes below 1Bh from start on are looked at in turn: a LF or
// a Ctrl-Z ends the line, any other (a CR, a tab, an ESC endMarks marked
// above one of them) is a byte of it. The bytes of the first word before
// start are made FFh, which is no mark and borrows nothing; the words lie
// on word boundaries of the buffer, and the one with the Ctrl-Z past the
// bytes read is in it.
const char* skipWordByWord(const char* buffer, const char* start, const LineRules& rules) {
    const char* at = buffer + ((start - buffer) & -wordSize);
    int before = (int)(start - at);
    Word marks = endMarks(wordAt(at) | (before ? ((Word)1 << 8 * before) - 1 : 0));
    for (;;) {
        while (!marks) {
            at += wordSize;
            marks = endMarks(wordAt(at));
        }
        const char* end = at + lowestMark(marks);
        marks &= marks - 1;
        char c = *end;
        if (c == 0x1A) return start;
        if (c == '\n') {
            if (end - start > rules.capacity - 2) return start;
            start = end + 1;
            if (!rules.skipped.has((unsigned char)*start)) return start;
        }
    }
}

typedef unsigned long long BlockBits;   // a bit for each byte of a block, the first lowest
const int blockSize = 64;
static_assert(port::readBlockSize % blockSize == 0, "a read block is whole blocks");

// The place in its block of the first byte that bits (not 0) marks, of
// the width of a pointer, so that it adds to one as it is. On x86-64 one
// tzcnt, written out: from __builtin_ctzll, g++ -O2 widens the count's int
// to 64 bits with a movslq and clears the register it writes with an xor
// before each tzcnt (against a false dependency of some Intel processors
// on that register, which -Os leaves as it is), two instructions more for
// every line the scan takes. A processor without BMI1 runs the same bytes
// as bsf, which gives the same place where bits is not 0.
__attribute__((always_inline)) inline __SIZE_TYPE__ firstMarked(BlockBits bits) {
#if defined(__x86_64__)
    BlockBits place;
    asm("tzcnt %1, %0" : "=r"(place) : "r"(bits));
    return place;
#else
    return (unsigned)__builtin_ctzll(bits);
#endif
}

// Where the processor compares 16 bytes at once (SSE2, which every x86-64
// has), the scan takes the buffer in blocks of 64 bytes, each turned into
// a bit for every byte that is a LF or a Ctrl-Z: a run of comment lines
// costs a few instructions for each 16 bytes (each 32 with AVX2, below)
// and a few for each line. Elsewhere it goes word by word.
#if defined(__SSE2__)
const bool byBlocks = true;

typedef char Bytes16 __attribute__((vector_size(16)));

Bytes16 bytesAt(const char* at) {
    Bytes16 bytes;
    __builtin_memcpy(&bytes, at, sizeof bytes);
    return bytes;
}

// LF (0Ah) and Ctrl-Z (1Ah) are the two bytes that are LF without bit 4.
// The two constants are made once, before the scan, and kept in their
// registers: hidden from the compiler, which would otherwise make them
// again in every block to spare a register.
struct Blocks16 {
    Bytes16 noBit4, lineFeeds;
    Blocks16() : noBit4(Bytes16{} + (char)~0x10), lineFeeds(Bytes16{} + '\n') {
        asm("" : "+x"(noBit4), "+x"(lineFeeds));
    }
    __attribute__((always_inline)) unsigned lineEnds16(const char* at) const {
        return (unsigned)__builtin_ia32_pmovmskb128((Bytes16)((bytesAt(at) & noBit4) == lineFeeds));
    }
    // The LFs and Ctrl-Zs of the block at at.
    __attribute__((always_inline)) BlockBits lineEnds(const char* at) const {
        unsigned low = lineEnds16(at) | lineEnds16(at + 16) << 16;
        unsigned high = lineEnds16(at + 32) | lineEnds16(at + 48) << 16;
        return low | (BlockBits)high << 32;
    }
};
#else
const bool byBlocks = false;
struct Blocks16 {
    BlockBits lineEnds(const char*) const { return 0; }
};
#endif

// A LF and the first byte of the line after it, read at once.
typedef unsigned short BytePair;

BytePair pairAt(const char* at) {
    BytePair pair;
    __builtin_memcpy(&pair, at, sizeof pair);
    return pair;
}

// A line that ends in the block where it begins or in the next is
// shorter than two blocks: where capacity leaves this much, only a line
// that goes on over a whole block may be too long.
const QInt blocksReach = 2 * blockSize - 2;

// The scan of skipWordByWord, block by block (Blocks: lineEnds of a
// block), for a caller's buffer that takes lines of blocksReach bytes. The
// blocks lie on 64-byte steps of the buffer (a whole number of them in
// it), and the bytes of a block before start are never taken. A block that
// begins at filled or past it is not read; in one before, the Ctrl-Z at
// filled ends the scan. A line mostly begins as the one before it: where
// its end is a LF followed by the first byte of the line at start (two
// bytes read at once; a Ctrl-Z never passes for that LF), that is all that
// is looked at for it; any other end is looked at byte by byte.
template <typename Blocks>
inline const char* skipBlocks(const char* buffer, const char* filled, const char* start,
                              const LineRules& rules) {
    // The furthest place for the LF of the line looked at, which begins
    // reach bytes before it: the line is kept as last - reach.
    const QInt reach = rules.capacity - 2;
    const char* last = start + reach;
    const char usualBytes[2] = {'\n', *start};
    const BytePair usual = pairAt(usualBytes);
    const Blocks blocks;
    const char* at = buffer + ((start - buffer) & -blockSize);
    BlockBits ends = blocks.lineEnds(at) & ~(BlockBits)0 << (start - at);
    for (;;) {
        if (__builtin_expect(!ends, 0)) {
            do {
                at += blockSize;
                if (at >= filled) return last - reach;
                ends = blocks.lineEnds(at);
            } while (!ends);
            if (at + firstMarked(ends) > last) return last - reach;   // too long
        }
        const BlockBits all = ends;
        const char* end;
        do {
            end = at + firstMarked(ends);
            if (__builtin_expect(pairAt(end) != usual, 0)) {
                if (*end != '\n') {   // a Ctrl-Z: the line is kept
                    BlockBits before = all & ~ends;   // the ends before this one
                    return before ? at + blockSize - __builtin_clzll(before) : last - reach;
                }
                if (!rules.skipped.has((unsigned char)end[1])) return end + 1;
            }
        } while (ends &= ends - 1);
        last = end + 1 + reach;
        at += blockSize;
        if (at >= filled) return last - reach;
        ends = blocks.lineEnds(at);
    }
}

__attribute__((flatten)) const char* skipBlockByBlock(const char* buffer, const char* filled,
                                                      const char* start, const LineRules& rules) {
    return skipBlocks<Blocks16>(buffer, filled, start, rules);
}

// Where the processor compares 32 bytes at once (AVX2, which the
// processor is asked for once a run), the same scan in half the
// instructions for each block, all of them in one function compiled for
// AVX2 and BMI1 (which every processor with AVX2 has: a bit scan in one
// instruction).
#if defined(__SSE2__) && defined(__x86_64__)
typedef char Bytes32 __attribute__((vector_size(32)));

struct Blocks32 {
    Bytes32 noBit4, lineFeeds;
    __attribute__((target("avx2"))) Blocks32()
        : noBit4(Bytes32{} + (char)~0x10), lineFeeds(Bytes32{} + '\n') {
        asm("" : "+x"(noBit4), "+x"(lineFeeds));
    }
    __attribute__((target("avx2"))) unsigned lineEnds32(const char* at) const {
        Bytes32 bytes;
        __builtin_memcpy(&bytes, at, sizeof bytes);
        return (unsigned)__builtin_ia32_pmovmskb256((Bytes32)((bytes & noBit4) == lineFeeds));
    }
    __attribute__((target("avx2"))) BlockBits lineEnds(const char* at) const {
        return lineEnds32(at) | (BlockBits)lineEnds32(at + 32) << 32;
    }
};

__attribute__((target("avx2,bmi"), flatten)) const char* skipWideBlocks(
    const char* buffer, const char* filled, const char* start, const LineRules& rules) {
    const char* kept = skipBlocks<Blocks32>(buffer, filled, start, rules);
    __builtin_ia32_vzeroupper();   // no 32-byte state left to slow the code after it
    return kept;
}

// cpuid's four registers for a leaf.
struct Cpuid {
    unsigned a, b, c, d;
};
Cpuid cpuid(unsigned leaf) {
    Cpuid r;
    asm("cpuid" : "=a"(r.a), "=b"(r.b), "=c"(r.c), "=d"(r.d) : "a"(leaf), "c"(0));
    return r;
}

// Whether the processor has AVX2 and BMI1 and the system keeps the 32-byte
// registers (AVX and OSXSAVE, and XCR0's SSE and AVX state). Asked once a
// run, and only of a run that scans: under a hypervisor each cpuid costs
// a microsecond or so.
signed char wideBlocks;   // 0 not asked yet, 1 no, 2 yes
bool byWideBlocks() {
    if (!wideBlocks) {
        wideBlocks = 1;
        // A processor with AVX has cpuid's leaf 7 (its XSAVE leaf is 13).
        Cpuid features = cpuid(1);
        if ((features.c >> 27 & 1) && (features.c >> 28 & 1)) {
            unsigned saved, high;
            asm("xgetbv" : "=a"(saved), "=d"(high) : "c"(0));
            Cpuid more = cpuid(7);
            if ((saved & 6) == 6 && (more.b >> 5 & 1) && (more.b >> 3 & 1)) wideBlocks = 2;
        }
    }
    return wideBlocks == 2;
}

// The block scan for this processor.
const char* scanByBlocks(const char* buffer, const char* filled, const char* start, const LineRules& rules) {
    return byWideBlocks() ? skipWideBlocks(buffer, filled, start, rules)
                          : skipBlockByBlock(buffer, filled, start, rules);
}
#else
const char* scanByBlocks(const char* buffer, const char* filled, const char* start, const LineRules& rules) {
    return skipBlockByBlock(buffer, filled, start, rules);
}
#endif

}  // namespace

void skipLines(FileHandle file, QInt capacity, const char* firstBytes, int count) {
    if (!file || file->failed) return;
    char* const buffer = readBuffer;
    char* const filled = buffer + file->filled;
    const char* start = buffer + file->next;   // the first byte of the line looked at
    // Nothing read that is not taken yet (a short file read to its end, as
    // most configurations are after their entry): nothing to look at.
    if (start == filled) return;
    // A CR first is dropped and makes the next byte the first; Ctrl-Z
    // first ends the file: such a line is left to readTextLine (and the
    // Ctrl-Z put past the bytes read is never the first byte of one taken).
    LineRules rules = {{}, capacity};
    for (int i = 0; i < count; ++i) {
        unsigned char first = (unsigned char)firstBytes[i];
        if (first != '\r' && first != 0x1A) rules.skipped.add(first);
    }
    if (!rules.skipped.has((unsigned char)*start)) return;
    static_assert(!port::skipByWords || sizeof readBuffer > port::readBlockSize,
                  "room for the Ctrl-Z past a whole block");
    *filled = endOfBytes;
    start = byBlocks && capacity - 2 >= blocksReach ? scanByBlocks(buffer, filled, start, rules)
                                                    : skipWordByWord(buffer, start, rules);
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
