"""What the programs write, byte for byte, as the tests expect it: the
messages of tests/cases/messages.txt, which the C++ tests read as well.

Every text is written out there and nowhere read from the programs'
sources, so that a change to a message fails the tests that see it. The
messages with a value in them are templates (printf's %s and %d) with a
builder each.
"""

from harness.rows import rows, unescape


def _read():
    """{name: [piece, ...]} of every row of messages.txt."""
    found = {}
    for row in rows("messages.txt"):
        pieces = []
        for key, value in row.fields:
            if key != "text":
                raise ValueError("messages.txt:%d (%s): unknown field %s" % (row.line, row.name, key))
            pieces.append(unescape(value))
        found[row.name] = pieces
    return found


_PIECES = _read()


def _message(name):
    return b"".join(_PIECES[name])


VERSION = _message("version").decode("ascii")

BANNER = _message("banner")
USAGE = _message("usage")
# The usage text's first piece says what was wrong; the calling syntax after
# it alone answers the Unix program's --help.
INVALID_COMMAND_LINE = _PIECES["usage"][0]
CALLING_SYNTAX = b"".join(_PIECES["usage"][1:])
# The Unix program's answer to --version.
VERSION_LINE = _message("version line")
ILLEGAL_ADDRESS = _message("illegal address")
NO_CONFIG = _message("no configuration")
UNKNOWN_DOMAIN = _message("unknown domain")

# The status line: the flavour's name and the address as parsed.
STATUS = _message("status")
STATUS_START = STATUS[:STATUS.index(b"%")]
FLAVOURS = tuple(_PIECES["flavours"])

NO_DIRECTORY = _message("no directory")
ALREADY_THERE = _message("already there")
NOT_CREATED = _message("not created")
CREATED = _message("created")

# QUORLIX.COM's processor check on an 8086 or 286, and the DOS stubs of
# QUORLIX2.EXE and QUORLIXW.EXE; each ends with exit code 255.
CPU_TOO_OLD = _message("processor too old")
NEEDS_OS2 = _message("needs OS/2")
NEEDS_WINDOWS = _message("needs Windows")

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
    return STATUS_START + text + STATUS[STATUS.rindex(b")") + 1:]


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


def split_failure(text, code):
    """text, what a run that ends with code shows after its banner, as
    (its report, the words of its failure): a run that fails writes all
    that follows its status line (or the banner, where it has none) as its
    failure, which the Unix program writes to standard error."""
    report = text
    if code != 0:
        report = text[:text.index(b"\r\n") + 2] if text.startswith(STATUS_START) else b""
    return report, text[len(report):]


def unix_streams(text, code):
    """split_failure's two texts as the Unix program writes them to
    standard output and standard error: LF line ends."""
    return tuple(unix(part) for part in split_failure(text, code))
