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

// Each appends piece to path, whose text is length bytes long, and returns
// the new length. A piece that would take the path past 253 characters is
// not appended: the run ends, reporting the path as built so far.
int appendDirectoryPiece(char* path, int length, const char* piece) {
    length = appendAt(path, length, pathSize, piece);
    if (length < 0) noDirectory(path);
    return length;
}

int appendFilePiece(char* path, int length, const char* piece) {
    length = appendAt(path, length, pathSize, piece);
    if (length < 0) noPollFile(path);
    return length;
}

// Where the names of the outbound directory and the point directory end in
// the path, outermost first, and how often the run made them again.
struct Directories {
    int ends[2];
    int count;
    int remakes;
};

// True when the directory whose name ends at end in path is there: made
// now, or found when making it fails (another run, or the mailer, may make
// it at the same moment). The outermost one is there on every run but the
// first: it is looked for before it is made (lookFirst), the others are
// made at once. path is left as it was.
bool haveDirectory(char* path, int end, bool lookFirst) {
    char kept = path[end];
    path[end] = '\0';
    bool there = (lookFirst && entryExists(path, fileOrDirectory)) || makeDirectory(path) ||
                 entryExists(path, fileOrDirectory);
    path[end] = kept;
    return there;
}

// Makes the directories of path from the one numbered from on, where they
// are missing. One that is not there when making it fails may have been
// taken away after another run made it, or its parent may have gone: they
// are made again from the outermost, up to limits::directoryRemakes times
// in a run. The outermost one's parent is the sysop's: when that one
// cannot be made, or after the last time, the run ends with 2.
void makeDirectories(char* path, Directories& made, int from) {
    for (int i = from; i < made.count; ++i) {
        if (haveDirectory(path, made.ends[i], i == 0)) continue;
        if (i == 0 || made.remakes++ == limits::directoryRemakes) {
            path[made.ends[i]] = '\0';
            noDirectory(path);
        }
        i = -1;
    }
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

    // A base read from the configuration always fits.
    int length = appendAt(path, 0, pathSize, outbound.outboundBase);
    int stem = length;
    while (stem > 0 && isSeparator(path[stem - 1])) {
        path[--stem] = '\0';
        if (!port::trailingSeparators) break;
    }
    // Nothing, or a drive alone, names the directory the run started in (or
    // the drive's current one): no poll is made there. A root's own zone
    // lies in the root itself.
    bool bare = stem == 0 || (port::drives && stem == 2 && path[1] == ':');

    int end = stem;
    if (!outbound.zoneInBase) {
        formatText(piece, pieceSize, ".%03x", address.zone);
        end = appendDirectoryPiece(path, end, piece);
        if (port::shortNames && !isShortName(path)) noDirectory(path);
    }
    if (bare && !(outbound.zoneInBase && stem < length)) noDirectory(path);

    Directories made;
    made.ends[0] = end;
    made.count = 1;
    made.remakes = 0;
    makeDirectories(path, made, 0);

    if (address.point != 0) {
        end = appendDirectoryPiece(path, end, separator);
        formatText(piece, pieceSize, "%04x%04x%s", address.net, address.node, port::pointSuffix);
        end = appendDirectoryPiece(path, end, piece);
        made.ends[made.count++] = end;
        makeDirectories(path, made, 1);
        formatText(piece, pieceSize, "0000%04x.", address.point);
    } else {
        formatText(piece, pieceSize, "%04x%04x.", address.net, address.node);
    }
    const char flavourLetter[2] = {port::flavourLetters[request.flavour & 3], '\0'};
    const char* const fileName[] = {separator, piece, flavourLetter, port::flowSuffix};
    for (const char* part : fileName) end = appendFilePiece(path, end, part);

    // The create comes before any test: it fails on any entry of that
    // name, which nothing here ever replaces. Only then the test tells a
    // flow file that is there (the poll is made) from an entry it does not
    // report: a hidden or system file, or a directory, fails every create.
    // Another run may have made the file and the mailer taken it away again
    // before the test, or a cleaner may have taken its directory: the
    // create is tried again, its directories made again where they are
    // gone, a bounded number of times.
    FileHandle file;
    for (int creates = 0;;) {
        file = createOutputFile(path);
        if (file) break;
        if (entryExists(path, fileOnly)) {
            printConsole(Console::report, MSG_POLL_EXISTS, path);
            return;
        }
        if (++creates == limits::flowFileCreates) noPollFile(path);
        makeDirectories(path, made, 0);
    }
    printConsole(Console::report, MSG_POLL_CREATED, path);
    closeFile(file);
}
