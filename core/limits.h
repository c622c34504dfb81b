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
// A command-line keyword is compared in a copy of this size; no keyword has
// more than 6 characters, and a longer word matches none.
constexpr int keywordSize = 80;
// The address parser works on a copy of at most 99 characters after the
// leading blanks; a longer address is refused, never cut.
constexpr int addressCopySize = 100;
// A domain: at most 8 characters, in the address and in the table.
constexpr int domainSize = 9;
// The configuration file is read in pieces of at most 249 characters.
constexpr int configPieceSize = 250;
// A formatted piece of an outbound name (".%03x", "%04x%04x.PNT").
constexpr int namePieceSize = 80;
// Creates of the flow file a run makes at most while the test before each
// finds no file, the directory is there and the create still fails: the
// mailer may have taken a file another run made in between.
constexpr int flowFileCreates = 3;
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
