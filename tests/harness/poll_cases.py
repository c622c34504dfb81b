"""The end-to-end table every program runs: each run's words, what it
writes after the banner, its exit code and what it leaves on disk. The
suites of QUORLIX.COM (tests/e2e/dos), quorlix2 (tests/e2e/os2), QUORLIXW.EXE
(tests/e2e/win32) and quorlix (tests/e2e/posix) run it, each on its own
port.

A row is written as the DOS family writes it, and rendered per port, as the
C++ tests render theirs (tests/unit/test_support.h):

  - Each run has a folder of its own, which is also the current directory:
    prog/ holds the program and, from the row's config, its QUORLIX.CTL;
    c/ is the tables' drive C:, with c/MAIL made empty. On DOS the run's
    folder is drive W: (the program W:\\PROG\\QUORLIX.COM), on Windows the
    tables' C: is drive M:, on Unix C:\\ is the folder's c/ by its absolute
    name.
  - Unix and Windows write the names Quorlix makes in lower case
    (0069002a.PNT becomes 0069002a.pnt) and keep a base as written where
    DOS and OS/2 upper-case it; Unix also separates with '/' and ends lines
    with LF.
  - The DOS program counts in 16 bits and takes 8.3 names: a row gives in
    dos what it does instead where that differs.
  - A row of a given length (long_base) has a base of exactly that many
    characters on every port; on Unix it is relative to the current
    directory, since the run's folder is longer than a drive's name.

A row concerns every port unless it names its ports; those that do concern
what only they have (attributes, symbolic links, case-sensitive names, the
DOS program's limits, Windows' own tools).

    for case in poll_cases.cases(poll_cases.POLL_CASES, poll_cases.OS2): ...
"""

import dataclasses
import os
import re
import unittest
from pathlib import Path
from typing import Callable, List, Optional, Sequence

from harness import standin, tables
from harness.texts import (BANNER, NO_CONFIG, UNKNOWN_DOMAIN, already_there, created,
                           no_directory, not_created, split_failure, status_text)
from harness.tree import snapshot


# -- the ports -----------------------------------------------------------------

@dataclasses.dataclass(frozen=True)
class Port:
    """How a port's program sees a row: its integer width, the letter of
    the tables' drive C:, whether it is the Unix program, the longest
    command line its program is handed whole (None: any), and whether it
    keeps a base as written and makes its names in lower case."""
    name: str
    bits: int
    drive: bytes = b"C"
    unix: bool = False
    argument_limit: Optional[int] = None
    as_written: bool = False


DOS = Port("dos", 16, argument_limit=126)
OS2 = Port("os2", 32, argument_limit=2047)
WIN32 = Port("win32", 32, drive=b"M", as_written=True)
POSIX = Port("posix", 32, unix=True, as_written=True)
PORTS = (DOS, OS2, WIN32, POSIX)
DOS_FAMILY = (DOS, OS2, WIN32)


def cases(table, port):
    """The rows of table that port runs."""
    return [case for case in table if port in case.ports]


# -- the rows ------------------------------------------------------------------

# The configuration of most runs: a primary and a secondary domain, with
# comment lines; a base with and one without its trailing backslash, one
# with a lower-case drive and letters; LF and CR LF line ends.
CONFIG = (b"; domain     outbound base\n"
          b"alphanet     C:\\MAIL\\OUT\r\n"
          b"% a comment line\n"
          b"betanet      c:\\MAIL\\Beta\\\n")

# A folder named with a character outside ASCII, in UTF-8.
AUSGAENGE = b"C:\\MAIL\\Ausg\xc3\xa4nge"

# The configuration of another outbound, where a run must not look.
DECOY = b"alphanet C:\\MAIL\\DECOY\r\n"


@dataclasses.dataclass
class Outcome:
    """What a run writes after the banner, its exit code and the checks of
    its folder afterwards (each takes the test case and the Place)."""
    screen: bytes
    code: int
    checks: Sequence[Callable] = ()


@dataclasses.dataclass(frozen=True)
class ProgramFolder:
    """Another folder for the program file than prog/, where it is
    started: one whose name as the program names it, with its closing
    separator, is length characters; or the folder name (relative to the
    run's folder). through_path: started as typed, found through PATH."""
    length: Optional[int] = None
    name: Optional[str] = None
    through_path: bool = False


