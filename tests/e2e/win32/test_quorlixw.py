#!/usr/bin/env python3
"""QUORLIXW.EXE end to end: the real program under Wine.

The runs are the end-to-end table of every program (harness.poll_cases) on
the Windows port, table by table. Each run gets a fresh folder
(harness.built.case_folder): the program's own folder prog/ (the program is
copied there and started by its host path, which Wine hands over as a Z:
name), a folder c/, and the folder itself as the current directory. Wine's
drive C: holds Windows itself, so the tables' drive C: is Wine's M: here,
mapped to the run's c/ folder. Everything the program writes goes to its
standard output, which is compared byte for byte, with the exit code and
the files made; standard error must stay empty.

The guide's own Windows batch file, POLLW.CMD, is run as shown under Wine's
cmd.exe, from the folders the guide names on drive C:.

All runs share one private Wine prefix, made at the start in the build
tree and removed at the end. Without Wine the suite reports itself skipped
(exit 77), and so it does when a row could not run here.

CTest gives the program in QUORLIXW_EXE, in QUORLIX_SCRATCH a folder on a
file system that keeps user extended attributes, and in QUORLIX_WINEPREFIX
the folder for the Wine prefix.
"""

import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import time
import unittest
from pathlib import Path

from harness import built, guide, mailer, poll_cases, standin
from harness import wine as harness_wine
from harness.wine import RUN_TIMEOUT, windows_name
from harness.poll_cases import (CONFIG, KEPT, NODE, NODE_DONE, NODE_FLOW, NODE_STATUS, OUT, POINT,
                                POINT_STATUS, WIN32, Place)
from harness.texts import (BANNER, CREATED, ILLEGAL_ADDRESS, NO_CONFIG, UNKNOWN_DOMAIN, USAGE,
                           already_there, created, no_directory, not_created, status_text)

PROGRAM = built.program("QUORLIXW_EXE", "build/QUORLIXW.EXE")
SCRATCH = None         # made afresh by main
PREFIX = None          # the Wine prefix's folder, made by main
WINE = None            # the Wine prefix (harness.wine.Prefix), made by main
SKIPPED = built.SKIP
STORM_GROUPS = 5       # groups of runs started at once on one node
STORM_GROUP_RUNS = 30


def wine(command, cwd, env_extra=None, stdout=None, timeout=RUN_TIMEOUT):
    """A run in the suite's prefix (harness.wine.Prefix.run)."""
    return WINE.run(command, cwd, env_extra, stdout, timeout)


def wine_together(commands, cwd, env_extra=None, stdout=None, timeout=RUN_TIMEOUT):
    """Runs started at once in the suite's prefix
    (harness.wine.Prefix.run_together)."""
    return WINE.run_together(commands, cwd, env_extra, stdout, timeout)


def on_terminal(command, cwd):
    """Runs wine with command on a pseudo-terminal of its own, its standard
    handles too, as a user at a terminal starts it: what reached the
    terminal, and the exit code. The terminal is read while the run lasts,
    then what is left; a wineserver that holds the terminal longer does not
    keep the test waiting."""
    master, slave = pty.openpty()
    screen = b""
    try:
        process = subprocess.Popen(["wine"] + command, cwd=cwd, env=WINE.environment(),
                                   stdin=slave, stdout=slave, stderr=slave,
                                   start_new_session=True)
        os.close(slave)
        slave = None
        deadline = time.monotonic() + RUN_TIMEOUT
        while time.monotonic() < deadline:
            running = process.poll() is None
            if select.select([master], [], [], 0.2)[0]:
                try:
                    screen += os.read(master, 4096)
                except OSError:   # every holder of the terminal closed it
                    break
            elif not running:
                break
        else:
            os.killpg(process.pid, signal.SIGKILL)
        return screen, process.wait()
    finally:
        os.close(master)
        if slave is not None:
            os.close(slave)


def by_windows_name(folder):
    """A program folder of a given length lies below the run's folder,
    named through drive Z:."""
    return windows_name(folder) + "\\", folder


def install_program(folder):
    shutil.copyfile(PROGRAM, folder / "QUORLIXW.EXE")


