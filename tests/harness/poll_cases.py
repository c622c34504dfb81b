"""The end-to-end case tables of the 32-bit programs: each run's words, what
it writes after the banner, its exit code and what it leaves on disk. The
suites of quorlix2 (tests/e2e/os2) and QUORLIXW.EXE (tests/e2e/win32) run
them, each adding the rows only its system has.

A row is written as quorlix2 on the stand-in sees it. Each run has a folder
of its own, which is also the current directory: prog/ holds the program
and, from the row's config, its QUORLIX.CTL; c/ is drive C:, with c/mail
made empty. The texts are the programs' own, CR LF. A suite on another
system maps these (another drive letter for C:, say) before it runs them.

Rows with an argv0 of their own name the program by another name than
prog/'s program file: only OS/2 takes the program's directory from the
name it was started by. started_from_prog() leaves them out.

    for case in poll_cases.started_from_prog(poll_cases.POLL_CASES): ...
"""

import dataclasses
from pathlib import Path
from typing import Callable, List, Optional

from harness import standin, tables
from harness.texts import (NO_CONFIG, UNKNOWN_DOMAIN, already_there, created, no_directory,
                           not_created, status_text)

# The configuration of most runs: a primary and a secondary domain, with a
# comment line, a base with and one without its trailing backslash.
CONFIG = (b"; domain     outbound base\r\n"
          b"alphanet     C:\\MAIL\\OUT\r\n"
          b"% a comment line\r\n"
          b"betanet      c:\\mail\\beta\\\r\n")


@dataclasses.dataclass
class Case:
    """The words after the program name, what the run writes after the
    banner, the exit code; the configuration beside the program (None for
    none), a setup of the run's folder, a check of the files afterwards
    (both take the folder, the check the test case first) and, for OS/2
    only, another argv[0]."""
    name: str
    words: List[bytes]
    screen: bytes
    code: int
    config: Optional[bytes] = CONFIG
    setup: Optional[Callable] = None
    check: Optional[Callable] = None
    argv0: Optional[bytes] = None


def started_from_prog(cases):
    """The rows every program runs: those started as prog/'s program file."""
    return [case for case in cases if case.argv0 is None]


def fitting(cases, limit):
    """The rows whose words, one blank between them, are at most limit
    characters: what a system keeps of a command line."""
    return [case for case in cases if len(b" ".join(case.words)) <= limit]


# -- checks and setups ---------------------------------------------------------

def empty_file(relative):
    def check(test, folder):
        path = folder / relative
        test.assertTrue(path.is_file(), "%s missing" % relative)
        test.assertEqual(path.read_bytes(), b"")
    return check


def unchanged(relative, content):
    def check(test, folder):
        test.assertEqual((folder / relative).read_bytes(), content)
    return check


def nothing_below(relative):
    def check(test, folder):
        test.assertEqual(list((folder / relative).rglob("*")), [])
    return check


def nothing_made(test, folder):
    test.assertEqual([p.relative_to(folder) for p in (folder / "c").rglob("*")], [Path("c/mail")])


def make(relative, content=None, directory=False, attributes=0):
    """A file of the given bytes (or a directory) at relative, its folders
    made; with DOS attributes (standin.HIDDEN and so on) where given, in
    user.DOSATTRIB, which the stand-in and Wine both read."""
    def setup(folder):
        path = folder / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        if directory:
            path.mkdir()
        elif content is not None:
            path.write_bytes(content)
        if attributes:
            standin.set_attributes(path, attributes)
    return setup


def all_of(*steps):
    def step(*args):
        for s in steps:
            s(*args)
    return step


def long_base(n, letters=b"AB"):
    """A base of "C:\\" and two components, exactly n characters in all."""
    first = 200
    return b"C:\\" + letters[:1] * first + b"\\" + letters[1:2] * (n - 3 - first - 1)