@dataclasses.dataclass
class Case:
    """A row: the words after the program name, what the run writes after
    the banner, its exit code; the configuration beside the program (None:
    none), steps that lay entries into the run's folder before the run
    (each takes the Place), checks of the folder afterwards, the ports that
    run the row, another place for the program file, and what the DOS
    program does instead."""
    name: str
    words: List[bytes]
    screen: bytes
    code: int
    config: Optional[bytes] = CONFIG
    setup: Sequence[Callable] = ()
    checks: Sequence[Callable] = ()
    ports: Sequence[Port] = PORTS
    program: Optional[ProgramFolder] = None
    dos: Optional[Outcome] = None
    # The command line as typed where it is not the words with one blank
    # between them (quoted words): the DOS family's programs are handed it
    # and split it themselves, quorlix2 as its argument text, QUORLIXW.EXE
    # in a line of a batch file that cmd.exe runs.
    tail: Optional[bytes] = None

    def outcome(self, port):
        if port is DOS and self.dos is not None:
            return self.dos
        return Outcome(self.screen, self.code, self.checks)


# A row of nothing but the run's folder, for a suite's own runs in one laid
# out as every row's.
FOLDER_ONLY = Case("the run's folder alone", [], b"", 0, config=None)


def long_base(n):
    """A base of exactly n characters in two components, on every port."""
    return b"<long %d>" % n


# -- setups and checks, in the tables' names ------------------------------------

def make(path, content=None, directory=False, attributes=0, link=None):
    """A file of the given bytes (or a directory, or a symbolic link to
    link) at path, its folders made; with DOS attributes (standin.HIDDEN
    and so on) where given, in user.DOSATTRIB, which the stand-in and Wine
    both read."""
    def setup(place):
        host = place.host(path)
        host.parent.mkdir(parents=True, exist_ok=True)
        if link is not None:
            host.symlink_to(link)
        elif directory:
            host.mkdir()
        else:
            host.write_bytes(content)
        if attributes:
            standin.set_attributes(host, attributes)
    return setup


def config_file(path, data):
    """A configuration file at path, named as the port names its bases."""
    def setup(place):
        place.write_config(path, data)
    return setup


def empty(path):
    """A file, not a link to one, and empty."""
    def check(test, place):
        host = place.host(path)
        test.assertTrue(host.is_file() and not host.is_symlink(), "%s is no file" % host)
        test.assertEqual(host.read_bytes(), b"")
    return check


def kept(path, content):
    def check(test, place):
        test.assertEqual(place.host(path).read_bytes(), content)
    return check


def made(*paths):
    """The run added exactly these entries and the folders above them that
    were not there, anywhere in its folder but prog/."""
    def check(test, place):
        test.assertEqual(place.added(), place.expected_added(paths))
    return check


def floppy(path, content, attributes):
    """The DOS program's drive A:, a FAT image with the folder OUT and the
    file path (relative to its root) holding content, marked with the
    mattrib flags attributes (such as "+h"). The DOS suite makes it
    (Place.floppy)."""
    def setup(place):
        place.floppy(path, content, attributes)
    return setup


def floppy_unchanged(test, place):
    """Every entry of drive A:'s image and its bytes as before the run."""
    place.floppy_unchanged(test)


# -- the tables ----------------------------------------------------------------

OUT = b"C:\\MAIL\\OUT"
BETA = b"C:\\MAIL\\BETA"
NODE = [b"POLL", b"c", b"1:105/42"]
NODE_STATUS = status_text(b"Crash (1:105/42.0@)")
NODE_FLOW = OUT + b"\\0069002a.CLO"
NODE_DONE = NODE_STATUS + created(NODE_FLOW)
POINT = [b"POLL", b"c", b"1:105/42.7"]
POINT_STATUS = status_text(b"Crash (1:105/42.7@)")
# Bytes of another program's: every one must stay.
KEPT = b"^C:\\MAIL\\OUT\\00000001.PKT\r\nmail to send \x1a\x00\xff"


def command_line_cases(port):
    """The rows of tests/cases/command_line.txt that port is handed as
    words (only Unix hands over an empty word), run without a QUORLIX.CTL.
    QUORLIX.COM is typed them as a command tail (tests/e2e/dos)."""
    return [Case(c.name, c.words, c.screen(port.bits), c.code(), config=None, ports=(port,),
                 tail=None if port.unix or c.tail == b" ".join(c.words) else c.tail)
            for c in tables.command_line_cases()
            if port.unix or (c.tail is not None and (port.argument_limit is None or
                                                      len(b" ".join(c.words)) <= port.argument_limit))]