class QuorlixW(unittest.TestCase):
    def place(self):
        """A fresh run folder, drive M: mapped to its c/; attrib sets
        attributes with Windows' own tool, as a sysop would."""
        folder = built.case_folder(self, SCRATCH)
        drive = Path(PREFIX) / "dosdevices" / (WIN32.drive.decode().lower() + ":")
        if drive.is_symlink():
            drive.unlink()
        drive.symlink_to(folder / "c")

        def attrib(flags, path):
            run = wine(["attrib", flags, windows_name(place.host(path))], cwd=folder)
            assert run.code == 0, (flags, path, run.code, run.stderr)
        place = Place(WIN32, folder, attrib=attrib)
        return place

    def run_cases(self, cases):
        for c in cases:
            with self.subTest(c.name):
                place = self.place()
                where = place.prepare(c, install_program, by_windows_name)
                if c.tail is not None:
                    # Typed into a batch file, as a sysop quotes words.
                    (place.folder / "RUN.CMD").write_bytes(
                        b'@"' + windows_name(where / "QUORLIXW.EXE").encode() + b'" ' + c.tail + b"\r\n")
                    run = wine(["cmd", "/c", "RUN.CMD"], cwd=place.folder)
                elif c.program and c.program.through_path:
                    run = wine(["cmd", "/c", "QUORLIXW"] + c.words, cwd=place.folder,
                               env_extra={"WINEPATH": windows_name(where)})
                else:
                    run = wine([str(where / "QUORLIXW.EXE")] + c.words, cwd=place.folder)
                self.assertEqual(run.stderr, b"")
                place.check(self, c, run.stdout, run.code)

    def test_command_line(self):
        self.run_cases(poll_cases.command_line_cases(WIN32))

    def test_configuration(self):
        self.run_cases(poll_cases.cases(poll_cases.CONFIG_CASES, WIN32))

    def test_poll_files(self):
        self.run_cases(poll_cases.cases(poll_cases.POLL_CASES, WIN32))

    def test_redirected_output_reaches_the_file(self):
        place = self.place()
        where = place.prepare(poll_cases.FOLDER_ONLY, install_program)
        place.write_config("prog\\QUORLIX.CTL", CONFIG)
        for words, expected, code in [(NODE, NODE_DONE, 0), ([], USAGE, 99)]:
            with open(place.folder / "out.txt", "wb") as out:
                run = wine([str(where / "QUORLIXW.EXE")] + words, cwd=place.folder, stdout=out)
            self.assertEqual((place.folder / "out.txt").read_bytes(), place.text(BANNER + expected))
            self.assertEqual(run.code, code)


    def test_console_shows_every_character(self):
        # On a console the texts go out through WriteConsoleW, whatever the
        # encoding of QUORLIX.CTL; Wine shows them on its terminal in the
        # terminal's UTF-8.
        for name, config in [("UTF-8", "fidonet C:\\MAIL\\Ausgänge\\Ωmega\r\n".encode()),
                             ("ANSI", "fidonet C:\\MAIL\\Ausgänge\r\n".encode("cp1252"))]:
            with self.subTest(name):
                place = self.place()
                where = place.prepare(poll_cases.FOLDER_ONLY, install_program)
                place.write_config("prog\\QUORLIX.CTL", config)
                base = config.split()[1].decode("utf-8" if name == "UTF-8" else "cp1252")
                place.host(base.encode()).mkdir(parents=True)
                screen, code = on_terminal([str(where / "QUORLIXW.EXE")] + NODE, place.folder)
                flow = base.replace("C:", "M:") + "\\0069002a.clo"
                self.assertIn(CREATED.split(b"%s")[0] + flow.encode(), screen)   # to the path's end
                self.assertEqual(code, 0)

    def test_storm_while_the_mailer_takes_the_flow_file(self):
        # A flow file another run made may be gone again, taken by the
        # mailer, when a run looks for it after its own create failed: that
        # run creates it anew. A cleaner removes the point directory
        # whenever it is empty: a run makes it again. No run ends 2 or 3.
        place = self.place()
        where = place.prepare(poll_cases.FOLDER_ONLY, install_program)
        place.write_config("prog\\QUORLIX.CTL", CONFIG)
        point = OUT + b"\\0069002a.PNT"
        flow = point + b"\\00000007.CLO"
        place.host(OUT).mkdir()
        ends = [(place.text(BANNER + screen), 0)
                for screen in (POINT_STATUS + created(flow), POINT_STATUS + already_there(flow))]
        outcomes = []
        with mailer.taking(place.host(flow)) as taken, mailer.cleaning(place.host(point)) as cleaned:
            for _ in range(STORM_GROUPS):
                runs = wine_together([[str(where / "QUORLIXW.EXE")] + POINT] * STORM_GROUP_RUNS,
                                     cwd=place.folder)
                outcomes += [(run.stdout, run.code) for run in runs]
        self.assertEqual([o for o in outcomes if o not in ends], [])
        # the mailer and the cleaner did take polls and directories meanwhile
        self.assertGreater(taken[0], 0)
        self.assertGreater(cleaned[0], 0)
        print("storm: %d runs, %d flow files taken, %d point directories removed"
              % (len(outcomes), taken[0], cleaned[0]))


