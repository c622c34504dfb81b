// The one formatter behind printConsole and formatText.
#include "platform/platform.h"
#include "platform/system.h"

namespace {

// What a console text is, as the sink carries it to flush: the Console
// itself where the port keeps failures apart; elsewhere an empty value
// that reads as the report, so that the programs with one console (the
// DOS one, tight for room) store and pass none of it.
struct OneConsole {
    OneConsole(Console) {}
    operator Console() const { return Console::report; }
};
template <bool separate> struct ConsoleKindOf { typedef Console type; };
template <> struct ConsoleKindOf<false> { typedef OneConsole type; };
typedef ConsoleKindOf<port::separateFailures>::type ConsoleKind;

// Where formatted characters go: a bounded buffer, or for the console a
// buffer of one text that goes out in one call.
struct Sink {
    char* buffer;   // the next free byte
    QInt room;      // bytes still free, the NUL's place included
    char* console;  // the console text's start; null for formatText
    [[no_unique_address]] ConsoleKind kind;   // what the console text is
};

// Hands the console text so far to the system. Only a text longer than
// the buffer (the core writes none) goes out in more than one call.
void flush(Sink& sink) {
    int length = (int)(sink.buffer - sink.console);
    if (length > 0) {
        sysWriteConsole(sink.kind, sink.console, length);
    }
    sink.buffer = sink.console;
    sink.room = limits::consoleTextSize;
}

void put(Sink& sink, char c) {
    if (sink.console && port::lineFeedOnly && c == '\n' && sink.buffer > sink.console &&
        sink.buffer[-1] == '\r') {
        sink.buffer[-1] = '\n';   // CR LF goes out as LF
        return;
    }
    if (sink.room <= 1 && sink.console) flush(sink);
    if (sink.room > 1) {
        *sink.buffer++ = c;
        --sink.room;
    }
}

void putUnsigned(Sink& sink, QUInt value, int base, int minDigits) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value = (QUInt)(value / base);
    } while (value != 0);
    while (n < minDigits) digits[n++] = '0';
    while (n > 0) put(sink, digits[--n]);
}

void formatInto(Sink& sink, const char* format, __builtin_va_list args) {
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            put(sink, *p);
            continue;
        }
        // %s, %d, %x, optionally with a zero-padded width: %03x, %04x.
        const char* conversion = p + 1;
        int minDigits = 0;
        if (*conversion == '0' && conversion[1] >= '1' && conversion[1] <= '9') {
            minDigits = conversion[1] - '0';
            conversion += 2;
        }
        if (*conversion == 's') {
            const char* text = __builtin_va_arg(args, const char*);
            while (text && *text) put(sink, *text++);
        } else if (*conversion == 'd') {
            QInt value = (QInt)__builtin_va_arg(args, int);
            QUInt magnitude = (QUInt)value;
            if (value < 0) {
                put(sink, '-');
                magnitude = (QUInt)(0u - magnitude);
            }
            putUnsigned(sink, magnitude, 10, minDigits);
        } else if (*conversion == 'x') {
            putUnsigned(sink, (QUInt)__builtin_va_arg(args, int), 16, minDigits);
        } else {
            put(sink, '%');   // not a conversion of ours: copied as it stands
            continue;
        }
        p = conversion;
    }
    if (!sink.console) *sink.buffer = '\0';
}

// Each inlined into both ways in: a program links only one way of each,
// and so carries one copy.
inline __attribute__((always_inline)) void writeText(Console kind, const char* text) {
    char buffer[limits::consoleTextSize];
    Sink sink = {buffer, limits::consoleTextSize, buffer, kind};
    while (*text) put(sink, *text++);
    flush(sink);
}

inline __attribute__((always_inline)) void printInto(Console kind, const char* format,
                                                    __builtin_va_list args) {
    char buffer[limits::consoleTextSize];
    Sink sink = {buffer, limits::consoleTextSize, buffer, kind};
    formatInto(sink, format, args);
    flush(sink);
}

}  // namespace

void writeConsoleAs(Console kind, const char* text) {
    writeText(kind, text);
}

void writeConsoleText(const char* text) {
    writeText(Console::report, text);
}

void printConsoleAs(Console kind, const char* format, ...) {
    __builtin_va_list args;
    __builtin_va_start(args, format);
    printInto(kind, format, args);
    __builtin_va_end(args);
}

void printConsoleText(const char* format, ...) {
    __builtin_va_list args;
    __builtin_va_start(args, format);
    printInto(Console::report, format, args);
    __builtin_va_end(args);
}

void formatText(char* buffer, QInt capacity, const char* format, ...) {
    if (capacity < 1) return;
    Sink sink = {buffer, capacity, nullptr, Console::report};
    __builtin_va_list args;
    __builtin_va_start(args, format);
    formatInto(sink, format, args);
    __builtin_va_end(args);
}