CONFIG_CASES = [
    Case("configuration only in the current directory", NODE, NODE_STATUS + NO_CONFIG, 1,
         config=None, setup=[config_file("QUORLIX.CTL", CONFIG)], checks=[made()]),
    Case("domain not in the table", [b"POLL", b"c", b"5:1/1@deltanet"],
         status_text(b"Crash (5:1/1.0@DELTANET)") + UNKNOWN_DOMAIN, 97, checks=[made()]),
    Case("secondary domain, abbreviated", [b"POLL", b"n", b"21:1/100@bet"],
         status_text(b"Normal (21:1/100.0@BET)") + created(BETA + b".015\\00010064.FLO"), 0,
         checks=[empty(BETA + b".015\\00010064.FLO"), made(BETA + b".015\\00010064.FLO")]),
    Case("a domain without a zone takes its entry, in its own zone",
         [b"POLL", b"n", b"0:1/100@betanet"],
         status_text(b"Normal (0:1/100.0@BETANET)") + created(BETA + b"\\00010064.FLO"), 0,
         checks=[empty(BETA + b"\\00010064.FLO"), made(BETA + b"\\00010064.FLO")]),
    # Unix names are case-sensitive: the lower-case name is read where the
    # upper-case one is missing, never before it.
    Case("quorlix.ctl where QUORLIX.CTL is missing", NODE,
         NODE_STATUS + created(b"C:\\MAIL\\LOW\\0069002a.CLO"), 0, config=None,
         setup=[config_file("prog\\quorlix.ctl", b"alphanet C:\\MAIL\\LOW\n")],
         checks=[made(b"C:\\MAIL\\LOW\\0069002a.CLO")], ports=(POSIX,)),
    Case("QUORLIX.CTL before quorlix.ctl", NODE, NODE_DONE, 0,
         setup=[config_file("prog\\quorlix.ctl", b"alphanet C:\\MAIL\\LOW\n")],
         checks=[made(NODE_FLOW)], ports=(POSIX,)),
    # 242 characters and QUORLIX.CTL make 253; a folder that leaves no room
    # for the name cannot be named, and none elsewhere is read instead.
    Case("program folder of 242 characters", NODE, NODE_DONE, 0,
         program=ProgramFolder(242), setup=[config_file("QUORLIX.CTL", DECOY)],
         checks=[empty(NODE_FLOW), made(NODE_FLOW)], ports=(OS2, WIN32, POSIX)),
] + [
    Case("program folder of %d characters" % length, NODE, NODE_STATUS + NO_CONFIG, 1,
         program=ProgramFolder(length),
         setup=[config_file("QUORLIX.CTL", DECOY), config_file("prog\\QUORLIX.CTL", DECOY)],
         checks=[made()], ports=(OS2, WIN32, POSIX))
    for length in (243, 300)
] + [
    # QUORLIX.CTL as Notepad saves it, UTF-8 with or without a byte order
    # mark, and in the ANSI code page (1252 here): each names the folder
    # Ausgänge that is there, and the poll is made in it, its zone's and
    # its point's folders beside and below it; redirected, the messages are
    # in the file's encoding.
    Case("UTF-8 without a byte order mark", [b"POLL", b"c", b"2:280/1"],
         status_text(b"Crash (2:280/1.0@)") + created(AUSGAENGE + b"\\01180001.CLO"), 0,
         config=b"fidonet " + AUSGAENGE + b" 2\r\n",
         setup=[make(AUSGAENGE, directory=True)],
         checks=[empty(AUSGAENGE + b"\\01180001.CLO"), made(AUSGAENGE + b"\\01180001.CLO")],
         ports=(WIN32,)),
    Case("UTF-8 with a byte order mark, a point", POINT,
         POINT_STATUS + created(AUSGAENGE + b".001\\0069002a.PNT\\00000007.CLO"), 0,
         config=b"\xef\xbb\xbffidonet " + AUSGAENGE + b" 2\r\n",
         setup=[make(AUSGAENGE, directory=True)],
         checks=[empty(AUSGAENGE + b".001\\0069002a.PNT\\00000007.CLO"),
                 made(AUSGAENGE + b".001\\0069002a.PNT\\00000007.CLO")], ports=(WIN32,)),
    Case("UTF-8, the folder there in another case", [b"POLL", b"c", b"2:280/1.2"],
         status_text(b"Crash (2:280/1.2@)")
         + created(b"C:\\MAIL\\AUSG\xc3\x84NGE\\01180001.PNT\\00000002.CLO"), 0,
         config=b"fidonet C:\\MAIL\\AUSG\xc3\x84NGE 2\r\n",
         setup=[make(AUSGAENGE, directory=True)],
         checks=[empty(AUSGAENGE + b"\\01180001.PNT\\00000002.CLO"),
                 made(AUSGAENGE + b"\\01180001.PNT\\00000002.CLO")], ports=(WIN32,)),
] + [
    # In code page 1252, also after the bytes of a byte order mark, which
    # are skipped as before: the domain still matches the first entry's.
    Case("ANSI code page" + name, [b"POLL", b"c", b"2:280/1" + domain],
         status_text(b"Crash (2:280/1.0@%s)" % domain[1:].upper())
         + created(b"C:\\MAIL\\Ausg\xe4nge\\01180001.CLO"), 0,
         config=mark + b"fidonet C:\\MAIL\\Ausg\xe4nge 2\r\n",
         setup=[make(AUSGAENGE, directory=True)],
         checks=[empty(AUSGAENGE + b"\\01180001.CLO"), made(AUSGAENGE + b"\\01180001.CLO")],
         ports=(WIN32,))
    for name, mark, domain in [("", b"", b""),
                               (" with the bytes of a byte order mark", b"\xef\xbb\xbf", b"@fido")]
] + [
    Case("program folder named with a character outside the code page", NODE, NODE_DONE, 0,
         program=ProgramFolder(name="prog \u03a9"), setup=[config_file("QUORLIX.CTL", DECOY)],
         checks=[empty(NODE_FLOW), made(NODE_FLOW)], ports=(WIN32,)),
] + [
    # The program file in a folder with blanks in its name, started by its
    # path or as typed, found through PATH.
    Case("program path with blanks", NODE, NODE_DONE, 0,
         program=ProgramFolder(name="Quorlix dir/bin dir"),
         checks=[empty(NODE_FLOW), made(NODE_FLOW)], ports=(WIN32,)),
    Case("started through PATH, QUORLIX.CTL in the current directory", NODE, NODE_DONE, 0,
         program=ProgramFolder(name="Quorlix dir/bin dir", through_path=True),
         setup=[config_file("QUORLIX.CTL", DECOY)],
         checks=[empty(NODE_FLOW), made(NODE_FLOW)], ports=(WIN32,)),
] + [
    # Each row of tests/cases/text_reader.txt that is read as a
    # configuration (QUORLIX.COM runs them in tests/e2e/dos).
    Case("%s (%s)" % (case.name, poll.words[2].decode("latin-1")), poll.words, poll.screen,
         poll.code, config=case.data, checks=[made()], ports=(OS2, WIN32, POSIX))
    for case in tables.configuration_cases() for poll in case.polls()
] + [
    # Each poll of tests/cases/configuration.txt: the names made for each
    # flavour, zone and point, the default zone, a byte order mark, lines
    # longer than a piece, the guide's example.
    Case("%s (%s)" % (case.name, poll.address.decode("latin-1")),
         [b"POLL", poll.flavour[0], poll.address], poll.screen(32), poll.code(), config=case.config,
         checks=[empty(poll.made), made(poll.made)] if poll.made else [made()],
         ports=[port for port in PORTS if poll.runs_on(port.bits)
                and not (port.unix and case.exact_lengths)],
         dos=Outcome(poll.screen(16), poll.code(),
                     [empty(poll.made), made(poll.made)] if poll.made else [made()]))
    for case in tables.configuration_table() for poll in case.polls
]