class GuideBatchFile(unittest.TestCase):
    """The guide's POLLW.CMD as shown, run by cmd.exe from where the guide
    puts it, C:\\QUORLIX, with the sample configuration as QUORLIX.CTL:
    every label but NOTWIN (only QUORLIXW.EXE's DOS stub ends with 255)
    and SYNTAX (POLLW.CMD always gives three words)."""

    # (argument, what POLLW.CMD says), in order; QUORLIX.CTL is deleted
    # before the last one.
    CALLS = [
        (b"2:280/1", b"Poll for 2:280/1 is in the outbound."),
        (b"1:20", b"1:20 is no valid node address."),
        (b"5:5/5@deltanet", b"The domain of 5:5/5@deltanet is not in QUORLIX.CTL."),
        (b"2:280/2", b"The poll file for 2:280/2 cannot be created."),
        (b"2:280/3.1", b"The outbound directory cannot be made: check QUORLIX.CTL."),
        (b"", b"Usage: POLLW zone:net/node[.point][@domain]"),
        (b"2:280/1", b"C:\\QUORLIX\\BIN\\QUORLIX.CTL is missing."),
    ]
    OUTBOUND = b"C:\\MAIL\\OUTBOUND\\"
    # What the runs of QUORLIXW.EXE append to C:\QUORLIX\POLL.LOG.
    LOG = [
        status_text(b"Crash (2:280/1.0@)") + created(OUTBOUND + b"01180001.clo"),
        ILLEGAL_ADDRESS,
        status_text(b"Crash (5:5/5.0@DELTANET)") + UNKNOWN_DOMAIN,
        status_text(b"Crash (2:280/2.0@)") + not_created(OUTBOUND + b"01180002.clo"),
        status_text(b"Crash (2:280/3.1@)") + no_directory(OUTBOUND + b"01180003.pnt"),
        status_text(b"Crash (2:280/1.0@)") + NO_CONFIG,
    ]

    def test_pollw(self):
        c = Path(PREFIX) / "drive_c"
        for top in ("QUORLIX", "MAIL"):
            shutil.rmtree(c / top, ignore_errors=True)
        (c / "QUORLIX" / "BIN").mkdir(parents=True)
        shutil.copyfile(PROGRAM, c / "QUORLIX" / "BIN" / "QUORLIXW.EXE")
        shutil.copyfile(Path(built.TOP) / "docs" / "SAMPLE.CTL",
                        c / "QUORLIX" / "BIN" / "QUORLIX.CTL")
        outbound = c / "MAIL" / "OUTBOUND"
        (outbound / "01180003.PNT").mkdir(parents=True)
        (outbound / "01180002.CLO").write_bytes(KEPT)
        for hidden in ("01180002.CLO", "01180003.PNT"):
            standin.set_attributes(outbound / hidden, standin.HIDDEN)
        (c / "QUORLIX" / "POLLW.CMD").write_bytes(
            "\r\n".join(guide.batch(guide.read(), "POLLW.CMD") + [""]).encode("ascii"))
        lines = [b"@ECHO OFF"]
        for i, (argument, _) in enumerate(self.CALLS):
            if i == len(self.CALLS) - 1:
                lines.append(b"DEL C:\\QUORLIX\\BIN\\QUORLIX.CTL")
            lines.append(b"CALL C:\\QUORLIX\\POLLW.CMD %s > C:\\QUORLIX\\SAID%d.TXT"
                         % (argument, i))
        (c / "QUORLIX" / "RUN.CMD").write_bytes(b"\r\n".join(lines + [b""]))
        wine(["cmd", "/c", "C:\\QUORLIX\\RUN.CMD"], cwd=c)
        for i, (argument, said) in enumerate(self.CALLS):
            with self.subTest(argument=argument):
                self.assertEqual((c / "QUORLIX" / ("SAID%d.TXT" % i)).read_bytes(), said + b"\r\n")
        self.assertEqual((c / "QUORLIX" / "POLL.LOG").read_bytes(),
                         b"".join(BANNER + text for text in self.LOG))
        self.assertEqual({str(p.relative_to(c)): p.read_bytes() if p.is_file() else None
                          for p in (c / "MAIL").rglob("*")},
                         {"MAIL/OUTBOUND": None, "MAIL/OUTBOUND/01180001.clo": b"",
                          "MAIL/OUTBOUND/01180002.CLO": KEPT, "MAIL/OUTBOUND/01180003.PNT": None})


def main():
    global SCRATCH, PREFIX, WINE
    if not harness_wine.installed():
        print("wine is not installed (Debian packages wine and wine32): skipped")
        sys.exit(SKIPPED)
    # Real paths: the Windows names the rows expect are built from them.
    SCRATCH = os.path.realpath(built.scratch("QUORLIX_SCRATCH", "build/tests/e2e/win32/scratch"))
    PREFIX = os.path.realpath(built.scratch("QUORLIX_WINEPREFIX",
                                            "build/tests/e2e/win32/wineprefix"))
    WINE = harness_wine.Prefix(PREFIX)
    try:
        if not WINE.make():
            sys.exit(1)
        built.run_tests()
    finally:
        WINE.remove()


if __name__ == "__main__":
    main()
