// Every text the program writes, in one place, exactly as the user sees it.
// Each carries its own CR LF; nothing adds line ends. The lines the DOS
// stubs of QUORLIX2.EXE and QUORLIXW.EXE write are the build tools', in
// tools/mzstub/stub_messages.h.
#ifndef QUORLIX_CORE_MESSAGES_H
#define QUORLIX_CORE_MESSAGES_H

#include "core/version.h"

// A message written in one piece is one text: where the system writes a text
// in one call (OS/2, Windows, Unix) it never interleaves with another run's
// output. DOS runs one program at a time and writes it byte by byte.
#define MSG_BANNER \
    "\r\n\r\nQuorlix v" QUORLIX_VERSION " " \
    "(c) 2026 The Quorlix developers\r\n" \
    "An extended Vendry utility for Binkley-style mailers\r\n\r\n"

// The usage text, whose calling syntax alone answers the Unix program's
// --help.
#define MSG_USAGE "\r\nInvalid command line detected!\r\n" MSG_CALLING_SYNTAX
#define MSG_CALLING_SYNTAX \
    "Calling syntax for Quorlix:\r\n" \
    "\r\n     Quorlix <action> <flavour> <address>\r\n\r\n" \
    "Where: <action>  can be POLL\r\n" \
    "       <flavour> can be either CRASH, DIRECT, NORMAL, HOLD\r\n" \
    "       <address> can be any {abbreviated} 5d-Fido-Address\r\n" \
    "\r\n"

// The Unix program's answer to --version, as GNU tools give it.
#define MSG_VERSION_LINE "quorlix " QUORLIX_VERSION "\r\n"

#define MSG_ILLEGAL_ADDRESS \
    "Illegal address detected!\r\n" \
    "At least the <net>/<node> info is needed.\r\n"

// The status line, one format per flavour.
#define MSG_STATUS "Command/Flavour : Poll / "
#define MSG_STATUS_HOLD MSG_STATUS "Hold (%d:%d/%d.%d@%s)\r\n"
#define MSG_STATUS_NORMAL MSG_STATUS "Normal (%d:%d/%d.%d@%s)\r\n"
#define MSG_STATUS_DIRECT MSG_STATUS "Direct (%d:%d/%d.%d@%s)\r\n"
#define MSG_STATUS_CRASH MSG_STATUS "Crash (%d:%d/%d.%d@%s)\r\n"

#define MSG_CONFIG_UNREADABLE \
    "Error while reading config file QUORLIX.CTL\r\n" \
    "Make sure that you have a valid config file\r\n"

#define MSG_DOMAIN_NOT_FOUND \
    "ERROR!!\r\n" \
    "Specified domain not found in internal list.\r\n" \
    "Check your command line an Quorlix.Ctl.\r\n"

#define MSG_NO_DIRECTORY \
    "Unable to create outbound directory %s !!\r\n" \
    "Aborting ... (check your pathes)\r\n"
#define MSG_POLL_EXISTS "Done ... (file %s already exists)\r\n"
#define MSG_POLL_FAILED "Error while creating pollfile %s\r\n"
#define MSG_POLL_CREATED "Successfully created pollfile %s\r\n"

// Exit codes, as batch files test them.
enum ExitCode {
    exitDone = 0,
    exitNoConfig = 1,
    exitNoDirectory = 2,
    exitNoPollFile = 3,
    exitUnknownDomain = 97,
    exitIllegalAddress = 98,
    exitBadCommandLine = 99
};

#endif
