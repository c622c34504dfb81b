// What a port sets, chosen here and nowhere else.
//
// The build defines exactly one of
//   QUORLIX_PORT_DOS    QUORLIX.COM, 16-bit DOS
//   QUORLIX_PORT_OS2    QUORLIX2.EXE and quorlix2, 32-bit OS/2
//   QUORLIX_PORT_WIN32  QUORLIXW.EXE, 32-bit Windows console
//   QUORLIX_PORT_POSIX  quorlix, 32-bit Unix (Linux, the BSDs)
// and this header turns it into the integer width and the settings below.
// A new port is one more branch here and one folder under platform/. The
// core reads the settings as ordinary constants (`if (port::shortNames)`),
// never as a preprocessor condition of its own.
//
// No C or C++ header is included: the same file is read by the freestanding
// -m16 and -m32 builds, which have no system headers for those modes.
#ifndef QUORLIX_PLATFORM_TARGET_H
#define QUORLIX_PLATFORM_TARGET_H

// The release: the banner, the archive's name (QUORLX02.ZIP: the version's
// last two digits), the LSM entry and FILE_ID.DIZ are made from these two
// lines, which the build reads as they stand here.
#define QUORLIX_VERSION "0.02"
#define QUORLIX_RELEASE_DATE "2026-12-22"

#if (defined(QUORLIX_PORT_DOS) + defined(QUORLIX_PORT_OS2) + defined(QUORLIX_PORT_WIN32) + \
     defined(QUORLIX_PORT_POSIX)) != 1
#error "the build must define exactly one QUORLIX_PORT_*"
#endif

// What each setting means:
//   QInt, QUInt      the deliverable's int: the signed decimals of the status
//                    line, the wrap of the numbers read from an address, the
//                    hexadecimal outbound names depend on its width
//   shortNames       names must be 8.3: a zone-extended outbound name that is
//                    none is refused, since the system would cut it silently
//   separator        put between the pieces of a path the core builds; it
//                    also ends the directory part of the program's path and
//                    is taken off the end of an outbound base
//   otherSeparator   a second character with that meaning in names read (the
//                    program's path, an outbound base); separator if none
//   upperCaseBase    the file system ignores case: the base is upper-cased
//                    as read; otherwise it is used as written
//   pointSuffix, flowSuffix, flavourLetters
//                    the pieces the core makes (".PNT", the flavour letter
//                    by Flavour, "LO"), in the case this system's mailers
//                    make and look for
//   lineFeedOnly     every text carries CR LF; with this set the CR of each
//                    CR LF is dropped on the way out
//   configName, otherConfigName
//                    the configuration file in the program's directory, and
//                    a second name tried when the first cannot be opened
//                    (null: none)
//   readBlockSize    the text-mode reader takes the file from the system in
//                    blocks of this many bytes. A QUORLIX.CTL may hold
//                    thousands of comment lines, all read through to their
//                    line ends: a block of some kilobytes keeps that to a few
//                    dozen reads
//   readByWords      the reader moves the bytes of a line a machine word at
//                    a time where none of them ends the piece: a file of
//                    thousands of comment lines then costs little more than
//                    one of a single line, for some bytes more code
#if defined(QUORLIX_PORT_DOS)
#define QUORLIX_INT_BITS 16
typedef __INT16_TYPE__ QInt;
typedef __UINT16_TYPE__ QUInt;
namespace port {
constexpr bool shortNames = true;   // DOS cuts OTHER.1000 to OTHER.100
constexpr char separator = '\\';
constexpr char otherSeparator = '\\';
constexpr bool upperCaseBase = true;
constexpr const char* pointSuffix = ".PNT";
constexpr const char* flowSuffix = "LO";
constexpr char flavourLetters[4] = {'H', 'F', 'D', 'C'};
constexpr bool lineFeedOnly = false;
constexpr const char* configName = "QUORLIX.CTL";
constexpr const char* otherConfigName = nullptr;
constexpr int readBlockSize = 4096;
constexpr bool readByWords = false;
}  // namespace port

