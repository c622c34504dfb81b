// The ten operations through which the core reaches the system.
//
// Each deliverable links exactly one back-end (platform/dos, platform/os2,
// platform/win32 or platform/posix); the shared pieces (formatter, text-mode
// reader, open-file list) live beside this header and sit on top of the
// back-end's system calls (system.h).
// Failures are results: false, or a null FileHandle. Nothing here prints an
// error of its own.
#ifndef QUORLIX_PLATFORM_PLATFORM_H
#define QUORLIX_PLATFORM_PLATFORM_H

#include "core/limits.h"
#include "platform/target.h"

struct OpenFile;
typedef OpenFile* FileHandle;   // null: no file

// What a console text is: part of the run's report (the banner, the
// status line, the poll made or found) or the words of a failure (every
// text that ends a run with a code other than 0). A system with one
// console shows both alike, in the order written; where the port keeps
// failures apart (port::separateFailures: Unix's standard error) they go
// there, so that a redirection of the report (cron's >/dev/null) keeps
// them.
enum class Console : unsigned char { report, failure };

// Console: each text handed to the back-end whole, in the order written, and
// written before the call returns: in one system call on OS/2, Windows and
// Unix (where a short write goes on with the rest), byte by byte on DOS,
// through function 06h, which never stops for Ctrl-C
// (platform/dos/backend.cpp). Line ends as the text carries them (CR LF), or
// LF only where the port says so.
inline void writeConsole(Console kind, const char* text);
// Conversions: %s, %d (signed, deliverable width), %03x and %04x (unsigned,
// deliverable width, lower case, zero-padded, never cut). Integer values are
// passed as QInt.
template <typename... Values>
void printConsole(Console kind, const char* format, Values... values);
// As printConsole, into buffer; never stores more than capacity bytes,
// terminating NUL included.
template <typename... Values>
void formatText(char* buffer, QInt capacity, const char* format, Values... values);

// The values of a format's conversions, in the order it names them, as
// the calls above hand them to platform/format.cpp: an array on the
// caller's stack, which the formatter reads one after another, where a C
// variadic function would store its register arguments and step through
// them by the processor's rules.
union FormatValue {
    FormatValue(QInt value) : number(value) {}
    FormatValue(const char* value) : text(value) {}
    QInt number;        // %d, %x
    const char* text;   // %s
};

// The two ways of each console operation into platform/format.cpp: with
// the kind where the port keeps failures apart, without it elsewhere. A
// kind that only the Unix program reads would cost the DOS program bytes
// at every call; chosen here at compile time, it costs nothing, and each
// program links one way of each.
void writeConsoleAs(Console kind, const char* text);
void writeConsoleText(const char* text);
void printConsoleAs(Console kind, const char* format, const FormatValue* values);
void printConsoleText(const char* format, const FormatValue* values);
void formatValues(char* buffer, QInt capacity, const char* format, const FormatValue* values);

inline void writeConsole(Console kind, const char* text) {
    if (port::separateFailures) {
        writeConsoleAs(kind, text);
    } else {
        writeConsoleText(text);
    }
}

template <typename... Values>
inline void printConsole(Console kind, const char* format, Values... values) {
    const FormatValue list[] = {values...};
    if (port::separateFailures) {
        printConsoleAs(kind, format, list);
    } else {
        printConsoleText(format, list);
    }
}

template <typename... Values>
inline void formatText(char* buffer, QInt capacity, const char* format, Values... values) {
    const FormatValue list[] = {values...};
    formatValues(buffer, capacity, format, list);
}

// Closes every open file, then ends the process with code (low 8 bits on DOS).
[[noreturn]] void exitProgram(QInt code);

// True when path names an ordinary file, or with matchDirectories a
// directory too (the two values below name the choice at a call); hidden
// and system entries never count. Leaves nothing open.
constexpr bool fileOnly = false;
constexpr bool fileOrDirectory = true;
bool entryExists(const char* path, bool matchDirectories);
// Creates the last component of path; the parent must exist.
bool makeDirectory(const char* path);
// Creates a new, empty file; fails when any entry of that name exists.
FileHandle createOutputFile(const char* path);
// Opens an existing file for reading in text mode.
FileHandle openTextFile(const char* path);
// Reads a piece of a line, NUL-terminated: up to and including its LF, or
// capacity-1 characters where the line is longer, its rest then coming in
// the next calls. Text mode: CR dropped (the byte after it taken
// unchecked), Ctrl-Z ends the call as the end of file does. False at end of
// file before any character, and on a read error.
bool readTextLine(FileHandle file, char* buffer, QInt capacity);
// Passes over the lines that follow in what was read already, while each
// begins with one of the count bytes of firstBytes and is one that
// readTextLine with capacity would deliver whole, ending in its LF: the
// calls for those lines are made unneeded, and reading goes on after
// them. Makes no system call; where the next line is none of those, or not
// all there, leaves it to readTextLine. Scans a word at a time (64 bytes
// at once where the processor compares 16 or 32 bytes in one instruction
// and capacity takes two blocks of them): only where port::skipByWords
// holds is it worth its code.
void skipLines(FileHandle file, QInt capacity, const char* firstBytes, int count);
void closeFile(FileHandle file);

// Where files have owners (port::filesHaveOwners: Unix), called once with
// the outbound base as configured, before anything in or beside the
// outbound is looked at or made: a run as root takes on there the identity
// of the outbound's owner, so that it does nothing in the outbound that
// its owner could not do (platform/posix/backend.cpp). Other ports never
// call it.
void enterOutbound(const char* base);

#endif
