#include "core/driver.h"

#include "core/address.h"
#include "core/config.h"
#include "core/messages.h"
#include "core/outbound.h"
#include "core/text.h"
#include "core/types.h"
#include "platform/platform.h"

namespace {

// True when word, its small letters read as capitals, abbreviates keyword
// (written in capitals); a word longer than the keyword abbreviates none.
bool abbreviatesKeyword(const char* word, const char* keyword) {
    for (int i = 0;; ++i) {
        char c = word[i];
        if (!c) return true;
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        if (c != keyword[i]) return false;
    }
}

// The flavour words, in the order they are tried: an empty word
// abbreviates them all and is CRASH.
struct FlavourWord {
    const char* word;
    Flavour flavour;
};
const FlavourWord flavourWords[] = {
    {"CRASH", Crash}, {"HOLD", Hold}, {"DIRECT", Direct}, {"NORMAL", Normal}};

// A run that goes no further than its command line: the banner on the
// report console, then text on the failure console; the run ends with code.
[[noreturn]] void refuseCommandLine(const char* text, ExitCode code) {
    writeConsole(Console::report, MSG_BANNER);
    writeConsole(Console::failure, text);
    exitProgram(code);
}

void parseAddressOrDie(const char* text, NodeAddress* address) {
    if (!parseNodeAddress(text, address)) refuseCommandLine(MSG_ILLEGAL_ADDRESS, exitIllegalAddress);
    upperCase(address->domain);
}

// The request of the three words after the program name (argv[1] to
// argv[3]); its command is Invalid when the action word is not POLL. An
// illegal address ends the run with 98.
PollRequest parseCommandLine(char** argv) {
    PollRequest request = {};
    if (!abbreviatesKeyword(argv[1], "POLL")) {
        request.command = Invalid;
        return request;
    }
    request.command = Poll;

    // No flavour word: it is the address.
    request.flavour = Normal;
    const char* addressWord = argv[2];
    for (const FlavourWord& f : flavourWords) {
        if (abbreviatesKeyword(argv[2], f.word)) {
            request.flavour = f.flavour;
            addressWord = argv[3];
            break;
        }
    }
    parseAddressOrDie(addressWord, &request.address);
    return request;
}

// The banner and the status line, in one text: nothing comes between them
// on either console, and one text is one call to the system.
void printBannerAndFlavourLine(const PollRequest& request) {
    static const char* const formats[] = {"%s" MSG_STATUS_HOLD, "%s" MSG_STATUS_NORMAL,
                                          "%s" MSG_STATUS_DIRECT, "%s" MSG_STATUS_CRASH};
    static_assert(sizeof formats / sizeof formats[0] == limits::flavourCount,
                  "one status format for each Flavour");
    const NodeAddress& a = request.address;
    printConsole(Console::report, formats[request.flavour & 3], MSG_BANNER, a.zone, a.net, a.node,
                 a.point, a.domain);
}

// GNU's two questions where the port answers them (port::helpAndVersion),
// each as the first and only argument: the answer on the report console,
// exit code 0. Every other command line is a run.
[[maybe_unused]] void answerQuestions(int argc, char** argv) {
    if (argc != 2) return;
    if (sameText(argv[1], "--help")) {
        writeConsole(Console::report, MSG_BANNER);
        writeConsole(Console::report, MSG_CALLING_SYNTAX);
        exitProgram(exitDone);
    }
    if (sameText(argv[1], "--version")) {
        writeConsole(Console::report, MSG_VERSION_LINE);
        exitProgram(exitDone);
    }
}

}  // namespace

int quorlixMain(int argc, char** argv) {
    if constexpr (port::helpAndVersion) answerQuestions(argc, argv);
    if (argc < 4) refuseCommandLine(MSG_USAGE, exitBadCommandLine);
    const PollRequest request = parseCommandLine(argv);
    if (request.command == Invalid) refuseCommandLine(MSG_USAGE, exitBadCommandLine);
    printBannerAndFlavourLine(request);

    // Static: the table is larger than the DOS stack can spare. Each run
    // sets its count and every entry it uses.
    static DomainTable table;
    // The configuration lies in the directory part of the program's path,
    // up to and including its last separator, or in the current directory.
    // A directory that does not fit cannot be named, and the configuration
    // must never be taken from anywhere else: readConfigurationIn then
    // fails. So does a program whose startup could not name its own file
    // (null).
    const char* programPath = argv[0];
    int directoryEnd = programPath ? directoryLength(programPath) : 0;
    readConfigurationIn(programPath, directoryEnd, &table);
    const SelectedOutbound outbound = selectOutbound(table, request.address);
    // Only where the port has it: the others have no such operation.
    if constexpr (port::filesHaveOwners) enterOutbound(outbound.outboundBase);
    createPollFile(request, outbound);
    return exitDone;
}
