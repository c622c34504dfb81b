// The limits of a run, the same on every port. Sizes count bytes, the
// terminating NUL included.
//
// No C or C++ header is included, as in platform/target.h: the freestanding
// builds read this one too.
#ifndef QUORLIX_CORE_LIMITS_H
#define QUORLIX_CORE_LIMITS_H

namespace limits {

// Every path the core builds or reads: DOS's and OS/2's 253 characters.
constexpr int pathSize = 254;
// An address of at most 99 characters after the leading blanks is parsed;
// a longer one is refused, never cut.
constexpr int addressTextSize = 100;
// A domain: at most 8 characters, in the address and in the table.
constexpr int domainSize = 9;
// The configuration file is read in pieces of at most 249 characters.
constexpr int configPieceSize = 250;
// A formatted piece of an outbound name (".%03x", "%04x%04x.PNT").
constexpr int namePieceSize = 80;
// Creates of the flow file a run makes at most while the test after each
// finds no file: the mailer may have taken a file another run made in
// between, or a cleaner the directory, which is then made again. Each try
// costs a few calls; a hidden entry of that name fails them all. Thirty
// runs at once under Wine beside a mailer and a cleaner that never rest
// took more than 16 tries now and then.
constexpr int flowFileCreates = 64;
// Times a run makes its outbound and point directories again, from the
// outermost, after one was not there when making it failed (another run
// made it and a cleaner removed it, or its parent went).
constexpr int directoryRemakes = 64;
// Entry lines of the configuration file taken into the domain table.
constexpr int maxDomainEntries = 25;
// Flavour (core/types.h) has four values, Hold 0 to Crash 3; the tables
// indexed by it (the port's letters, the status formats of core/driver.cpp)
// hold one entry each and are read at flavour & 3.
constexpr int flavourCount = 4;
// One console text is formatted in a buffer of this size and handed to the
// back-end whole; the longest is a message with a whole path in it.
constexpr int consoleTextSize = pathSize + 80;

static_assert(configPieceSize <= pathSize, "a base read fits a path");
static_assert(namePieceSize > 8 + 1 + 8 + 4, "\"%04x%04x.PNT\" of 32-bit numbers fits");
static_assert(consoleTextSize > pathSize + 40, "a path message fits one console text");

}  // namespace limits

#endif
