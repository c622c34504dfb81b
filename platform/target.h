// What a port sets, chosen here and nowhere else.
//
// The build defines exactly one of
//   QUORLIX_PORT_DOS    QUORLIX.COM, 16-bit DOS
//   QUORLIX_PORT_OS2    QUORLIX2.EXE and quorlix2, 32-bit OS/2
//   QUORLIX_PORT_WIN32  QUORLIXW.EXE, 32-bit Windows console
//   QUORLIX_PORT_POSIX  quorlix, Unix (Linux, the BSDs), 32- or 64-bit
// and this header turns it into the integer width and the settings below
// (an int of 32 bits on every port but DOS, 64-bit Unix included).
// Each port's block defines only where it differs from the defaults; the
// common block after them fills in the rest and declares every setting
// once. A new port is one more block here and one folder under platform/.
// The core reads the settings as ordinary constants (`if (port::shortNames)`),
// never as a preprocessor condition of its own: the blocks' macros, but for
// QUORLIX_INT_BITS, are gone again at the end of this header.
//
// No C or C++ header is included: the same file is read by the freestanding
// -m16 and -m32 builds, which have no system headers for those modes. What
// is the same on every port is the core's: the limits of a run in
// core/limits.h, the release in core/version.h.
#ifndef QUORLIX_PLATFORM_TARGET_H
#define QUORLIX_PLATFORM_TARGET_H

#if (defined(QUORLIX_PORT_DOS) + defined(QUORLIX_PORT_OS2) + defined(QUORLIX_PORT_WIN32) + \
     defined(QUORLIX_PORT_POSIX)) != 1
#error "the build must define exactly one QUORLIX_PORT_*"
#endif

// Each port's differences from the defaults below.
#if defined(QUORLIX_PORT_DOS)
#define QUORLIX_INT_BITS 16
#define QUORLIX_SHORT_NAMES true   // DOS cuts OTHER.1000 to OTHER.100
// Two read buffers lie in .bss, far below the stack in the 64 KB segment;
// moving words would cost QUORLIX.COM more than its size goal leaves.
#define QUORLIX_READ_BLOCK_SIZE 4096
#define QUORLIX_READ_BY_WORDS false

#elif defined(QUORLIX_PORT_OS2)
// The defaults, all of them.

#elif defined(QUORLIX_PORT_WIN32)
#define QUORLIX_OTHER_SEPARATOR '/'   // Win32 takes both in every name
// Windows keeps the case of a name and finds it in any case: the base is
// used as written, and the names made are in lower case, so that a mailer
// on a case-sensitive file system serving the outbound (binkd on a Linux
// share) finds and removes them, as it does the Unix program's.
#define QUORLIX_UPPER_CASE_BASE false
#define QUORLIX_POINT_SUFFIX ".pnt"
#define QUORLIX_FLOW_SUFFIX "lo"
#define QUORLIX_FLAVOUR_LETTERS {'h', 'f', 'd', 'c'}
#define QUORLIX_TRAILING_SEPARATORS true   // OUT\\ and OUT// name OUT
// The scan for whole comment lines would cost QUORLIXW.EXE the rest of
// what its size aim leaves (a 512-byte step of the file).
#define QUORLIX_SKIP_BY_WORDS false
#define QUORLIX_BACKSLASH_QUOTES true   // as the Microsoft C run-time splits

#elif defined(QUORLIX_PORT_POSIX)
// Unix: one separator, case-sensitive names. The base is used as written,
// and the names made are in the lower case binkd and the Unix tools of the
// field make and look for (a mailer on a case-sensitive file system does
// not find 0069002A.PNT when it looks for 0069002a.pnt). Console lines end
// in LF, as cron mails and log files expect.
#define QUORLIX_SEPARATOR '/'
#define QUORLIX_DRIVES false
#define QUORLIX_UPPER_CASE_BASE false
#define QUORLIX_POINT_SUFFIX ".pnt"
#define QUORLIX_FLOW_SUFFIX "lo"
#define QUORLIX_FLAVOUR_LETTERS {'h', 'f', 'd', 'c'}
#define QUORLIX_LINE_FEED_ONLY true
#define QUORLIX_SEPARATE_FAILURES true   // standard error
#define QUORLIX_OTHER_CONFIG_NAME "quorlix.ctl"   // whichever is there
#define QUORLIX_FILES_HAVE_OWNERS true
#define QUORLIX_HELP_AND_VERSION true
#endif