def host_of(path):
    """The host folder below c/ of a name on drive C:."""
    assert path.startswith(b"C:\\")
    return path[3:].replace(b"\\", b"/").decode("latin-1")


# -- the tables ----------------------------------------------------------------

MAIL = b"^C:\\MAIL\\OUT\\00000001.PKT\r\n"
OUT = b"C:\\MAIL\\OUT"
BETA = b"C:\\MAIL\\BETA"
NODE = [b"POLL", b"c", b"1:105/42"]
NODE_STATUS = status_text(b"Crash (1:105/42.0@)")

# The rows of tests/cases/command_line.txt that can be handed over as words
# (no empty word), run without a QUORLIX.CTL.
COMMAND_LINE_CASES = [
    Case(c.name, c.words, c.screen(32), c.code(), config=None)
    for c in tables.command_line_cases() if c.tail is not None
]

CONFIG_CASES = [
    Case("configuration only in the current directory", NODE, NODE_STATUS + NO_CONFIG, 1,
         config=None, setup=make("QUORLIX.CTL", CONFIG), check=nothing_below("c/mail")),
    Case("domain not in the table", [b"POLL", b"c", b"5:1/1@deltanet"],
         status_text(b"Crash (5:1/1.0@DELTANET)") + UNKNOWN_DOMAIN, 97,
         check=nothing_below("c/mail")),
    Case("secondary domain, abbreviated", [b"POLL", b"n", b"21:1/100@bet"],
         status_text(b"Normal (21:1/100.0@BET)") + created(BETA + b".015\\00010064.FLO"), 0,
         check=empty_file("c/mail/BETA.015/00010064.FLO")),
    Case("zone 0 takes the first entry", [b"POLL", b"n", b"0:1/100@betanet"],
         status_text(b"Normal (0:1/100.0@BETANET)") + created(OUT + b"\\00010064.FLO"), 0,
         check=empty_file("c/mail/OUT/00010064.FLO")),
    Case("program folder of 242 characters", NODE,
         NODE_STATUS + created(OUT + b"\\0069002a.CLO"), 0,
         argv0=b"P" * 200 + b"/" + b"Q" * 40 + b"/quorlix2",
         setup=make("P" * 200 + "/" + "Q" * 40 + "/QUORLIX.CTL", CONFIG)),
    Case("program folder of 243 characters", NODE, NODE_STATUS + NO_CONFIG, 1,
         argv0=b"P" * 200 + b"/" + b"Q" * 41 + b"/quorlix2",
         setup=all_of(make("P" * 200 + "/" + "Q" * 41 + "/QUORLIX.CTL", CONFIG),
                      make("QUORLIX.CTL", CONFIG))),
    Case("program folder longer than 253 characters", NODE, NODE_STATUS + NO_CONFIG, 1,
         argv0=b"x" * 300 + b"/quorlix2", setup=make("QUORLIX.CTL", CONFIG)),
] + [
    Case("%s (%s)" % (case.name, poll.words[2].decode("latin-1")), poll.words, poll.screen,
         poll.code, config=case.data, check=nothing_made)
    for case in tables.configuration_cases() for poll in case.polls()
]

