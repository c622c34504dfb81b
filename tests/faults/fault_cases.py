"""The fault cases both programs must pass, in one table.

Every case has a folder of its own on one of four drives, the same letters
on both programs, so that the expected messages are the same bytes:

    C:  an ordinary writable folder (cases under C:\\MAIL)
    F:  a read-only place: on DOS a host folder mounted as a CD-ROM; on the
        stand-in a root-owned folder of mode 0555 and a run as nobody
    E:  hidden directories: on DOS an ISO 9660 image with the hidden flag
        (DOSBox reports it there; its FAT images let a second directory be
        made beside a hidden one); on the stand-in the kept attribute
    A:  flow files with attributes: on DOS a FAT image marked with mattrib;
        on the stand-in the kept attribute

The runs on A: all end before they would write, as DOSBox writes to FAT
images unreliably.
"""

import dataclasses
from typing import Callable, List, Optional

from harness.texts import (ILLEGAL_ADDRESS, NO_CONFIG, UNKNOWN_DOMAIN, USAGE, already_there,
                           created, no_directory, not_created, status)

PLACES = {"plain": b"C:\\MAIL", "readonly": b"F:", "hidden": b"E:", "marked": b"A:"}

KEPT = b"^C:\\MAIL\\OUT\\00000001.PKT\r\nmail to send \x1a\x00\xff"

NODE = b"1:105/42"
POINT = b"1:105/42.7"
FLOW = b"OUT\\0069002a.CLO"
POINT_DIR = b"OUT\\0069002a.PNT"
POINT_FLOW = b"OUT\\0069002a.PNT\\00000007.CLO"


@dataclasses.dataclass
class Laid:
    """An entry laid out in a case's folder before the run."""
    relative: bytes
    data: Optional[bytes]   # a file's bytes; None for a directory
    marks: str              # DOS attribute letters from "rhs"


@dataclasses.dataclass
class FaultCase:
    """message and relative: the builder of what the run shows after its
    status line and the path it names, relative to the case's folder."""
    name: str
    place: str
    address: bytes
    message: Callable
    relative: bytes
    code: int
    base: bytes = b"OUT"
    tree: List[Laid] = dataclasses.field(default_factory=list)

    def folder(self, index):
        """The case's folder as the programs name it, such as C:\\MAIL\\K04."""
        return PLACES[self.place] + b"\\K%02d" % index

    def config(self, index):
        return b"alphanet " + self.folder(index) + b"\\" + self.base + b"\r\n"

    def expected(self, index):
        """What a run shows after the banner."""
        return self.shows(self.folder(index) + b"\\" + self.relative)

    def shows(self, path):
        """What a run shows after the banner, its message naming path (the
        entry relative names, as the program names it)."""
        point = 7 if self.address == POINT else 0
        return status(b"Crash", 1, 105, 42, point) + self.message(path)

    def words(self):
        return [b"POLL", b"crash", self.address]


def case(name, place, address, message, relative, code, base=b"OUT", tree=()):
    """tree: (relative path, bytes for a file or None for a directory,
    attribute letters) of each entry."""
    return FaultCase(name, place, address, message, relative, code, base,
                     [Laid(*entry) for entry in tree])


D, F = None, b"an ordinary file\r\n"