// What each setting means, and its default for whatever a port's block left
// out.

// QInt and QUInt, the deliverable's int: the signed decimals of the status
// line, the wrap of the numbers read from an address, the hexadecimal
// outbound names depend on its width.
#ifndef QUORLIX_INT_BITS
#define QUORLIX_INT_BITS 32
#endif
// shortNames: names must be 8.3. A zone-extended outbound name that is none
// is refused, since the system would cut it silently.
#ifndef QUORLIX_SHORT_NAMES
#define QUORLIX_SHORT_NAMES false
#endif
// separator: put between the pieces of a path the core builds; it also ends
// the directory part of the program's path and is taken off the end of an
// outbound base.
#ifndef QUORLIX_SEPARATOR
#define QUORLIX_SEPARATOR '\\'
#endif
// trailingSeparators: every separator at the end of an outbound base is
// taken off, not only the last one.
#ifndef QUORLIX_TRAILING_SEPARATORS
#define QUORLIX_TRAILING_SEPARATORS false
#endif
// otherSeparator: a second character with that meaning in names read (the
// program's path, an outbound base); separator if there is none.
#ifndef QUORLIX_OTHER_SEPARATOR
#define QUORLIX_OTHER_SEPARATOR QUORLIX_SEPARATOR
#endif
// drives: a name may begin with a drive, "C:"; "C:" alone, or followed by a
// name without a separator, is relative to that drive's current directory.
#ifndef QUORLIX_DRIVES
#define QUORLIX_DRIVES true
#endif
// backslashQuotes: how the argument text is split into words. Blanks and
// TABs separate them, and double quotes group blanks into a word and are
// removed, as the C run-times of DOS and OS/2 did. With this set, the
// Microsoft C run-time's rules for backslashes hold too: 2n backslashes
// before a quote give n and the quote groups, 2n+1 give n and a literal
// quote, and inside a quoted run "" gives a literal quote and the run goes
// on (its rule since 2008); other backslashes are literal.
#ifndef QUORLIX_BACKSLASH_QUOTES
#define QUORLIX_BACKSLASH_QUOTES false
#endif
// upperCaseBase: the file system ignores case, and the base is upper-cased
// as read; otherwise it is used as written.
#ifndef QUORLIX_UPPER_CASE_BASE
#define QUORLIX_UPPER_CASE_BASE true
#endif
// pointSuffix, flowSuffix, flavourLetters: the pieces the core makes (".PNT",
// "LO", the flavour letter by Flavour), in the case this system's mailers
// make and look for.
#ifndef QUORLIX_POINT_SUFFIX
#define QUORLIX_POINT_SUFFIX ".PNT"
#endif
#ifndef QUORLIX_FLOW_SUFFIX
#define QUORLIX_FLOW_SUFFIX "LO"
#endif
#ifndef QUORLIX_FLAVOUR_LETTERS
#define QUORLIX_FLAVOUR_LETTERS {'H', 'F', 'D', 'C'}
#endif
// lineFeedOnly: every text carries CR LF; with this set the CR of each CR LF
// is dropped on the way out.
#ifndef QUORLIX_LINE_FEED_ONLY
#define QUORLIX_LINE_FEED_ONLY false
#endif
// separateFailures: the system gives a program a second stream for its
// failures (Unix's standard error), and the texts the core marks as
// failures go there; otherwise every text goes to the one console, and the
// mark costs nothing (platform.h).
#ifndef QUORLIX_SEPARATE_FAILURES
#define QUORLIX_SEPARATE_FAILURES false
#endif
// configName, otherConfigName: the configuration file in the program's
// directory, and a second name tried when the first cannot be opened (null:
// none).
#ifndef QUORLIX_CONFIG_NAME
#define QUORLIX_CONFIG_NAME "QUORLIX.CTL"
#endif
#ifndef QUORLIX_OTHER_CONFIG_NAME
#define QUORLIX_OTHER_CONFIG_NAME nullptr
#endif
// readBlockSize: the text-mode reader takes the file from the system in
// blocks of this many bytes. A QUORLIX.CTL may hold thousands of comment
// lines, all read through to their line ends: blocks of some kilobytes keep
// that to a few dozen reads.
#ifndef QUORLIX_READ_BLOCK_SIZE
#define QUORLIX_READ_BLOCK_SIZE 32768
#endif
// readByWords: the reader moves the bytes of a line a machine word at a time
// where none of them ends the piece, so that a file of thousands of comment
// lines costs little more than one of a single line, for some bytes of code.
#ifndef QUORLIX_READ_BY_WORDS
#define QUORLIX_READ_BY_WORDS true
#endif
// skipByWords: the configuration reader passes over whole comment lines in
// the read buffer with one scan a word at a time, or 16 or 32 bytes at a
// time where the processor compares that many at once (skipLines), instead of
// reading them piece by piece, a call for each. Only where the reader moves
// words.
#ifndef QUORLIX_SKIP_BY_WORDS
#define QUORLIX_SKIP_BY_WORDS QUORLIX_READ_BY_WORDS
#endif

