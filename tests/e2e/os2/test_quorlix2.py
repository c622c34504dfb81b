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

import unittest
from pathlib import Path

from harness import built, poll_cases, standin, terminal
from harness.poll_cases import CONFIG, CONFIG_CASES, NODE, NODE_STATUS, OUT, POLL_CASES
from harness.texts import BANNER, NO_CONFIG, USAGE, created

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


def run_program(folder, words, argv0=ARGV0, on_terminal=True, drive_c=None):
    env = standin.environment({"C": drive_c or folder / "c"})
    return terminal.run(PROGRAM, words, cwd=folder, env=env, argv0=argv0, terminal=on_terminal)


class Quorlix2(unittest.TestCase):
    count = 0

    def folder(self):
        Quorlix2.count += 1
        folder = SCRATCH / ("run%03d" % Quorlix2.count)
        (folder / "prog").mkdir(parents=True)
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
                self.assertRun(run_program(folder, c.words, argv0=c.argv0 or ARGV0), c.screen, c.code)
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

    def test_program_named_from_the_root(self):
        # The host's full path, as a shell hands it over, becomes a name from
        # the root of the current drive, which is the host's own here.
        folder = self.folder()
        (folder / "prog" / "QUORLIX.CTL").write_bytes(CONFIG)
        full = bytes(folder / "prog" / "quorlix2")
        self.assertRun(run_program(folder, NODE, argv0=full),
                       NODE_STATUS + created(OUT + b"\\0069002a.CLO"), 0)
        # Run from inside drive C:, the same name is taken from C:'s root.
        self.assertRun(run_program(folder / "c" / "mail", NODE, argv0=full, drive_c=folder / "c"),
                       NODE_STATUS + NO_CONFIG, 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
