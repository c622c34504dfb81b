// Expected console texts, spelled out once for the unit tests.
#ifndef QUORLIX_TESTS_TEST_SUPPORT_H
#define QUORLIX_TESTS_TEST_SUPPORT_H

#include <string>

inline const std::string banner =
    "\r\n\r\nQuorlix v0.02 (c) 2026 The Quorlix developers\r\n"
    "An extended Vendry utility for Binkley-style mailers\r\n\r\n";
inline const std::string usage =
    "\r\nInvalid command line detected!\r\n"
    "Calling syntax for Quorlix:\r\n"
    "\r\n     Quorlix <action> <flavour> <address>\r\n\r\n"
    "Where: <action>  can be POLL\r\n"
    "       <flavour> can be either CRASH, DIRECT, NORMAL, HOLD\r\n"
    "       <address> can be any {abbreviated} 5d-Fido-Address\r\n"
    "\r\n";
inline const std::string illegalAddress =
    "Illegal address detected!\r\nAt least the <net>/<node> info is needed.\r\n";
inline const std::string configMissing =
    "Error while reading config file QUORLIX.CTL\r\n"
    "Make sure that you have a valid config file\r\n";
inline const std::string domainMissing =
    "ERROR!!\r\nSpecified domain not found in internal list.\r\n"
    "Check your command line an Quorlix.Ctl.\r\n";

inline std::string status(const std::string& rest) {
    return "Command/Flavour : Poll / " + rest + "\r\n";
}

#endif