# Eleven levels: the name of the outbound is 100 characters, more than DOS
# takes in a path, although every parent exists.
DEEP = b"C:\\" + b"\\".join(b"D%07d" % i for i in range(11))
# Bases near the longest a configuration line can hold (249 characters with
# the domain and a blank): even with the zone extension within 253
# characters, so it is DOS that refuses them, as any name longer than the 80
# characters it takes in a path.
LONG_BASE = b"C:\\" + b"ABCDEFGH\\" * 26 + b"OUT"
LONG_POINT_BASE = b"C:\\" + b"ABCDEFGH\\" * 26 + b"OUTBOUND"


def secondary(domain, base):
    return b"alphanet C:\\MAIL\\OUT\r\n" + domain + b" " + base + b"\r\n"


POLL_CASES = [
    Case("created", [b"POLL", b"crash", b"1:105/42"], NODE_DONE, 0,
         checks=[empty(NODE_FLOW), made(NODE_FLOW)]),
    Case("already there, every byte kept", [b"POLL", b"crash", b"1:105/42"],
         NODE_STATUS + already_there(NODE_FLOW), 0, setup=[make(NODE_FLOW, KEPT)],
         checks=[kept(NODE_FLOW, KEPT), made()]),
    Case("already there, in another case", [b"POLL", b"crash", b"1:105/42"],
         NODE_STATUS + already_there(NODE_FLOW), 0,
         setup=[make(b"C:\\MAIL\\out\\0069002A.clo", KEPT)],
         checks=[kept(b"C:\\MAIL\\out\\0069002A.clo", KEPT), made()], ports=(OS2, WIN32)),
    # Unix names are case-sensitive: another program's upper-case name is
    # another file, left alone.
    Case("an upper-case twin is another file", [b"POLL", b"crash", b"1:105/42"], NODE_DONE, 0,
         setup=[make(OUT + b"\\0069002A.CLO", KEPT)],
         checks=[kept(OUT + b"\\0069002A.CLO", KEPT), empty(NODE_FLOW), made(NODE_FLOW)],
         ports=(POSIX,)),
    # Zone-extended names that are no 8.3 name: DOS would cut them and file
    # the poll under another zone's or domain's outbound. QUORLIX.COM
    # refuses them (those of every port: tests/cases/configuration.txt).
    Case("base of eight characters with a zone extension", [b"POLL", b"n", b"21:1/1@longnet"],
         status_text(b"Normal (21:1/1.0@LONGNET)") + no_directory(b"C:\\MAIL\\OUTBOUND2.015"), 2,
         config=secondary(b"longnet", b"C:\\MAIL\\OUTBOUND2"), checks=[made()], ports=(DOS,)),
    Case("base with an extension of its own", [b"POLL", b"n", b"21:1/1@extnet"],
         status_text(b"Normal (21:1/1.0@EXTNET)") + no_directory(b"C:\\MAIL\\OUT.BOX.015"), 2,
         config=secondary(b"extnet", b"C:\\MAIL\\OUT.BOX"), checks=[made()], ports=(DOS,)),
    Case("zone outbound beside other folders", [b"POLL", b"n", b"7:1/1@deepnet"],
         status_text(b"Normal (7:1/1.0@DEEPNET)") + created(b"C:\\DEEP\\OUT.007\\00010001.FLO"), 0,
         config=secondary(b"deepnet", b"C:\\DEEP\\OUT"),
         setup=[make(b"C:\\DEEP\\D0000000", directory=True)],
         checks=[empty(b"C:\\DEEP\\OUT.007\\00010001.FLO"),
                 made(b"C:\\DEEP\\OUT.007\\00010001.FLO")]),
    # The first domain's base gets no extension and is used as DOS takes it:
    # DOS cuts LONGNAME9 to LONGNAME.
    Case("first base used as DOS takes it", [b"POLL", b"c", b"1:1/1"],
         status_text(b"Crash (1:1/1.0@)") + created(b"C:\\MAIL\\LONGNAME9\\00010001.CLO"), 0,
         config=b"alphanet C:\\MAIL\\LONGNAME9\r\n",
         checks=[empty(b"C:\\MAIL\\LONGNAME\\00010001.CLO"),
                 made(b"C:\\MAIL\\LONGNAME\\00010001.CLO")], ports=(DOS,)),
    # A name longer than DOS takes in a path is refused by DOS itself.
    Case("outbound longer than DOS takes", [b"POLL", b"c", b"1:1/1"],
         status_text(b"Crash (1:1/1.0@)") + no_directory(DEEP), 2,
         config=b"alphanet " + DEEP + b"\r\n",
         setup=[make(DEEP.rsplit(b"\\", 1)[0], directory=True)], checks=[made()], ports=(DOS,)),
    Case("long base with a zone extension", [b"POLL", b"c", b"21:1/1@x"],
         status_text(b"Crash (21:1/1.0@X)") + no_directory(LONG_BASE + b".015"), 2,
         config=secondary(b"x", LONG_BASE), checks=[made()], ports=(DOS,)),
    Case("long base of a point", [b"POLL", b"c", b"1:1/1.1"],
         status_text(b"Crash (1:1/1.1@)") + no_directory(LONG_POINT_BASE), 2,
         config=b"x " + LONG_POINT_BASE + b"\r\n", checks=[made()], ports=(DOS,)),
    Case("outbound parent missing", NODE, NODE_STATUS + no_directory(b"C:\\NOSUCH\\OUT"), 2,
         config=b"alphanet C:\\NOSUCH\\OUT\n", checks=[made()]),
    Case("zone outbound's parent missing", [b"POLL", b"c", b"3:1/1@missnet"],
         status_text(b"Crash (3:1/1.0@MISSNET)") + no_directory(b"C:\\NOWHERE\\OUT.003"), 2,
         config=secondary(b"missnet", b"C:\\NOWHERE\\OUT"), checks=[made()]),
    Case("unmapped drive", NODE, NODE_STATUS + no_directory(b"Q:\\OUT"), 2,
         config=b"alphanet Q:\\OUT\n", checks=[made()], ports=DOS_FAMILY),
    Case("hidden outbound directory", NODE, NODE_STATUS + no_directory(OUT), 2,
         setup=[make(OUT, directory=True, attributes=standin.HIDDEN)], checks=[made()],
         ports=(OS2, WIN32)),
    # An ordinary file where a directory should be passes the directory
    # test; what should go beneath it cannot be made.
    Case("ordinary file named as the outbound", POINT,
         POINT_STATUS + no_directory(OUT + b"\\0069002a.PNT"), 2,
         setup=[make(OUT, KEPT)], checks=[kept(OUT, KEPT), made()]),
    Case("ordinary file named as the outbound, a node", NODE,
         NODE_STATUS + not_created(NODE_FLOW), 3,
         setup=[make(OUT, KEPT)], checks=[kept(OUT, KEPT), made()]),
    Case("ordinary file named as the point directory", POINT,
         POINT_STATUS + not_created(OUT + b"\\0069002a.PNT\\00000007.CLO"), 3,
         setup=[make(OUT + b"\\0069002a.PNT", KEPT)],
         checks=[kept(OUT + b"\\0069002a.PNT", KEPT), made()]),
    Case("directory named as the flow file", NODE, NODE_STATUS + not_created(NODE_FLOW), 3,
         setup=[make(NODE_FLOW, directory=True)], checks=[made()]),
    Case("hidden flow file left alone", [b"POLL", b"h", b"1:105/42"],
         status_text(b"Hold (1:105/42.0@)") + not_created(OUT + b"\\0069002a.HLO"), 3,
         setup=[make(OUT + b"\\0069002a.HLO", KEPT, attributes=standin.HIDDEN)],
         checks=[kept(OUT + b"\\0069002a.HLO", KEPT), made()], ports=(OS2, WIN32)),
    Case("system flow file", [b"POLL", b"h", b"1:105/42"],
         status_text(b"Hold (1:105/42.0@)") + not_created(OUT + b"\\0069002a.HLO"), 3,
         setup=[make(OUT + b"\\0069002a.HLO", KEPT, attributes=standin.SYSTEM)],
         checks=[kept(OUT + b"\\0069002a.HLO", KEPT), made()], ports=(OS2, WIN32)),
    # DOSBox keeps no attributes on host folders: these flow files lie on a
    # FAT image as drive A:, and the runs end before they would write, as
    # DOSBox writes to images unreliably. Hidden or system: not reported by
    # the test, and not replaced by the creation either; read-only counts
    # as there.
    Case("hidden flow file on a FAT image", [b"POLL", b"n", b"1:1/2"],
         status_text(b"Normal (1:1/2.0@)") + not_created(b"A:\\OUT\\00010002.FLO"), 3,
         config=b"alphanet A:\\OUT\r\n", setup=[floppy(b"OUT\\00010002.FLO", KEPT, "+h")],
         checks=[floppy_unchanged], ports=(DOS,)),
    Case("system flow file on a FAT image", [b"POLL", b"n", b"1:1/3"],
         status_text(b"Normal (1:1/3.0@)") + not_created(b"A:\\OUT\\00010003.FLO"), 3,
         config=b"alphanet A:\\OUT\r\n", setup=[floppy(b"OUT\\00010003.FLO", KEPT, "+s")],
         checks=[floppy_unchanged], ports=(DOS,)),
    Case("read-only flow file on a FAT image", [b"POLL", b"n", b"1:1/4"],
         status_text(b"Normal (1:1/4.0@)") + already_there(b"A:\\OUT\\00010004.FLO"), 0,
         config=b"alphanet A:\\OUT\r\n", setup=[floppy(b"OUT\\00010004.FLO", KEPT, "+r")],
         checks=[floppy_unchanged], ports=(DOS,)),
    # A base may name its folders with either separator; every trailing one
    # is taken off. Windows keeps the base as written: c/MAIL is there, out
    # is made below it.
    Case("base with / separators", POINT,
         POINT_STATUS + created(b"c:/mail/out\\0069002a.PNT\\00000007.CLO"), 0,
         config=b"alphanet c:/mail/out/\r\n",
         checks=[empty(b"C:\\MAIL\\out\\0069002a.PNT\\00000007.CLO"),
                 made(b"C:\\MAIL\\out\\0069002a.PNT\\00000007.CLO")], ports=(WIN32,)),
    Case("doubled separators at the end of a base", NODE, NODE_DONE, 0,
         config=b"alphanet C:\\MAIL\\OUT\\\\\r\n", setup=[make(OUT, directory=True)],
         checks=[empty(NODE_FLOW), made(NODE_FLOW)], ports=(WIN32,)),
    Case("a run of separators at the end of a zone's base", [b"POLL", b"c", b"21:1/100.3@betanet"],
         status_text(b"Crash (21:1/100.3@BETANET)")
         + created(BETA + b".015\\00010064.PNT\\00000003.CLO"), 0,
         config=b"alphanet C:\\MAIL\\OUT\r\nbetanet C:\\MAIL\\BETA//\\/\r\n",
         checks=[empty(BETA + b".015\\00010064.PNT\\00000003.CLO"),
                 made(BETA + b".015\\00010064.PNT\\00000003.CLO")], ports=(WIN32,)),
    # Attributes set with Windows' own tool, as a sysop would.
    Case("hidden flow file, attrib +h", [b"POLL", b"h", b"1:105/42"],
         status_text(b"Hold (1:105/42.0@)") + not_created(OUT + b"\\0069002a.HLO"), 3,
         setup=[make(OUT + b"\\0069002a.HLO", KEPT),
                lambda place: place.attrib("+h", OUT + b"\\0069002a.HLO")],
         checks=[kept(OUT + b"\\0069002a.HLO", KEPT), made()], ports=(WIN32,)),
    Case("read-only flow file, attrib +r", NODE, NODE_STATUS + already_there(NODE_FLOW), 0,
         setup=[make(NODE_FLOW, KEPT), lambda place: place.attrib("+r", NODE_FLOW)],
         checks=[kept(NODE_FLOW, KEPT), made()], ports=(WIN32,)),
    # Unix: a base relative to the current directory, and symbolic links.
    Case("relative base, from the current directory", NODE,
         NODE_STATUS + created(b"C\\MAIL\\OUT\\0069002a.CLO"), 0, config=b"alphanet c\\MAIL\\OUT\n",
         checks=[empty(NODE_FLOW), made(NODE_FLOW)], ports=(POSIX,)),
    Case("outbound through a symlink", NODE, NODE_DONE, 0,
         setup=[make(b"C:\\MAIL\\REAL", directory=True), make(OUT, link="REAL")],
         checks=[empty(b"C:\\MAIL\\REAL\\0069002a.CLO"), made(b"C:\\MAIL\\REAL\\0069002a.CLO")],
         ports=(POSIX,)),
    Case("a symlink to nothing as the flow file: never followed", NODE,
         NODE_STATUS + not_created(NODE_FLOW), 3,
         setup=[make(NODE_FLOW, link="../elsewhere")], checks=[made()], ports=(POSIX,)),
    # 253 characters at most: a piece that does not fit is not appended.
    # "b ", the base and the line feed fill a piece of 249 at most.
    Case("zone extension past 253 characters", [b"POLL", b"c", b"-1:1/2@b"],
         status_text(b"Crash (-1:1/2.0@B)") + no_directory(long_base(246)), 2,
         config=b"alphanet C:\\MAIL\\OUT\nb " + long_base(246) + b"\n", checks=[made()],
         ports=(OS2, WIN32, POSIX)),
    Case("flow file past 253 characters", [b"POLL", b"n", b"1:105/42"],
         status_text(b"Normal (1:105/42.0@)") + not_created(long_base(241) + b"\\0069002a.F"), 3,
         config=b"a " + long_base(241) + b"\n", setup=[make(long_base(241), directory=True)],
         checks=[made()], ports=(OS2, WIN32, POSIX)),
    Case("flow file of exactly 253 characters", [b"POLL", b"n", b"1:105/42"],
         status_text(b"Normal (1:105/42.0@)") + created(long_base(240) + b"\\0069002a.FLO"), 0,
         config=b"a " + long_base(240) + b"\n", setup=[make(long_base(240), directory=True)],
         checks=[empty(long_base(240) + b"\\0069002a.FLO"),
                 made(long_base(240) + b"\\0069002a.FLO")], ports=(OS2, WIN32, POSIX)),
]


