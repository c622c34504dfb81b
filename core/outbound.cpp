#include "core/outbound.h"

#include "core/messages.h"
#include "core/text.h"
#include "core/types.h"
#include "platform/platform.h"

namespace {

const int pieceSize = 80;

[[noreturn]] void noDirectory(const char* path) {
    printConsole(MSG_NO_DIRECTORY, path);
    writeConsole(MSG_ABORTING);
    exitProgram(exitNoDirectory);
}

[[noreturn]] void noPollFile(const char* path) {
    printConsole(MSG_POLL_FAILED, path);
    exitProgram(exitNoPollFile);
}

// A piece that would take the path past 253 characters is not appended: the
// run ends, reporting the path as built so far.
void appendDirectoryPiece(char* path, const char* piece) {
    if (!appendText(path, pathSize, piece)) noDirectory(path);
}

void appendFilePiece(char* path, const char* piece) {
    if (!appendText(path, pathSize, piece)) noPollFile(path);
}

void ensureDirectory(const char* path) {
    if (entryExists(path, true)) return;
    if (makeDirectory(path)) return;
    // Another run (or the mailer) may have made it between the test and
    // our attempt: that is no failure.
    if (entryExists(path, true)) return;
    noDirectory(path);
}

#if QUORLIX_SHORT_NAMES
// DOS cuts a longer name to 8.3 without an error (OTHER.1000 becomes
// OTHER.100, zone 256's directory), so the poll would land in another
// outbound: a zone-extended name must already be a valid 8.3 name.
bool isShortName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    }
    const char* dot = findChar(name, '.');
    if (!dot || findChar(dot + 1, '.')) return false;
    return dot - name <= 8 && textLength(dot + 1) <= 3;
}
#endif

const char flavourLetters[][2] = {"H", "F", "D", "C"};   // by Flavour

}  // namespace

void createPollFile() {
    const PollRequest& request = pollRequest;
    const NodeAddress& address = request.address;
    char path[pathSize];
    char piece[pieceSize];

    copyText(path, pathSize, request.outboundBase);
    int length = textLength(path);
    if (length > 0 && path[length - 1] == '\\') path[length - 1] = '\0';

    if (!request.primaryOutbound) {
        formatText(piece, pieceSize, ".%03x", address.zone);
        appendDirectoryPiece(path, piece);
#if QUORLIX_SHORT_NAMES
        if (!isShortName(path)) noDirectory(path);
#endif
    }
    ensureDirectory(path);

    if (address.point != 0) {
        appendDirectoryPiece(path, "\\");
        formatText(piece, pieceSize, "%04x%04x.PNT", address.net, address.node);
        appendDirectoryPiece(path, piece);
        ensureDirectory(path);
        formatText(piece, pieceSize, "0000%04x.", address.point);
    } else {
        formatText(piece, pieceSize, "%04x%04x.", address.net, address.node);
    }
    appendFilePiece(path, "\\");
    appendFilePiece(path, piece);
    appendFilePiece(path, flavourLetters[request.flavour & 3]);
    appendFilePiece(path, "LO");

    if (entryExists(path, false)) {
        printConsole(MSG_POLL_EXISTS, path);
        return;
    }
    FileHandle file = createOutputFile(path);
    if (!file) noPollFile(path);
    printConsole(MSG_POLL_CREATED, path);
    closeFile(file);
}