POLL_CASES = [
    Case("created", [b"POLL", b"crash", b"1:105/42"],
         NODE_STATUS + created(OUT + b"\\0069002a.CLO"), 0,
         check=empty_file("c/mail/OUT/0069002a.CLO")),
    Case("already there, in another case", [b"POLL", b"crash", b"1:105/42"],
         NODE_STATUS + already_there(OUT + b"\\0069002a.CLO"), 0,
         setup=make("c/mail/out/0069002A.clo", MAIL),
         check=unchanged("c/mail/out/0069002A.clo", MAIL)),
    Case("a point", [b"POLL", b"h", b"1:105/42.7"],
         status_text(b"Hold (1:105/42.7@)") + created(OUT + b"\\0069002a.PNT\\00000007.HLO"), 0,
         check=empty_file("c/mail/OUT/0069002a.PNT/00000007.HLO")),
    Case("secondary domain's point", [b"POLL", b"dir", b"21:1/100.3@betanet"],
         status_text(b"Direct (21:1/100.3@BETANET)")
         + created(BETA + b".015\\00010064.PNT\\00000003.DLO"), 0,
         check=empty_file("c/mail/BETA.015/00010064.PNT/00000003.DLO")),
    Case("long zone extension kept", [b"POLL", b"n", b"4096:65535/255@betanet"],
         status_text(b"Normal (4096:65535/255.0@BETANET)")
         + created(BETA + b".1000\\ffff00ff.FLO"), 0,
         check=empty_file("c/mail/BETA.1000/ffff00ff.FLO")),
    Case("negative zone", [b"POLL", b"n", b"-1:1/2@betanet"],
         status_text(b"Normal (-1:1/2.0@BETANET)") + created(BETA + b".ffffffff\\00010002.FLO"), 0,
         check=empty_file("c/mail/BETA.ffffffff/00010002.FLO")),
    Case("outbound parent missing", NODE, NODE_STATUS + no_directory(b"C:\\NOSUCH\\OUT"), 2,
         config=b"alphanet C:\\NOSUCH\\OUT\n", check=nothing_below("c/mail")),
    Case("unmapped drive", NODE, NODE_STATUS + no_directory(b"Q:\\OUT"), 2,
         config=b"alphanet Q:\\OUT\n"),
    Case("hidden outbound directory", NODE, NODE_STATUS + no_directory(OUT), 2,
         setup=make("c/mail/out", directory=True, attributes=standin.HIDDEN),
         check=nothing_below("c/mail/out")),
    Case("ordinary file named as the outbound", [b"POLL", b"c", b"1:105/42.7"],
         status_text(b"Crash (1:105/42.7@)") + no_directory(OUT + b"\\0069002a.PNT"), 2,
         setup=make("c/mail/OUT", MAIL), check=unchanged("c/mail/OUT", MAIL)),
    Case("directory named as the flow file", NODE,
         NODE_STATUS + not_created(OUT + b"\\0069002a.CLO"), 3,
         setup=make("c/mail/OUT/0069002a.CLO", directory=True)),
    Case("hidden flow file left alone", [b"POLL", b"h", b"1:105/42"],
         status_text(b"Hold (1:105/42.0@)") + not_created(OUT + b"\\0069002a.HLO"), 3,
         setup=make("c/mail/OUT/0069002a.HLO", MAIL, attributes=standin.HIDDEN),
         check=unchanged("c/mail/OUT/0069002a.HLO", MAIL)),
    # 253 characters at most: a piece that does not fit is not appended.
    Case("zone extension past 253 characters", [b"POLL", b"c", b"-1:1/2@b"],
         status_text(b"Crash (-1:1/2.0@B)") + no_directory(b"C:\\" + b"X" * 244), 2,
         config=b"alphanet C:\\MAIL\\OUT\nb C:\\" + b"X" * 244 + b"\n",
         check=nothing_below("c/mail")),
    Case("flow file past 253 characters", [b"POLL", b"n", b"1:105/42"],
         status_text(b"Normal (1:105/42.0@)") + not_created(long_base(241) + b"\\0069002a.F"), 3,
         config=b"a " + long_base(241) + b"\n",
         setup=make("c/" + host_of(long_base(241)), directory=True),
         check=nothing_below("c/" + host_of(long_base(241)))),
    Case("flow file of exactly 253 characters", [b"POLL", b"n", b"1:105/42"],
         status_text(b"Normal (1:105/42.0@)") + created(long_base(240) + b"\\0069002a.FLO"), 0,
         config=b"a " + long_base(240) + b"\n",
         setup=make("c/" + host_of(long_base(240)), directory=True),
         check=empty_file("c/" + host_of(long_base(240)) + "/0069002a.FLO")),
]
