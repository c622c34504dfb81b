#!/usr/bin/env python3
"""quorlix2 end to end: the real program under a pseudo-terminal.

Each run gets a fresh folder: the program's own folder prog/ (the program
file is linked there, and QUORLIX.CTL is looked for beside it), a folder c/
mapped as drive C: of the stand-in, and the folder itself as the current
directory. What reaches the screen is compared byte for byte, with the exit
code; standard output and standard error must stay empty, since OS/2
writes to the screen only.

The command lines are the rows of tests/cases/command_line.txt; the rows
of tests/cases/text_reader.txt that are read as a configuration are each
the QUORLIX.CTL of a run.

CTest gives the program in QUORLIX2 and, in QUORLIX_SCRATCH, a folder on a
file system that keeps user extended attributes.
"""

import dataclasses
import os
import shutil
import unittest
from pathlib import Path
from typing import Callable, List, Optional

from harness import built, standin, tables, terminal
from harness.texts import (BANNER, NO_CONFIG, UNKNOWN_DOMAIN, USAGE, already_there, created,
                           no_directory, not_created, status_text)

PROGRAM = built.program("QUORLIX2", "build/quorlix2")
SCRATCH = None   # made afresh by setUpModule

# OS/2 keeps 2047 bytes of argument text; what it does to a longer one is
# the fault tests' (tests/faults).
ARGUMENT_LIMIT = 2047


def setUpModule():
    global SCRATCH
    SCRATCH = Path(built.scratch("QUORLIX_SCRATCH", "build/tests/e2e/os2/scratch"))


def run_program(folder, words, argv0=b"prog/quorlix2", program=None, cwd=None, on_terminal=True,
                env_extra=None):
    """Starts the program file program (default prog/quorlix2 of the
    folder) with argv0 as its name, in cwd (default the folder)."""
    env = standin.environment({"C": folder / "c"})
    env.update(env_extra or {})
    return terminal.run(program or folder / "prog" / "quorlix2", words, cwd=cwd or folder,
                        env=env, argv0=argv0, terminal=on_terminal)


# The configuration of most runs: a primary and a secondary domain, with a
# comment line, a base with and one without its trailing backslash.
CONFIG = (b"; domain     outbound base\r\n"
          b"alphanet     C:\\MAIL\\OUT\r\n"
          b"% a comment line\r\n"
          b"betanet      c:\\mail\\beta\\\r\n")


def long_base(n, letters=b"AB"):
    """A base of "C:\\" and two components, exactly n characters in all."""
    first = 200
    return b"C:\\" + letters[:1] * first + b"\\" + letters[1:2] * (n - 3 - first - 1)


def host_of(os2_path):
    """The host folder below c/ of a name on drive C:."""
    assert os2_path.startswith(b"C:\\")
    return os2_path[3:].replace(b"\\", b"/").decode("latin-1")


@dataclasses.dataclass
class Case:
    """The words after the program name, what the screen shows after the
    banner, the exit code; the configuration beside the program (None for
    none), a setup of the folder, checks of the files afterwards and another
    argv[0]."""
    name: str
    words: List[bytes]
    screen: bytes
    code: int
    config: Optional[bytes] = CONFIG
    setup: Optional[Callable] = None
    check: Optional[Callable] = None
    program: Optional[str] = None   # another place for the program file, started by its bare name


def program_folder(length):
    """A folder on drive C: whose OS/2 name with its closing backslash is
    length characters: C:\\, 200 characters, \\, the rest, \\."""
    return "c/" + "P" * 200 + "/" + "Q" * (length - 205)


def install_program(path):
    """The program file at path: a hard link to the built one where the
    file system allows it, else a copy."""
    path.parent.mkdir(parents=True, exist_ok=True)
    try:
        os.link(PROGRAM, path)
    except OSError:
        shutil.copy2(PROGRAM, path)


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


def make(relative, content=None, hidden=False, directory=False):
    def setup(folder):
        path = folder / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        if directory:
            path.mkdir()
        elif content is not None:
            path.write_bytes(content)
        if hidden:
            standin.set_attributes(path, standin.HIDDEN)
    return setup


def nothing_made(test, folder):
    test.assertEqual([p.relative_to(folder) for p in (folder / "c").rglob("*")], [Path("c/mail")])


def all_of(*steps):
    def step(*args):
        for s in steps:
            s(*args)
    return step


MAIL = b"^C:\\MAIL\\OUT\\00000001.PKT\r\n"
OUT = b"C:\\MAIL\\OUT"
BETA = b"C:\\MAIL\\BETA"
NODE = [b"POLL", b"c", b"1:105/42"]
NODE_STATUS = status_text(b"Crash (1:105/42.0@)")

