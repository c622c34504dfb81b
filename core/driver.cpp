#include "core/driver.h"

#include "core/address.h"
#include "core/config.h"
#include "core/messages.h"
#include "core/outbound.h"
#include "core/text.h"
#include "core/types.h"
#include "platform/platform.h"

PollRequest pollRequest;

namespace {

using limits::keywordSize;

void showUsage() {
    writeConsole(MSG_USAGE_1);
    writeConsole(MSG_USAGE_2);
    writeConsole(MSG_USAGE_3);
    writeConsole(MSG_USAGE_4);
    writeConsole(MSG_USAGE_5);
    writeConsole(MSG_USAGE_6);
    writeConsole(MSG_USAGE_7);
}

// The upper-cased word, or false when it does not fit the keyword buffer
// (such a word matches no keyword).
bool takeKeyword(char* keyword, const char* word) {
    if (!copyText(keyword, keywordSize, word)) return false;
    upperCase(keyword);
    return true;
}

void parseAddressOrDie(const char* text) {
    if (!parseNodeAddress(text, &pollRequest.address)) {
        writeConsole(MSG_ILLEGAL_ADDRESS);
        writeConsole(MSG_ADDRESS_NEEDED);
        exitProgram(exitIllegalAddress);
    }
    upperCase(pollRequest.address.domain);
}

void parseCommandLine(int argc, char** argv) {
    (void)argc;
    char keyword[keywordSize];
    if (!takeKeyword(keyword, argv[1]) || !abbreviates(keyword, "POLL")) {
        pollRequest.command = Invalid;
        return;
    }
    pollRequest.command = Poll;

    const char* addressWord = argv[3];
    if (!takeKeyword(keyword, argv[2])) {
        pollRequest.flavour = Normal;
        addressWord = argv[2];
    } else if (abbreviates(keyword, "CRASH")) {
        pollRequest.flavour = Crash;
    } else if (abbreviates(keyword, "HOLD")) {
        pollRequest.flavour = Hold;
    } else if (abbreviates(keyword, "DIRECT")) {
        pollRequest.flavour = Direct;
    } else if (abbreviates(keyword, "NORMAL")) {
        pollRequest.flavour = Normal;
    } else {
        pollRequest.flavour = Normal;   // no flavour word: it is the address
        addressWord = argv[2];
    }
    parseAddressOrDie(addressWord);
}

void printFlavourLine() {
    static const char* const formats[] = {MSG_STATUS_HOLD, MSG_STATUS_NORMAL,
                                          MSG_STATUS_DIRECT, MSG_STATUS_CRASH};
    const NodeAddress& a = pollRequest.address;
    printConsole(formats[pollRequest.flavour & 3], a.zone, a.net, a.node, a.point, a.domain);
}

// The directory part of the program's path, up to and including its last
// separator, or empty. False when it does not fit in pathSize bytes.
bool takeProgramDir(char* programDir, const char* programPath) {
    int end = 0;
    for (int i = 0; programPath[i]; ++i) {
        if (isSeparator(programPath[i])) end = i + 1;
    }
    if (end >= pathSize) return false;
    for (int i = 0; i < end; ++i) programDir[i] = programPath[i];
    programDir[end] = '\0';
    return true;
}

}  // namespace

int quorlixMain(int argc, char** argv) {
    writeConsole(MSG_BANNER);
    writeConsole(MSG_TAGLINE);
    pollRequest.primaryOutbound = 0;
    if (argc < 4) {
        showUsage();
        exitProgram(exitBadCommandLine);
    }
    char programDir[pathSize];
    // A directory that does not fit cannot be named, nor one of a startup
    // that has no program path to give, and the configuration must never be
    // taken from anywhere else: readConfiguration then fails.
    bool dirFits = argv[0] && takeProgramDir(programDir, argv[0]);

    parseCommandLine(argc, argv);
    if (pollRequest.command == Invalid) {
        showUsage();
        exitProgram(exitBadCommandLine);
    }
    writeConsole(MSG_STATUS);
    writeConsole(MSG_STATUS_POLL);
    printFlavourLine();

    readConfiguration(dirFits ? programDir : nullptr);
    selectOutbound(&pollRequest);
    createPollFile();
    return exitDone;
}
