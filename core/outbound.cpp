#include "core/outbound.h"

#include "core/messages.h"
#include "core/text.h"
#include "core/types.h"
#include "platform/platform.h"

namespace {

const int pieceSize = limits::namePieceSize;
const char separator[2] = {port::separator, '\0'};

[[noreturn]] void noDirectory(const char* path) {
    printConsole(Console::failure, MSG_NO_DIRECTORY, path);
    exitProgram(exitNoDirectory);
}

[[noreturn]] void noPollFile(const char* path) {
    printConsole(Console::failure, MSG_POLL_FAILED, path);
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

// True when the directory of path, the part before nameStart (a
// separator, then the file's name), is there.
bool directoryOf(char* path, int nameStart) {
    char separator = path[nameStart - 1];
    path[nameStart - 1] = '\0';
    bool there = entryExists(path, true);
    path[nameStart - 1] = separator;
    return there;
}

// DOS cuts a longer name to 8.3 without an error (OTHER.1000 becomes
// OTHER.100, zone 256's directory), so the poll would land in another
// outbound: a zone-extended name must already be a valid 8.3 name.
bool isShortName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        // DOS itself ends a directory at either slash, whatever separator
        // the port writes, and C:NAME.EXT names a file too.
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    }
    const char* dot = findChar(name, '.');
    if (!dot || findChar(dot + 1, '.')) return false;
    return dot - name <= 8 && textLength(dot + 1) <= 3;
}

}  // namespace

void createPollFile(const PollRequest& request, const SelectedOutbound& outbound) {
    const NodeAddress& address = request.address;
    char path[pathSize];
    char piece[pieceSize];

    copyText(path, pathSize, outbound.outboundBase);
    int length = textLength(path);
    while (length > 0 && isSeparator(path[length - 1])) {
        path[--length] = '\0';
        if (!port::trailingSeparators) break;
    }

    if (!outbound.zoneInBase) {
        formatText(piece, pieceSize, ".%03x", address.zone);
        appendDirectoryPiece(path, piece);
        if (port::shortNames && !isShortName(path)) noDirectory(path);
    }
    ensureDirectory(path);

    if (address.point != 0) {
        appendDirectoryPiece(path, separator);
        formatText(piece, pieceSize, "%04x%04x%s", address.net, address.node, port::pointSuffix);
        appendDirectoryPiece(path, piece);
        ensureDirectory(path);
        formatText(piece, pieceSize, "0000%04x.", address.point);
    } else {
        formatText(piece, pieceSize, "%04x%04x.", address.net, address.node);
    }
    const char flavourLetter[2] = {port::flavourLetters[request.flavour & 3], '\0'};
    appendFilePiece(path, separator);
    int nameStart = textLength(path);
    appendFilePiece(path, piece);
    appendFilePiece(path, flavourLetter);
    appendFilePiece(path, port::flowSuffix);

    // Another run may make the flow file between our test and our create:
    // the poll is there, which is all this run asks. The mailer may take
    // that file away again before our next test: then, while the directory
    // is there, the create is tried again, a few times. Nothing is ever
    // replaced: a hidden or system file, or a directory of that name, is
    // never seen by the test and fails every create.
    FileHandle file = nullptr;
    for (int creates = 0; !file && !entryExists(path, false); ++creates) {
        if (creates == limits::flowFileCreates || (creates > 0 && !directoryOf(path, nameStart))) {
            noPollFile(path);
        }
        file = createOutputFile(path);
    }
    if (!file) {
        printConsole(Console::report, MSG_POLL_EXISTS, path);
        return;
    }
    printConsole(Console::report, MSG_POLL_CREATED, path);
    closeFile(file);
}
