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

// Copies text into the sink up to its NUL or the byte stop, whichever comes
// first, and returns where it stopped: the literal runs of a format and
// every text put in go through this one loop, a run at a time. On the
// console a full buffer goes out and the text goes on in an empty one;
// formatText leaves out what does not fit. Where the port says so, an LF
// that follows a CR in the buffer takes the CR's place.
const char* putRun(Sink& sink, const char* text, char stop) {
    for (char c; (c = *text) != '\0' && c != stop; ++text) {
        if (port::lineFeedOnly && sink.console && c == '\n' && sink.buffer > sink.console &&
            sink.buffer[-1] == '\r') {
            sink.buffer[-1] = '\n';   // CR LF goes out as LF
            continue;
        }
        if (sink.room <= 1) {
            if (!sink.console) continue;
            flush(sink);
        }
        *sink.buffer++ = c;
        --sink.room;
    }
    return text;
}

// The digits of value in base, at least minDigits of them (zeros in
// front), written backwards from end, where the NUL goes; returns where
// they begin. The caller leaves room for 11 bytes before end: a sign and
// ten digits.
char* digitsOf(char* end, QUInt value, int base, int minDigits) {
    char* p = end;
    *p = '\0';
    do {
        *--p = "0123456789abcdef"[value % base];
        value = (QUInt)(value / base);
        --minDigits;
    } while (value != 0);
    for (; minDigits > 0; --minDigits) *--p = '0';
    return p;
}

void formatInto(Sink& sink, const char* format, const FormatValue* values) {
    char number[12];
    char* const numberEnd = number + sizeof number - 1;
    for (const char* p = format;;) {
        p = putRun(sink, p, '%');
        if (!*p) break;
        // %s, %d, %x, optionally with a zero-padded width: %03x, %04x.
        const char* conversion = p + 1;
        int minDigits = 0;
        if (*conversion == '0' && conversion[1] >= '1' && conversion[1] <= '9') {
            minDigits = conversion[1] - '0';
            conversion += 2;
        }
        const char* text;
        if (*conversion == 's') {
            text = (values++)->text;
        } else if (*conversion == 'd' || *conversion == 'x') {
            QInt value = (values++)->number;
            bool decimal = *conversion == 'd';
            bool negative = decimal && value < 0;
            QUInt magnitude = (QUInt)value;
            if (negative) magnitude = (QUInt)(0u - magnitude);
            char* digits = digitsOf(numberEnd, magnitude, decimal ? 10 : 16, minDigits);
            if (negative) *--digits = '-';
            text = digits;
        } else {
            text = "%";   // not a conversion of ours: copied as it stands
            conversion = p;
        }
        if (text) putRun(sink, text, '\0');
        p = conversion + 1;
    }
    if (!sink.console) *sink.buffer = '\0';
}

// The console text being built. Static, not on the stack: a run writes
// one text at a time, and the buffer then lies with the other small data,
// on a page the run touches anyway, where on the stack it would take the
// run's deepest calls (a message with a path, from the poll file's code)
// onto a further page now and then.
char consoleText[limits::consoleTextSize];

// Each inlined into both ways in: a program links only one way of each,
// and so carries one copy.
inline __attribute__((always_inline)) void writeText(Console kind, const char* text) {
    Sink sink = {consoleText, limits::consoleTextSize, consoleText, kind};
    putRun(sink, text, '\0');
    flush(sink);
}

inline __attribute__((always_inline)) void printInto(Console kind, const char* format,
                                                    const FormatValue* values) {
    Sink sink = {consoleText, limits::consoleTextSize, consoleText, kind};
    formatInto(sink, format, values);
    flush(sink);
}

}  // namespace

void writeConsoleAs(Console kind, const char* text) {
    writeText(kind, text);
}

void writeConsoleText(const char* text) {
    writeText(Console::report, text);
}

void printConsoleAs(Console kind, const char* format, const FormatValue* values) {
    printInto(kind, format, values);
}

void printConsoleText(const char* format, const FormatValue* values) {
    printInto(Console::report, format, values);
}

void formatValues(char* buffer, QInt capacity, const char* format, const FormatValue* values) {
    if (capacity < 1) return;
    Sink sink = {buffer, capacity, nullptr, Console::report};
    formatInto(sink, format, values);
}