FAULT_CASES = [
    # The outbound base on a read-only directory: nothing can be made there.
    case("read-only: outbound not made", "readonly", NODE, no_directory, b"OUT", 2),
    case("read-only: flow file not made", "readonly", NODE, not_created, FLOW, 3,
         tree=[(b"OUT", D, "")]),
    case("read-only: point directory not made", "readonly", POINT, no_directory, POINT_DIR, 2,
         tree=[(b"OUT", D, "")]),
    case("missing parent", "plain", NODE, no_directory, b"NOSUCH\\OUT", 2,
         base=b"NOSUCH\\OUT"),
    # An ordinary file where a directory should be passes the directory
    # test; what should go beneath it cannot be made.
    case("file as outbound, point", "plain", POINT, no_directory, POINT_DIR, 2,
         tree=[(b"OUT", F, "")]),
    case("file as outbound, node", "plain", NODE, not_created, FLOW, 3, tree=[(b"OUT", F, "")]),
    case("file as point directory", "plain", POINT, not_created, POINT_FLOW, 3,
         tree=[(b"OUT", D, ""), (POINT_DIR, F, "")]),
    case("directory as flow file", "plain", NODE, not_created, FLOW, 3,
         tree=[(b"OUT", D, ""), (FLOW, D, "")]),
    case("hidden outbound", "hidden", NODE, no_directory, b"OUT", 2, tree=[(b"OUT", D, "h")]),
    case("hidden point directory", "hidden", POINT, no_directory, POINT_DIR, 2,
         tree=[(b"OUT", D, ""), (POINT_DIR, D, "h")]),
    # An existing flow file keeps every byte, whatever its attributes.
    case("flow file not empty", "plain", NODE, already_there, FLOW, 0,
         tree=[(b"OUT", D, ""), (FLOW, KEPT, "")]),
    case("flow file read-only", "marked", NODE, already_there, FLOW, 0,
         tree=[(b"OUT", D, ""), (FLOW, KEPT, "r")]),
    case("flow file hidden", "marked", NODE, not_created, FLOW, 3,
         tree=[(b"OUT", D, ""), (FLOW, KEPT + b"h", "h")]),
    case("flow file system", "marked", NODE, not_created, FLOW, 3,
         tree=[(b"OUT", D, ""), (FLOW, KEPT + b"s", "s")]),
    case("flow file hidden and read-only", "marked", POINT, not_created, POINT_FLOW, 3,
         tree=[(b"OUT", D, ""), (POINT_DIR, D, ""), (POINT_FLOW, KEPT + b"hr", "hr")]),
]


# --- bad input: configuration files and arguments -------------------------

