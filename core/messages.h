// Every text the program writes, in one place, exactly as the user sees it.
// Each carries its own CR LF; nothing adds line ends.
#ifndef QUORLIX_CORE_MESSAGES_H
#define QUORLIX_CORE_MESSAGES_H

#define MSG_BANNER \
    "\r\n\r\nQuorlix v0.02 " \
    "(c) 2026 The Quorlix developers\r\n"
#define MSG_TAGLINE "An extended Vendry utility for Binkley-style mailers\r\n\r\n"

#define MSG_USAGE_1 "\r\nInvalid command line detected!\r\n"
#define MSG_USAGE_2 "Calling syntax for Quorlix:\r\n"
#define MSG_USAGE_3 "\r\n     Quorlix <action> <flavour> <address>\r\n\r\n"
#define MSG_USAGE_4 "Where: <action>  can be POLL\r\n"
#define MSG_USAGE_5 "       <flavour> can be either CRASH, DIRECT, NORMAL, HOLD\r\n"
#define MSG_USAGE_6 "       <address> can be any {abbreviated} 5d-Fido-Address\r\n"
#define MSG_USAGE_7 "\r\n"

#define MSG_ILLEGAL_ADDRESS "Illegal address detected!\r\n"
#define MSG_ADDRESS_NEEDED "At least the <net>/<node> info is needed.\r\n"

#define MSG_STATUS "Command/Flavour : "
#define MSG_STATUS_POLL "Poll / "
#define MSG_STATUS_HOLD "Hold (%d:%d/%d.%d@%s)\r\n"
#define MSG_STATUS_NORMAL "Normal (%d:%d/%d.%d@%s)\r\n"
#define MSG_STATUS_DIRECT "Direct (%d:%d/%d.%d@%s)\r\n"
#define MSG_STATUS_CRASH "Crash (%d:%d/%d.%d@%s)\r\n"

#define MSG_CONFIG_UNREADABLE "Error while reading config file QUORLIX.CTL\r\n"
#define MSG_CONFIG_HINT "Make sure that you have a valid config file\r\n"

#define MSG_DOMAIN_ERROR "ERROR!!\r\n"
#define MSG_DOMAIN_NOT_FOUND "Specified domain not found in internal list.\r\n"
#define MSG_DOMAIN_HINT "Check your command line an Quorlix.Ctl.\r\n"

#define MSG_NO_DIRECTORY "Unable to create outbound directory %s !!\r\n"
#define MSG_ABORTING "Aborting ... (check your pathes)\r\n"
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
