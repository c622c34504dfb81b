"""What the programs write, byte for byte, as the tests expect it.

Every text is written out here and nowhere read from the programs' sources,
so that a change to a message fails the tests that see it. The messages
with a value in them are templates (printf's %s and %d) with a builder
each.
"""

VERSION = "0.02"

BANNER = (b"\r\n\r\nQuorlix v0.02 (c) 2026 The Quorlix developers\r\n"
          b"An extended Vendry utility for Binkley-style mailers\r\n\r\n")

# The usage text: the line that says what was wrong, then the calling
# syntax, which alone answers the Unix program's --help.
INVALID_COMMAND_LINE = b"\r\nInvalid command line detected!\r\n"
CALLING_SYNTAX = (b"Calling syntax for Quorlix:\r\n"
                  b"\r\n     Quorlix <action> <flavour> <address>\r\n\r\n"
                  b"Where: <action>  can be POLL\r\n"
                  b"       <flavour> can be either CRASH, DIRECT, NORMAL, HOLD\r\n"
                  b"       <address> can be any {abbreviated} 5d-Fido-Address\r\n"
                  b"\r\n")
USAGE = INVALID_COMMAND_LINE + CALLING_SYNTAX

# The Unix program's answer to --version.
VERSION_LINE = b"quorlix 0.02\r\n"

ILLEGAL_ADDRESS = b"Illegal address detected!\r\nAt least the <net>/<node> info is needed.\r\n"

NO_CONFIG = (b"Error while reading config file QUORLIX.CTL\r\n"
             b"Make sure that you have a valid config file\r\n")

UNKNOWN_DOMAIN = (b"ERROR!!\r\n"
                  b"Specified domain not found in internal list.\r\n"
                  b"Check your command line an Quorlix.Ctl.\r\n")

# The status line: the flavour's name and the address as parsed.
STATUS_START = b"Command/Flavour : Poll / "
STATUS = STATUS_START + b"%s (%d:%d/%d.%d@%s)\r\n"
FLAVOURS = (b"Hold", b"Normal", b"Direct", b"Crash")

NO_DIRECTORY = (b"Unable to create outbound directory %s !!\r\n"
                b"Aborting ... (check your pathes)\r\n")
ALREADY_THERE = b"Done ... (file %s already exists)\r\n"
NOT_CREATED = b"Error while creating pollfile %s\r\n"
CREATED = b"Successfully created pollfile %s\r\n"

# QUORLIX.COM's processor check on an 8086 or 286, and the DOS stubs of
# QUORLIX2.EXE and QUORLIXW.EXE; each ends with exit code 255.
CPU_TOO_OLD = b"Quorlix needs an 80386 or later processor.\r\n"
NEEDS_OS2 = b"QUORLIX2.EXE needs OS/2; under DOS use QUORLIX.COM.\r\n"
NEEDS_WINDOWS = b"QUORLIXW.EXE needs Windows; under DOS use QUORLIX.COM.\r\n"

# Every message, templates as they stand.
MESSAGES = (BANNER, USAGE, VERSION_LINE, ILLEGAL_ADDRESS, NO_CONFIG, UNKNOWN_DOMAIN, STATUS,
            NO_DIRECTORY, ALREADY_THERE, NOT_CREATED, CREATED, CPU_TOO_OLD, NEEDS_OS2,
            NEEDS_WINDOWS)

# Every exit code a program ends with.
EXIT_CODES = (0, 1, 2, 3, 97, 98, 99, 255)


def status(flavour, zone, net, node, point, domain=b""):
    return STATUS % (flavour, zone, net, node, point, domain)


def status_text(text):
    """The status line from what follows its colon, such as
    b"Crash (1:2/3.0@)"."""
    return STATUS_START + text + b"\r\n"


def no_directory(path):
    return NO_DIRECTORY % path


def already_there(path):
    return ALREADY_THERE % path


def not_created(path):
    return NOT_CREATED % path


def created(path):
    return CREATED % path


def reason(path, words):
    """The line the Unix program adds on standard error for a path the
    system refused, with the system's words for the error (strerror)."""
    return b"quorlix: %s: %s\n" % (path, words)


def unix(text):
    """A text as the Unix program writes it: LF where the others write
    CR LF."""
    return text.replace(b"\r\n", b"\n")


def unix_streams(text, code):
    """What the Unix program writes of text, what a run that ends with code
    shows after its banner, as (standard output, standard error) with LF
    line ends: the report on standard output; the words of a failure, all
    that follows the status line (or the banner, where a run has none), on
    standard error."""
    report = text
    if code != 0:
        report = text[:text.index(b"\r\n") + 2] if text.startswith(STATUS_START) else b""
    return unix(report), unix(text[len(report):])