def _cycle(length, exclude=b""):
    """length bytes running through every byte value 1..255 in turn, less
    those in exclude."""
    values = bytes(b for b in range(1, 256) if b not in exclude)
    return (values * (length // len(values) + 1))[:length]


def _noise(length, exclude):
    """Reproducible binary garbage (a linear congruential sequence from a
    fixed start value), without the bytes in exclude."""
    state, out = 12345, bytearray()
    while len(out) < length:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        byte = (state >> 16) & 0xFF
        if byte not in exclude:
            out.append(byte)
    return bytes(out)


def _comments(total):
    """About total bytes of comment lines holding every byte but the line
    ends and Ctrl-Z."""
    body = bytes(b for b in range(256) if b not in (0x0A, 0x0D, 0x1A))
    # Three lines hold them all, each short enough to be read in one piece.
    lines = b"".join(b";" + body[i:i + 120] + b"\r\n" for i in range(0, len(body), 120))
    return lines * (total // len(lines))


def _entry(folder):
    return b"alphanet C:\\" + folder + b"\\OUT"


@dataclasses.dataclass
class ConfigCase:
    """A configuration file of a program folder of its own (folder), the
    address word of the run, its status line, what it shows after that and
    its exit code."""
    folder: bytes
    config: bytes
    address: bytes
    status: bytes
    shows: bytes
    code: int


# The entry behind the junk proves the whole file was read through; "ZZ" is
# in no junk, so those runs end at the lookup.
def config_cases():
    zz = b"Zz"
    node = status(b"Crash", 1, 2, 3, 0)
    return [ConfigCase(*fields) for fields in [
        (b"HUGE", _comments(4 << 20) + _entry(b"HUGE") + b"\r\n", b"1:2/3", node,
         created(b"C:\\HUGE\\OUT\\00020003.CLO"), 0),
        (b"LONGLINE", b" " * (3 << 20) + b"\n" + _entry(b"LONGLINE") + b"\n", b"1:2/3", node,
         created(b"C:\\LONGLINE\\OUT\\00020003.CLO"), 0),
        (b"UNTERM", b"; no line end follows\r\n" + _entry(b"UNTERM"), b"1:2/3", node,
         created(b"C:\\UNTERM\\OUT\\00020003.CLO"), 0),
        (b"NULS", b"\x00" * (1 << 20) + b"\n" + _entry(b"NULS") + b"\n", b"1:2/3", node,
         created(b"C:\\NULS\\OUT\\00020003.CLO"), 0),
        # Ctrl-Z inside every line cuts it; the pieces after it begin with
        # NUL, so all are comments.
        (b"MIXED", (b"; \x00\x1a\x00" * 50 + b"\r\n") * 2000 + _entry(b"MIXED") + b"\r\n",
         b"1:2/3", node, created(b"C:\\MIXED\\OUT\\00020003.CLO"), 0),
        # A Ctrl-Z at the start of a line ends the file: betanet is never read.
        (b"CTRLZ", _entry(b"CTRLZ") + b"\r\n" + b"\x1a" * 100000 + b"betanet C:\\CTRLZ\\B\r\n",
         b"2:1/1@betanet", status(b"Crash", 2, 1, 1, 0, b"BETANET"), UNKNOWN_DOMAIN, 97),
        (b"BINARY", _noise(1 << 16, zz), b"1:2/3@zz", status(b"Crash", 1, 2, 3, 0, b"ZZ"),
         UNKNOWN_DOMAIN, 97),
        (b"BINLINE", _noise(1 << 16, zz + b"\n\r\x1a\x00"), b"1:2/3@zz",
         status(b"Crash", 1, 2, 3, 0, b"ZZ"), UNKNOWN_DOMAIN, 97),
    ]]


def upper(data):
    return bytes(b - 32 if 0x61 <= b <= 0x7A else b for b in data)


# Blanks and TABs separate words on both programs, so long words hold none.
LONG = _cycle(5000, exclude=b" \t")
WORD = LONG[:1900]


@dataclasses.dataclass
class ArgumentCase:
    """A run with no QUORLIX.CTL beside the program: argv[0] (None: the
    usual one), the words after it, what it shows after the banner and its
    exit code."""
    argv0: Optional[bytes]
    words: List[bytes]
    screen: bytes
    code: int


def argument_cases(quotes=False):
    """Every byte value but NUL, blank and TAB (the word separators of both
    programs' command lines), with no QUORLIX.CTL beside the program:
    nothing can be written. quotes: the program splits its command line
    itself, and a double quote there groups words and is removed."""
    cases = []
    for b in range(1, 256):
        byte = bytes([b])
        if byte in b" \t":
            continue
        domain = b"" if quotes and byte == b'"' else upper(byte)
        cases.append(ArgumentCase(None, [b"POLL", b"c", b"1:2/3@" + byte],
                                  status(b"Crash", 1, 2, 3, 0, domain) + NO_CONFIG, 1))
        # Every word the same byte: only p and P are the action, and then
        # the flavour word p is no keyword and becomes an illegal address.
        cases.append(ArgumentCase(None, [byte] * 3, ILLEGAL_ADDRESS if byte in b"pP" else USAGE,
                                  98 if byte in b"pP" else 99))
    return cases


def long_argument_cases():
    """Arguments of thousands of bytes, which only the stand-in can carry.
    The OS/2 program keeps 2047 bytes of argument text and drops a word cut
    there whole."""
    node = status(b"Crash", 1, 2, 3, 0) + NO_CONFIG
    words = [b"POLL", b"c", b"1:2/3"]
    return [ArgumentCase(*fields) for fields in [
        (None, [b"POLL" + WORD, b"c", b"1:2/3"], USAGE, 99),
        (None, [b"POLL", b"C" + WORD, b"1:2/3"], ILLEGAL_ADDRESS, 98),
        (None, [b"POLL", b"c", b"1:2/3@" + WORD], ILLEGAL_ADDRESS, 98),
        (None, [b"POLL", b"c", b"1:2/3." + WORD], ILLEGAL_ADDRESS, 98),
        (None, [b"POLL", b"c", b" " * 1900 + b"1:2/3"], node, 1),
        (None, words + [LONG, LONG * 20], node, 1),
        (None, words + [b"x"] * 1000, node, 1),
        # A cut address is dropped, never shortened into another node's.
        (None, [b"POLL", b"c", b"1:2/3" + LONG], USAGE, 99),
        (None, [LONG * 20], USAGE, 99),
        # A program name far past 253 characters, as a starter may hand
        # one over: the program's own file counts, with no QUORLIX.CTL
        # beside it, and none elsewhere is read instead.
        (b"/".join([b"d" * 200] * 25) + b"/quorlix2", words, node, 1),
        (LONG.replace(b"/", b"_") + b"/quorlix2", words, node, 1),
    ]]


# Groups of runs started at once on one node while a mailer takes its flow
# file (harness.mailer.taking): every run must end 0, having made the poll
# or found it.
TAKEN_GROUPS = 5
TAKEN_GROUP_RUNS = 200
