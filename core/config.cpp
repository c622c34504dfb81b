#include "core/config.h"

#include "core/messages.h"
#include "core/text.h"
#include "platform/platform.h"

namespace {

const int pieceSize = limits::configPieceSize;

// The first bytes of the lines that are no entry: blank, comment or empty.
const char ignoredFirstBytes[] = {'\n', '\r', ' ', '%', ':', ';', '\0'};

bool isIgnored(char first) {
    for (char c : ignoredFirstBytes) {
        if (first == c) return true;
    }
    return false;
}

// Copies the next run of non-white-space bytes from *p into field (size
// bytes); a longer run keeps what fits. Leaves field alone if there is none.
void takeField(const char*& p, char* field, int size) {
    while (isWhiteSpace(*p)) ++p;
    if (!*p) return;
    int n = 0;
    for (; *p && !isWhiteSpace(*p); ++p) {
        if (n < size - 1) field[n++] = *p;
    }
    field[n] = '\0';
}

// The entry's default zone: its third field when that is 1 to 5 decimal
// digits of a value from 1 to 32767, as binkd's `domain NAME PATH ZONE`
// line gives it; 0 (none) for any other text or none.
QInt takeZone(const char* p) {
    while (isWhiteSpace(*p)) ++p;
    int zone = 0, digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (++digits > 5) return 0;
        zone = zone * 10 + (*p - '0');
    }
    if (*p && !isWhiteSpace(*p)) return 0;
    return zone <= 32767 ? (QInt)zone : 0;
}

[[noreturn]] void configUnreadable() {
    writeConsole(Console::failure, MSG_CONFIG_UNREADABLE);
    exitProgram(exitNoConfig);
}

// The file of that name in the directory of directoryLength bytes at the
// start of directory, or no file; a directory too long to name it gives
// no file, never one from elsewhere.
FileHandle openConfigFile(const char* directory, int directoryLength, const char* name) {
    char path[pathSize];
    if (!directory || directoryLength >= pathSize) return nullptr;
    for (int i = 0; i < directoryLength; ++i) path[i] = directory[i];
    if (appendAt(path, directoryLength, pathSize, name) < 0) return nullptr;
    return openTextFile(path);
}

// The first entry whose domain the address's domain abbreviates, or null.
const DomainEntry* findDomain(const DomainTable& table, const char* domain) {
    for (QInt i = 0; i < table.entryCount; ++i) {
        if (abbreviates(domain, table.entries[i].domain)) return &table.entries[i];
    }
    return nullptr;
}

}  // namespace

void readConfiguration(const char* programDir, DomainTable* table) {
    readConfigurationIn(programDir, programDir ? textLength(programDir) : 0, table);
}

// Never inlined into the run: its buffers (the piece, the reader's) then
// leave the stack before the poll file's code takes it, which keeps a run
// off one more stack page more often.
__attribute__((noinline)) void readConfigurationIn(const char* directory, int directoryLength,
                                                   DomainTable* table) {
    FileHandle file = openConfigFile(directory, directoryLength, port::configName);
    if (!file && port::otherConfigName) {
        file = openConfigFile(directory, directoryLength, port::otherConfigName);
    }
    if (!file) configUnreadable();

    table->entryCount = 0;
    char piece[pieceSize];
    // Where a piece stands in its line. A piece that fills the buffer and
    // does not end in a line feed begins a line too long to read: neither it
    // nor the pieces after it up to the one that ends the line are entries.
    // The buffer's last byte is written (with the NUL) only by a piece that
    // fills it.
    enum { lineStart, fileStart, longLine } at = fileStart;
    for (;;) {
        // The ignored lines the next pieces would be, passed over at once
        // where the port scans words.
        if (port::skipByWords && at == lineStart) {
            skipLines(file, pieceSize, ignoredFirstBytes, (int)sizeof ignoredFirstBytes);
        }
        piece[pieceSize - 1] = '\1';
        if (!readTextLine(file, piece, pieceSize)) break;
        // A file saved as UTF-8 may begin with a byte order mark.
        const char* text = piece;
        if (at == fileStart && abbreviates("\xEF\xBB\xBF", piece)) text += 3;
        bool restOfLongLine = at == longLine;
        at = piece[pieceSize - 1] == '\0' && piece[pieceSize - 2] != '\n' ? longLine : lineStart;
        if (restOfLongLine || at == longLine) continue;
        if (table->entryCount >= maxDomainEntries) break;
        if (isIgnored(text[0])) continue;
        DomainEntry& entry = table->entries[table->entryCount++];
        entry.domain[0] = '\0';
        entry.outbound[0] = '\0';
        takeField(text, entry.domain, domainSize);
        takeField(text, entry.outbound, pathSize);
        entry.defaultZone = takeZone(text);
        upperCase(entry.domain);
        if (port::upperCaseBase) upperCase(entry.outbound);
    }
    closeFile(file);
}

SelectedOutbound selectOutbound(const DomainTable& table, const NodeAddress& address) {
    // Completed as binkd completes an address: a domain names its entry,
    // whatever the zone, and an address without a zone is in that entry's
    // own zone; a zone without a domain is in the entry whose default zone
    // it is, else in the first.
    QInt zone = address.zone;
    const DomainEntry* first = &table.entries[0];
    const DomainEntry* entry = nullptr;
    if (address.domain[0]) {
        entry = findDomain(table, address.domain);
    } else if (zone == 0) {
        // Neither: the first entry's base (an empty one when the file has
        // no entry).
        return {table.entryCount ? first->outbound : "", true};
    } else {
        for (QInt i = 0; i < table.entryCount && !entry; ++i) {
            if (table.entries[i].defaultZone == zone) entry = &table.entries[i];
        }
        if (!entry && table.entryCount) entry = first;
    }
    if (!entry) {
        writeConsole(Console::failure, MSG_DOMAIN_NOT_FOUND);
        exitProgram(exitUnknownDomain);
    }
    // The directory of an entry's default zone is its base, as binkd reads
    // it; without one, the first entry's base holds every zone.
    QInt own = entry->defaultZone;
    bool inBase = zone == 0 || (own ? zone == own : entry == first);
    return {entry->outbound, inBase};
}
