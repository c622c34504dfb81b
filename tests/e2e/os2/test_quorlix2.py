#!/usr/bin/env python3
"""quorlix2 end to end: the real program under a pseudo-terminal.

Each run gets a fresh folder (harness.built.case_folder): the program's own
folder prog/ (its name is handed over as argv[0], so QUORLIX.CTL is looked
for there), a folder c/ mapped as drive C: of the stand-in, and the folder
itself as the current directory. What reaches the screen is compared byte
for byte, with the exit code; standard output and standard error must stay
empty, since OS/2 writes to the screen only.

The case tables are the end-to-end table of every program
(harness.poll_cases) on the OS/2 port: the command lines of
tests/cases/command_line.txt, the configurations (among them each row of
tests/cases/text_reader.txt that is read as one) and the poll files. Its
rows with a program folder of their own place the program file on drive C:
and start it by its bare name.

CTest gives the program in QUORLIX2 and, in QUORLIX_SCRATCH, a folder on a
file system that keeps user extended attributes.
"""

import os
import unittest
from pathlib import Path

from harness import built, poll_cases, standin, terminal
from harness.poll_cases import CONFIG, NODE, NODE_DONE, NODE_STATUS, OS2, OUT, Place
from harness.texts import BANNER, NO_CONFIG, USAGE, created, status_text

PROGRAM = built.program("QUORLIX2", "build/quorlix2")
SCRATCH = None   # made afresh by setUpModule
ARGV0 = b"prog/quorlix2"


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


def install_program(folder):
    built.install(PROGRAM, folder / "quorlix2")


def on_drive_c(folder):
    """A program folder of a given length lies on drive C:."""
    return "C:\\", folder / "c"


class Quorlix2(unittest.TestCase):
    def folder(self):
        """A fresh run folder with the program in prog/ and an empty c/MAIL."""
        folder = built.case_folder(self, SCRATCH)
        install_program(folder / "prog")
        (folder / "c" / "MAIL").mkdir(parents=True)
        return folder

    def assertRun(self, run, screen, code):
        self.assertEqual(run.screen, BANNER + screen)
        self.assertEqual(run.code, code)
        self.assertEqual((run.stdout, run.stderr), (b"", b""))

    def run_cases(self, cases):
        for c in cases:
            with self.subTest(c.name):
                place = Place(OS2, built.case_folder(self, SCRATCH))
                where = place.prepare(c, install_program, on_drive_c)
                if c.program:
                    # Started by its bare name: the program finds its own file.
                    run = run_program(place.folder, c.words, argv0=b"quorlix2",
                                      program=where / "quorlix2")
                else:
                    # The stand-in joins the words into the argument text.
                    run = run_program(place.folder, c.words if c.tail is None else [c.tail])
                self.assertEqual((run.stdout, run.stderr), (b"", b""))
                place.check(self, c, run.screen, run.code)

    def test_command_line(self):
        self.run_cases(poll_cases.command_line_cases(OS2))

    def test_configuration(self):
        self.run_cases(poll_cases.cases(poll_cases.CONFIG_CASES, OS2))

    def test_poll_files(self):
        self.run_cases(poll_cases.cases(poll_cases.POLL_CASES, OS2))

    def test_redirected_output_reaches_only_the_screen(self):
        # Standard output and error are files here, not the terminal.
        folder = self.folder()
        (folder / "prog" / "QUORLIX.CTL").write_bytes(CONFIG)
        self.assertRun(run_program(folder, NODE), NODE_DONE, 0)
        self.assertRun(run_program(folder, []), USAGE, 99)

    def test_without_a_terminal_the_run_goes_on(self):
        folder = self.folder()
        (folder / "prog" / "QUORLIX.CTL").write_bytes(CONFIG)
        run = run_program(folder, [b"POLL", b"c", b"1:105/42.7"], on_terminal=False)
        self.assertEqual(run.code, 0)
        self.assertEqual((run.stdout, run.stderr), (b"", b""))
        self.assertEqual((folder / "c/MAIL/OUT/0069002a.PNT/00000007.CLO").read_bytes(), b"")

    def test_configuration_beside_the_program_however_started(self):
        # Through PATH a starter hands over the bare name, and a relative
        # name means something only from where it was typed; the current
        # directory holds a QUORLIX.CTL of something else each time.
        folder = self.folder()
        (folder / "prog" / "QUORLIX.CTL").write_bytes(CONFIG)
        elsewhere = folder / "elsewhere"
        elsewhere.mkdir()
        (elsewhere / "QUORLIX.CTL").write_bytes(b"alphanet C:\\DECOY\r\n")
        (elsewhere / "quorlix2").symlink_to(folder / "prog" / "quorlix2")
        path = str(folder / "prog") + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
        # Through PATH a shell finds the file and hands over the bare name.
        starts = [
            ("through PATH", b"1:105/42", dict(argv0=b"quorlix2", env_extra={"PATH": path})),
            ("by a relative name", b"1:105/43", dict(argv0=b"../prog/quorlix2")),
            ("by the host's full path", b"1:105/44",
             dict(argv0=bytes(folder / "prog" / "quorlix2"))),
            # A link to the program beside the decoy: the file itself counts.
            ("through a symlink", b"1:105/45",
             dict(argv0=b"quorlix2", program=elsewhere / "quorlix2")),
        ]
        for how, address, start in starts:
            with self.subTest(how):
                run = run_program(folder, [b"POLL", b"c", address], cwd=elsewhere, **start)
                flow = b"%04x%04x.CLO" % (105, int(address.split(b"/")[1]))
                self.assertRun(run, status_text(b"Crash (%s.0@)" % address)
                               + created(OUT + b"\\" + flow), 0)
                self.assertEqual((folder / "c/MAIL/OUT" / flow.decode()).read_bytes(), b"")
        self.assertFalse((folder / "c" / "DECOY").exists())

    def test_program_on_no_drive(self):
        # Its file is named from the root of the current drive: the host's
        # own root when the current directory lies on no drive (above);
        # from inside drive C:, that name is taken from C:'s root, where no
        # such file is, whatever the starter handed over.
        # A setting that starts with "//" names the same folder (Linux gives
        # "//" no meaning of its own).
        folder = self.folder()
        (folder / "prog" / "QUORLIX.CTL").write_bytes(CONFIG)
        (folder / "c" / "MAIL" / "QUORLIX.CTL").write_bytes(CONFIG)
        for setting in (folder / "c", "/" + str(folder / "c")):
            with self.subTest(setting=str(setting)):
                run = run_program(folder, NODE, argv0=bytes(folder / "prog" / "quorlix2"),
                                  cwd=folder / "c" / "MAIL",
                                  env_extra={"QUORLIX_STANDIN_DRIVE_C": str(setting)})
                self.assertRun(run, NODE_STATUS + NO_CONFIG, 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
