#!/usr/bin/env python3
"""quorlix2 end to end: the real program under a pseudo-terminal.

Each run gets a fresh folder: the program's own folder prog/ (its name is
handed over as argv[0], so QUORLIX.CTL is looked for there), a folder c/
mapped as drive C: of the stand-in, and the folder itself as the current
directory. What reaches the screen is compared byte for byte, with the exit
code; standard output and standard error must stay empty, since OS/2
writes to the screen only.

The case tables are those of every 32-bit program (harness.poll_cases),
with the rows that name the program by another argv[0]: the command lines
of tests/cases/command_line.txt, the configurations (among them each row
of tests/cases/text_reader.txt that is read as one) and the poll files.

CTest gives the program in QUORLIX2 and, in QUORLIX_SCRATCH, a folder on a
file system that keeps user extended attributes.
"""

import os
import unittest
from pathlib import Path

from harness import built, poll_cases, standin, terminal
from harness.poll_cases import CONFIG, CONFIG_CASES, NODE, NODE_STATUS, OUT, POLL_CASES
from harness.texts import BANNER, NO_CONFIG, USAGE, created, status_text

PROGRAM = built.program("QUORLIX2", "build/quorlix2")
SCRATCH = None   # made afresh by setUpModule
ARGV0 = b"prog/quorlix2"

# OS/2 keeps 2047 bytes of argument text; what it does to a longer one is
# the fault tests' (tests/faults).
ARGUMENT_LIMIT = 2047
COMMAND_LINE_CASES = poll_cases.fitting(poll_cases.COMMAND_LINE_CASES, ARGUMENT_LIMIT)


def setUpModule():
    global SCRATCH
    SCRATCH = Path(built.scratch("QUORLIX_SCRATCH", "build/tests/e2e/os2/scratch"))


def run_program(folder, words, argv0=ARGV0, program=None, cwd=None, on_terminal=True,
                env_extra=None):
    """Starts the program file program (default prog/quorlix2 of the
    folder) with argv0 as its name, in cwd (default the folder)."""
    env = standin.environment({"C": folder / "c"})
    env.update(env_extra or {})
    return terminal.run(program or folder / "prog" / "quorlix2", words, cwd=cwd or folder,
                        env=env, argv0=argv0, terminal=on_terminal)


def install_program(path):
    built.install(PROGRAM, path)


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
