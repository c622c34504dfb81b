// Expected console texts, spelled out once for the unit tests, and the form
// paths and texts take on the port a test program is built for.
#ifndef QUORLIX_TESTS_TEST_SUPPORT_H
#define QUORLIX_TESTS_TEST_SUPPORT_H

#include <string>

#if defined(QUORLIX_PORT_POSIX)
inline constexpr bool posix = true;
#else
inline constexpr bool posix = false;
#endif

// A console text, written with CR LF, as it reaches the console: on Unix
// every CR LF is a LF.
inline std::string shown(std::string text) {
    if (!posix) return text;
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

// A path, written as DOS names it, as the core names it on this port. On
// Unix '/' separates, and the names Quorlix makes (hexadecimal digits, then
// .PNT or a flavour letter and LO) are in lower case: 0069002a.PNT becomes
// 0069002a.pnt. Every other part stays as written.
inline std::string native(std::string path) {
    if (!posix) return path;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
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

inline const std::string banner = shown(
    "\r\n\r\nQuorlix v0.02 (c) 2026 The Quorlix developers\r\n"
    "An extended Vendry utility for Binkley-style mailers\r\n\r\n");
inline const std::string usage = shown(
    "\r\nInvalid command line detected!\r\n"
    "Calling syntax for Quorlix:\r\n"
    "\r\n     Quorlix <action> <flavour> <address>\r\n\r\n"
    "Where: <action>  can be POLL\r\n"
    "       <flavour> can be either CRASH, DIRECT, NORMAL, HOLD\r\n"
    "       <address> can be any {abbreviated} 5d-Fido-Address\r\n"
    "\r\n");
inline const std::string illegalAddress =
    shown("Illegal address detected!\r\nAt least the <net>/<node> info is needed.\r\n");
inline const std::string configMissing = shown(
    "Error while reading config file QUORLIX.CTL\r\n"
    "Make sure that you have a valid config file\r\n");
inline const std::string domainMissing = shown(
    "ERROR!!\r\nSpecified domain not found in internal list.\r\n"
    "Check your command line an Quorlix.Ctl.\r\n");

inline std::string status(const std::string& rest) {
    return shown("Command/Flavour : Poll / " + rest + "\r\n");
}

// The poll file's messages, for a path in DOS form.
inline std::string created(const std::string& path) {
    return shown("Successfully created pollfile " + native(path) + "\r\n");
}
inline std::string alreadyThere(const std::string& path) {
    return shown("Done ... (file " + native(path) + " already exists)\r\n");
}
inline std::string notCreated(const std::string& path) {
    return shown("Error while creating pollfile " + native(path) + "\r\n");
}
inline std::string noDirectory(const std::string& path) {
    return shown("Unable to create outbound directory " + native(path) +
                 " !!\r\nAborting ... (check your pathes)\r\n");
}

// A run's console after the banner and the status line.
inline std::string afterStatus(const std::string& console) {
    const std::string lineEnd = shown("\r\n");
    size_t statusEnd = console.find(lineEnd, banner.size());
    return console.substr(statusEnd + lineEnd.size());
}

#endif
