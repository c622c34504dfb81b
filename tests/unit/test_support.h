// Expected console texts, from tests/cases/messages.txt (which the Python
// tests read as well), and the form paths and texts take on the port a test
// program is built for.
#ifndef QUORLIX_TESTS_TEST_SUPPORT_H
#define QUORLIX_TESTS_TEST_SUPPORT_H

#include <string>

#include "tests/cases/tables.h"

#if defined(QUORLIX_PORT_POSIX)
inline constexpr bool posix = true;
#else
inline constexpr bool posix = false;
#endif

// Windows takes '/' as well as the backslash between the parts of every name;
// in all else its port is the OS/2 one.
#if defined(QUORLIX_PORT_WIN32)
inline constexpr bool win32 = true;
#else
inline constexpr bool win32 = false;
#endif

// A console text, written with CR LF, as it reaches the console: on Unix
// every CR LF is a LF.
inline std::string shown(std::string text) {
    if (!posix) return text;
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

// Unix and Windows keep an outbound base as written, where DOS and OS/2
// upper-case it, and make their names in lower case.
inline constexpr bool asWritten = posix || win32;

// A path, written as DOS names it, as the core names it on this port. On
// Unix '/' separates; on Unix and Windows the names Quorlix makes
// (hexadecimal digits, then .PNT or a flavour letter and LO) are in lower
// case: 0069002a.PNT becomes 0069002a.pnt. Every other part stays as
// written.
inline std::string native(std::string path) {
    if (!asWritten) return path;
    const char separator = posix ? '/' : '\\';
    for (char& c : path) {
        if (c == '\\') c = separator;
    }
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(separator, start);
        if (end == std::string::npos) end = path.size();
        size_t dot = path.find('.', start);
        bool made = dot > start && dot < end && end - dot == 4 &&
                    path.find_first_not_of("0123456789abcdef", start) == dot;
        std::string suffix = made ? path.substr(dot + 1, 3) : "";
        if (suffix == "PNT" || suffix == "HLO" || suffix == "FLO" || suffix == "DLO" ||
            suffix == "CLO") {
            for (size_t i = dot + 1; i < end; ++i) path[i] = (char)(path[i] - 'A' + 'a');
        }
        start = end + 1;
    }
    return path;
}

inline const std::string banner = shown(cases::message("banner"));
inline const std::string usage = shown(cases::message("usage"));
inline const std::string illegalAddress = shown(cases::message("illegal address"));
inline const std::string configMissing = shown(cases::message("no configuration"));
inline const std::string domainMissing = shown(cases::message("unknown domain"));

// The status line with rest, such as "Crash (1:2/3.0@)", in place of its
// fields.
inline std::string status(const std::string& rest) { return shown(cases::statusLine(rest)); }

// The poll file's messages, for a path in DOS form.
inline std::string created(const std::string& path) {
    return shown(cases::filled("created", native(path)));
}
inline std::string alreadyThere(const std::string& path) {
    return shown(cases::filled("already there", native(path)));
}
inline std::string notCreated(const std::string& path) {
    return shown(cases::filled("not created", native(path)));
}
inline std::string noDirectory(const std::string& path) {
    return shown(cases::filled("no directory", native(path)));
}

// A run's console after the banner and the status line.
inline std::string afterStatus(const std::string& console) {
    const std::string lineEnd = shown("\r\n");
    size_t statusEnd = console.find(lineEnd, banner.size());
    return console.substr(statusEnd + lineEnd.size());
}

#endif
