// The one formatter behind printConsole and formatText.
#include "platform/platform.h"
#include "platform/system.h"

namespace {

// Where formatted characters go: a bounded buffer, or the console when
// buffer is null.
struct Sink {
    char* buffer;
    QInt room;      // bytes still free in buffer, the NUL's place included
};

void put(Sink& sink, char c) {
    if (!sink.buffer) {
        sysWriteChar(c);
    } else if (sink.room > 1) {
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
    if (sink.buffer) *sink.buffer = '\0';
}

}  // namespace

void writeConsole(const char* text) {
    while (*text) sysWriteChar(*text++);
}

void printConsole(const char* format, ...) {
    Sink sink = {nullptr, 0};
    __builtin_va_list args;
    __builtin_va_start(args, format);
    formatInto(sink, format, args);
    __builtin_va_end(args);
}

void formatText(char* buffer, QInt capacity, const char* format, ...) {
    if (capacity < 1) return;
    Sink sink = {buffer, capacity};
    __builtin_va_list args;
    __builtin_va_start(args, format);
    formatInto(sink, format, args);
    __builtin_va_end(args);
}
