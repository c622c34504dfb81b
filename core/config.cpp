#include "core/config.h"

#include "core/messages.h"
#include "core/text.h"
#include "platform/platform.h"

DomainTable domainTable;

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

}  // namespace

void readConfiguration(const char* programDir) {
    FileHandle file = openConfigFile(programDir, port::configName);
    if (!file && port::otherConfigName) file = openConfigFile(programDir, port::otherConfigName);
    if (!file) configUnreadable();

    domainTable.entryCount = 0;
    char piece[pieceSize];
    while (readTextLine(file, piece, pieceSize)) {
        if (domainTable.entryCount >= maxDomainEntries) break;
        if (isIgnored(piece[0])) continue;
        DomainEntry& entry = domainTable.entries[domainTable.entryCount++];
        const char* p = piece;
        takeField(p, entry.domain, domainSize);
        takeField(p, entry.outbound, pathSize);
        upperCase(entry.domain);
        if (port::upperCaseBase) upperCase(entry.outbound);
    }
    closeFile(file);
}

bool findDomain(const char* domain) {
    for (QInt i = 0; i < domainTable.entryCount; ++i) {
        const DomainEntry& entry = domainTable.entries[i];
        if (!abbreviates(domain, entry.domain)) continue;
        copyText(pollRequest.outboundBase, pathSize, entry.outbound);
        if (i == 0) pollRequest.primaryOutbound = 1;
        return true;
    }
    return false;
}

void selectOutbound(PollRequest* request) {
    if (request->address.zone == 0) {
        copyText(request->outboundBase, pathSize, domainTable.entries[0].outbound);
        request->primaryOutbound = 1;
        return;
    }
    if (!findDomain(request->address.domain)) {
        writeConsole(MSG_DOMAIN_NOT_FOUND);
        exitProgram(exitUnknownDomain);
    }
}