# -- a row on a port -------------------------------------------------------------

_LONG = re.compile(rb"<long (\d+)>")
# A name Quorlix makes (hexadecimal digits, then .PNT or a flavour letter
# and LO, or what fits of it), between separators.
_MADE = re.compile(rb"(?<=[/\\])([0-9a-f]+\.)(PNT|[HFDC]LO|[HFDC]L|[HFDC])(?=[/\\ \r\n]|$)")
_DRIVE = re.compile(rb"^[Cc]:[\\/]")
_DRIVE_C = re.compile(rb"(?<![^\s])([Cc]):([\\/])")   # at the start of a name


def padding(length):
    """Folder names of P, joined by "/", exactly length characters."""
    parts = []
    while length > 200:
        parts.append("P" * 100)
        length -= 101
    return "/".join(parts + ["P" * length])


class Place:
    """One row's run folder on a port: renders the row's texts and names as
    the port's program writes and reads them, lays the folder out and checks
    it afterwards. tools: what a suite lends the setups, such as attrib."""

    def __init__(self, port, folder, **tools):
        self.port = port
        self.folder = Path(folder)
        self.configs = []
        self.before = None
        for name, tool in tools.items():
            setattr(self, name, tool)

    # -- names and texts ----------------------------------------------------

    def _long(self, data):
        def expand(match):
            n = int(match.group(1))
            if self.port.unix:   # relative to the run's folder
                return b"a" * 200 + b"/" + b"b" * (n - 201)
            return b"C:\\" + b"A" * 200 + b"\\" + b"B" * (n - 204)
        return _LONG.sub(expand, data)

    def _drive(self, data):
        """The tables' drive C: in data as this port names it: another
        letter, or on Unix the run's folder's c/."""
        if self.port.unix:
            root = os.fsencode(self.folder) + b"/c/"
            return _DRIVE_C.sub(lambda m: root, data)
        return _DRIVE_C.sub(lambda m: (self.port.drive if m.group(1) == b"C"
                                       else self.port.drive.lower()) + b":" + m.group(2), data)

    @staticmethod
    def _lower_names(data):
        """The names Quorlix makes in data in lower case."""
        return _MADE.sub(lambda m: m.group(1) + m.group(2).lower(), data)

    def _unix_names(self, data):
        """Names in DOS form as the Unix program writes them: C:\\ as the
        run's folder's c/, '/' between the names, those Quorlix makes in
        lower case."""
        return self._lower_names(self._drive(data).replace(b"\\", b"/"))

    def config(self, data):
        """A configuration of the table as this run's program reads it."""
        data = self._drive(self._long(data))
        return data.replace(b"\\", b"/") if self.port.unix else data

    def _as_written(self, data):
        """Unix and Windows keep a base as written, where DOS and OS/2
        upper-case it: each base of the run's configurations in data as
        written."""
        for line in b"\n".join(self.configs).split(b"\n"):
            fields = line.split()
            if len(fields) >= 2 and re.search(rb"[\\/]", fields[1]):   # an entry's base
                base = fields[1].rstrip(b"\\")
                data = data.replace(base.upper(), base)
        return data

    def text(self, data):
        """What a run of this port writes for a text of the table."""
        data = self._long(data)
        if self.port.as_written:
            data = self._as_written(data)
        if not self.port.unix:
            return self._drive(self._lower_names(data) if self.port.as_written else data)
        return self._unix_names(data).replace(b"\r\n", b"\n")

    def host(self, path):
        """The host path of a name of the table: on drive C: or relative to
        the run's folder."""
        path = self._long(os.fsencode(path))
        if self.port.as_written:
            path = self._as_written(path)
        on_c = bool(_DRIVE.match(path))
        if on_c:
            path = path[3:]
        if self.port.unix:
            path = self._unix_names(b"/" + path)[1:]
        else:
            if self.port.as_written:
                path = self._lower_names(b"\\" + path)[1:]
            path = path.replace(b"\\", b"/")
        if self.port is DOS and on_c:
            path = path.upper()   # as DOSBox makes the names on the host
        return self.folder / ("c" if on_c else "") / os.fsdecode(path)

    # -- the run ------------------------------------------------------------

    def write_config(self, path, data):
        self.configs.append(data)
        host = self.host(path)
        host.parent.mkdir(parents=True, exist_ok=True)
        host.write_bytes(self.config(data))

    def program_folder(self, case, names_folder):
        """The host folder of the program file. names_folder(host folder)
        gives the folder's name as the program names it, without its
        closing separator, and the host folder below which a folder of a
        given length is placed."""
        if case.program is None:
            return self.folder / "prog"
        if case.program.name is not None:
            return self.folder / case.program.name
        prefix, base = names_folder(self.folder)
        if len(prefix) >= case.program.length:
            raise unittest.SkipTest("the run's folder is too long for this row")
        return base / padding(case.program.length - len(prefix) - 1)

    def prepare(self, case, install, names_folder=None):
        """Lays the run's folder out for case: c/MAIL, the program file
        (install(host folder) puts it there), its configuration and the
        row's setups; then notes what is there."""
        (self.folder / "c" / "MAIL").mkdir(parents=True)
        folder = self.program_folder(case, names_folder)
        folder.mkdir(parents=True, exist_ok=True)
        install(folder)
        if case.config is not None:
            self.write_config(os.path.relpath(folder / "QUORLIX.CTL", self.folder), case.config)
        for step in case.setup:
            step(self)
        self.before = self._entries()
        return folder

    def _entries(self):
        return {path for path in snapshot(self.folder)
                if path != "prog" and not path.startswith("prog" + os.sep)}

    def added(self):
        return sorted(self._entries() - self.before)

    def expected_added(self, paths):
        expected = set()
        for path in paths:
            relative = self.host(path).relative_to(self.folder)
            for n in range(1, len(relative.parts) + 1):
                expected.add(os.path.join(*relative.parts[:n]))
        return sorted(expected - self.before)

    def streams(self, screen, code):
        """What a run that ends with code writes for screen, the text of the
        table after its banner, as (its output, banner included; the words
        of a failure that the port writes apart, Unix on standard error)."""
        if not self.port.unix:
            return self.text(BANNER + screen), b""
        report, failure = split_failure(screen, code)
        return self.text(BANNER + report), self.text(failure)

    def check(self, test, case, output, code, errors=None, reasons=b""):
        """The run's output (banner included) and exit code, then the row's
        checks of its folder. errors: the run's standard error, which on
        Unix holds a failure's words and then the reason lines, the lines
        quorlix adds for each path the system refused."""
        outcome = case.outcome(self.port)
        report, failure = self.streams(outcome.screen, outcome.code)
        test.assertEqual(output, report)
        if errors is not None:
            test.assertEqual(errors, failure + reasons)
        test.assertEqual(code, outcome.code)
        for check in outcome.checks:
            check(test, self)