// filesHaveOwners: every file belongs to a user, and a run started by the
// superuser must act for the outbound's owner (enterOutbound, platform.h).
#ifndef QUORLIX_FILES_HAVE_OWNERS
#define QUORLIX_FILES_HAVE_OWNERS false
#endif

// helpAndVersion: --help and --version, each as the first and only
// argument, are answered on the report console with exit code 0, as the
// system's own tools answer them; everywhere else they are words of a run.
#ifndef QUORLIX_HELP_AND_VERSION
#define QUORLIX_HELP_AND_VERSION false
#endif

#if QUORLIX_INT_BITS == 16
typedef __INT16_TYPE__ QInt;
typedef __UINT16_TYPE__ QUInt;
#elif QUORLIX_INT_BITS == 32
typedef __INT32_TYPE__ QInt;
typedef __UINT32_TYPE__ QUInt;
#else
#error "QUORLIX_INT_BITS is 16 or 32"
#endif

namespace port {
constexpr bool shortNames = QUORLIX_SHORT_NAMES;
constexpr char separator = QUORLIX_SEPARATOR;
constexpr char otherSeparator = QUORLIX_OTHER_SEPARATOR;
constexpr bool trailingSeparators = QUORLIX_TRAILING_SEPARATORS;
constexpr bool drives = QUORLIX_DRIVES;
constexpr bool backslashQuotes = QUORLIX_BACKSLASH_QUOTES;
constexpr bool upperCaseBase = QUORLIX_UPPER_CASE_BASE;
constexpr const char* pointSuffix = QUORLIX_POINT_SUFFIX;
constexpr const char* flowSuffix = QUORLIX_FLOW_SUFFIX;
constexpr char flavourLetters[4] = QUORLIX_FLAVOUR_LETTERS;
constexpr bool lineFeedOnly = QUORLIX_LINE_FEED_ONLY;
constexpr bool separateFailures = QUORLIX_SEPARATE_FAILURES;
constexpr const char* configName = QUORLIX_CONFIG_NAME;
constexpr const char* otherConfigName = QUORLIX_OTHER_CONFIG_NAME;
constexpr int readBlockSize = QUORLIX_READ_BLOCK_SIZE;
constexpr bool readByWords = QUORLIX_READ_BY_WORDS;
constexpr bool filesHaveOwners = QUORLIX_FILES_HAVE_OWNERS;
constexpr bool skipByWords = QUORLIX_SKIP_BY_WORDS && QUORLIX_READ_BY_WORDS;
constexpr bool helpAndVersion = QUORLIX_HELP_AND_VERSION;
}  // namespace port

#undef QUORLIX_SHORT_NAMES
#undef QUORLIX_SEPARATOR
#undef QUORLIX_OTHER_SEPARATOR
#undef QUORLIX_TRAILING_SEPARATORS
#undef QUORLIX_DRIVES
#undef QUORLIX_BACKSLASH_QUOTES
#undef QUORLIX_UPPER_CASE_BASE
#undef QUORLIX_POINT_SUFFIX
#undef QUORLIX_FLOW_SUFFIX
#undef QUORLIX_FLAVOUR_LETTERS
#undef QUORLIX_LINE_FEED_ONLY
#undef QUORLIX_SEPARATE_FAILURES
#undef QUORLIX_CONFIG_NAME
#undef QUORLIX_OTHER_CONFIG_NAME
#undef QUORLIX_READ_BLOCK_SIZE
#undef QUORLIX_READ_BY_WORDS
#undef QUORLIX_FILES_HAVE_OWNERS
#undef QUORLIX_SKIP_BY_WORDS
#undef QUORLIX_HELP_AND_VERSION

#endif