COMMAND_LINE_CASES = [
    Case(c.name, c.words, c.screen(32), c.code(), config=None)
    for c in tables.command_line_cases()
    if c.tail is not None and len(c.tail) <= ARGUMENT_LIMIT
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
    # 242 characters and QUORLIX.CTL make 253; a folder that leaves no room
    # for the name cannot be named, and none elsewhere is read instead.
    Case("program folder of 242 characters", NODE,
         NODE_STATUS + created(OUT + b"\\0069002a.CLO"), 0, config=None,
         program=program_folder(242) + "/quorlix2",
         setup=make(program_folder(242) + "/QUORLIX.CTL", CONFIG)),
    Case("program folder of 243 characters", NODE, NODE_STATUS + NO_CONFIG, 1,
         program=program_folder(243) + "/quorlix2",
         setup=all_of(make(program_folder(243) + "/QUORLIX.CTL", CONFIG),
                      make("QUORLIX.CTL", CONFIG), make("prog/QUORLIX.CTL", CONFIG))),
    Case("program folder longer than 253 characters", NODE, NODE_STATUS + NO_CONFIG, 1,
         program=program_folder(265) + "/quorlix2",
         setup=all_of(make(program_folder(265) + "/QUORLIX.CTL", CONFIG),
                      make("QUORLIX.CTL", CONFIG))),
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
         setup=make("c/mail/out", directory=True, hidden=True), check=nothing_below("c/mail/out")),
    Case("ordinary file named as the outbound", [b"POLL", b"c", b"1:105/42.7"],
         status_text(b"Crash (1:105/42.7@)") + no_directory(OUT + b"\\0069002a.PNT"), 2,
         setup=make("c/mail/OUT", MAIL), check=unchanged("c/mail/OUT", MAIL)),
    Case("directory named as the flow file", NODE,
         NODE_STATUS + not_created(OUT + b"\\0069002a.CLO"), 3,
         setup=make("c/mail/OUT/0069002a.CLO", directory=True)),
    Case("hidden flow file left alone", [b"POLL", b"h", b"1:105/42"],
         status_text(b"Hold (1:105/42.0@)") + not_created(OUT + b"\\0069002a.HLO"), 3,
         setup=make("c/mail/OUT/0069002a.HLO", MAIL, hidden=True),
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


class Quorlix2(unittest.TestCase):
    count = 0

    def folder(self):
        Quorlix2.count += 1
        folder = SCRATCH / ("run%03d" % Quorlix2.count)
        install_program(folder / "prog" / "quorlix2")
        (folder / "c" / "mail").mkdir(parents=True)
        return folder

    def assertRun(self, run, screen, code):
        self.assertEqual(run.screen, BANNER + screen)
        self.assertEqual(run.code, code)
        self.assertEqual((run.stdout, run.stderr), (b"", b""))

    def run_cases(self, cases):
        for c in cases:
            with self.subTest(c.name):
                folder = self.folder()
                if c.config is not None:
                    (folder / "prog" / "QUORLIX.CTL").write_bytes(c.config)
                if c.setup:
                    c.setup(folder)
                if c.program:
                    install_program(folder / c.program)
                    run = run_program(folder, c.words, argv0=b"quorlix2", program=folder / c.program)
                else:
                    run = run_program(folder, c.words)
                self.assertRun(run, c.screen, c.code)
                if c.check:
                    c.check(self, folder)

    def test_command_line(self):
        self.run_cases(COMMAND_LINE_CASES)

    def test_configuration(self):
        self.run_cases(CONFIG_CASES)

    def test_poll_files(self):
        self.run_cases(POLL_CASES)

    def test_redirected_output_reaches_only_the_screen(self):
        # Standard output and error are files here, not the terminal.
        folder = self.folder()
        (folder / "prog" / "QUORLIX.CTL").write_bytes(CONFIG)
        self.assertRun(run_program(folder, NODE), NODE_STATUS + created(OUT + b"\\0069002a.CLO"), 0)
        self.assertRun(run_program(folder, []), USAGE, 99)

    def test_without_a_terminal_the_run_goes_on(self):
        folder = self.folder()
        (folder / "prog" / "QUORLIX.CTL").write_bytes(CONFIG)
        run = run_program(folder, [b"POLL", b"c", b"1:105/42.7"], on_terminal=False)
        self.assertEqual(run.code, 0)
        self.assertEqual((run.stdout, run.stderr), (b"", b""))
        self.assertEqual((folder / "c/mail/OUT/0069002a.PNT/00000007.CLO").read_bytes(), b"")

    def test_configuration_beside_the_program_however_started(self):
        # Through PATH a starter hands over the bare name, and a relative
        # name means something only from where it was typed; the current
        # directory holds a QUORLIX.CTL of something else each time.
        folder = self.folder()
        (folder / "prog" / "QUORLIX.CTL").write_bytes(CONFIG)
        elsewhere = folder / "elsewhere"
        elsewhere.mkdir()
        (elsewhere / "QUORLIX.CTL").write_bytes(b"alphanet C:\\DECOY\r\n")
        path = str(folder / "prog") + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
        # Through PATH a shell finds the file and hands over the bare name.
        starts = [
            ("through PATH", b"1:105/42", dict(argv0=b"quorlix2", env_extra={"PATH": path})),
            ("by a relative name", b"1:105/43", dict(argv0=b"../prog/quorlix2")),
            ("by the host's full path", b"1:105/44",
             dict(argv0=bytes(folder / "prog" / "quorlix2"))),
        ]
        for how, address, start in starts:
            with self.subTest(how):
                run = run_program(folder, [b"POLL", b"c", address], cwd=elsewhere, **start)
                flow = b"%04x%04x.CLO" % (105, int(address.split(b"/")[1]))
                self.assertRun(run, status_text(b"Crash (%s.0@)" % address)
                               + created(OUT + b"\\" + flow), 0)
                self.assertEqual((folder / "c/mail/OUT" / flow.decode()).read_bytes(), b"")
        self.assertFalse((folder / "c" / "DECOY").exists())

    def test_program_on_no_drive(self):
        # Its file is named from the root of the current drive: the host's
        # own root when the current directory lies on no drive (above);
        # from inside drive C:, that name is taken from C:'s root, where no
        # such file is, whatever the starter handed over.
        folder = self.folder()
        (folder / "prog" / "QUORLIX.CTL").write_bytes(CONFIG)
        (folder / "c" / "mail" / "QUORLIX.CTL").write_bytes(CONFIG)
        run = run_program(folder, NODE, argv0=bytes(folder / "prog" / "quorlix2"),
                          cwd=folder / "c" / "mail")
        self.assertRun(run, NODE_STATUS + NO_CONFIG, 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
