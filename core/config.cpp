#include "core/config.h"

#include "core/messages.h"
#include "core/text.h"
#include "platform/platform.h"

namespace {

const int pieceSize = limits::configPieceSize;

bool isIgnored(char first) {
    return first == '\n' || first == '\r' || first == ' ' || first == '%' ||
           first == ':' || first == ';' || first == '\0';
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

[[noreturn]] void configUnreadable() {
    writeConsole(MSG_CONFIG_UNREADABLE);
    exitProgram(exitNoConfig);
}

// The file of that name in the program's directory, or no file; a
// directory too long to name it gives no file, never one from elsewhere.
FileHandle openConfigFile(const char* programDir, const char* name) {
    char path[pathSize];
    if (!programDir || !copyText(path, pathSize, programDir) || !appendText(path, pathSize, name))
        return nullptr;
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
    FileHandle file = openConfigFile(programDir, port::configName);
    if (!file && port::otherConfigName) file = openConfigFile(programDir, port::otherConfigName);
    if (!file) configUnreadable();

    table->entryCount = 0;
    char piece[pieceSize];
    while (readTextLine(file, piece, pieceSize)) {
        if (table->entryCount >= maxDomainEntries) break;
        if (isIgnored(piece[0])) continue;
        DomainEntry& entry = table->entries[table->entryCount++];
        entry.domain[0] = '\0';
        entry.outbound[0] = '\0';
        const char* p = piece;
        takeField(p, entry.domain, domainSize);
        takeField(p, entry.outbound, pathSize);
        upperCase(entry.domain);
        if (port::upperCaseBase) upperCase(entry.outbound);
    }
    closeFile(file);
}

SelectedOutbound selectOutbound(const DomainTable& table, const NodeAddress& address) {
    // An address without a zone takes the first entry (an empty base when
    // the file has none). An empty domain abbreviates every domain, so an
    // address with a zone and no domain takes the first entry as well.
    if (address.zone == 0) {
        return {table.entryCount > 0 ? table.entries[0].outbound : "", 1};
    }
    const DomainEntry* entry = findDomain(table, address.domain);
    if (!entry) {
        writeConsole(MSG_DOMAIN_NOT_FOUND);
        exitProgram(exitUnknownDomain);
    }
    return {entry->outbound, (QInt)(entry == &table.entries[0])};
}