#elif defined(QUORLIX_PORT_OS2)
#define QUORLIX_INT_BITS 32
typedef __INT32_TYPE__ QInt;
typedef __UINT32_TYPE__ QUInt;
namespace port {
constexpr bool shortNames = false;
constexpr char separator = '\\';
constexpr char otherSeparator = '\\';
constexpr bool upperCaseBase = true;
constexpr const char* pointSuffix = ".PNT";
constexpr const char* flowSuffix = "LO";
constexpr char flavourLetters[4] = {'H', 'F', 'D', 'C'};
constexpr bool lineFeedOnly = false;
constexpr const char* configName = "QUORLIX.CTL";
constexpr const char* otherConfigName = nullptr;
constexpr int readBlockSize = 32768;
constexpr bool readByWords = true;
}  // namespace port

#elif defined(QUORLIX_PORT_WIN32)
#define QUORLIX_INT_BITS 32
typedef __INT32_TYPE__ QInt;
typedef __UINT32_TYPE__ QUInt;
namespace port {
constexpr bool shortNames = false;
constexpr char separator = '\\';
constexpr char otherSeparator = '/';   // Win32 takes both in every name
constexpr bool upperCaseBase = true;   // NTFS ignores case, as OS/2 does
constexpr const char* pointSuffix = ".PNT";
constexpr const char* flowSuffix = "LO";
constexpr char flavourLetters[4] = {'H', 'F', 'D', 'C'};
constexpr bool lineFeedOnly = false;
constexpr const char* configName = "QUORLIX.CTL";
constexpr const char* otherConfigName = nullptr;
constexpr int readBlockSize = 32768;
constexpr bool readByWords = true;
}  // namespace port

#elif defined(QUORLIX_PORT_POSIX)
// Unix: one separator, case-sensitive names. The base is used as written,
// and the names made are in the lower case binkd and the Unix tools of the
// field make and look for (a mailer on a case-sensitive file system does
// not find 0069002A.PNT when it looks for 0069002a.pnt). Console lines end
// in LF, as cron mails and log files expect.
#define QUORLIX_INT_BITS 32
typedef __INT32_TYPE__ QInt;
typedef __UINT32_TYPE__ QUInt;
namespace port {
constexpr bool shortNames = false;
constexpr char separator = '/';
constexpr char otherSeparator = '/';
constexpr bool upperCaseBase = false;
constexpr const char* pointSuffix = ".pnt";
constexpr const char* flowSuffix = "lo";
constexpr char flavourLetters[4] = {'h', 'f', 'd', 'c'};
constexpr bool lineFeedOnly = true;
constexpr const char* configName = "QUORLIX.CTL";
constexpr const char* otherConfigName = "quorlix.ctl";   // whichever is there
constexpr int readBlockSize = 32768;
constexpr bool readByWords = true;
}  // namespace port
#endif

// The limits of a run. Sizes count bytes, the terminating NUL included.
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
// Creates of the flow file a run makes at most while the test before each
// finds no file, the directory is there and the create still fails: the
// mailer may have taken a file another run made in between.
constexpr int flowFileCreates = 3;
// A formatted piece of an outbound name (".%03x", "%04x%04x.PNT").
constexpr int namePieceSize = 80;
// Entry lines of the configuration file taken into the domain table.
constexpr int maxDomainEntries = 25;
// Flavour (core/types.h) has four values, Hold 0 to Crash 3; the tables
// indexed by it (the port's letters, the status formats of core/driver.cpp)
// hold one entry each and are read at flavour & 3.
constexpr int flavourCount = 4;
// One console text is formatted here and handed to the system in one call;
// the longest is a message with a whole path in it.
constexpr int consoleTextSize = pathSize + 80;

static_assert(configPieceSize <= pathSize, "a base read fits a path");
static_assert(namePieceSize > 8 + 1 + 8 + 4, "\"%04x%04x.PNT\" of 32-bit numbers fits");
static_assert(consoleTextSize > pathSize + 40, "a path message fits one console text");

}  // namespace limits

static_assert(sizeof port::flavourLetters == limits::flavourCount, "one letter for each Flavour");

#endif
