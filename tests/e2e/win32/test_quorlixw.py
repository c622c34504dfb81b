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

import dataclasses
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from harness import built, guide, mailer, poll_cases, standin
from harness.poll_cases import (CONFIG, KEPT, NODE, NODE_DONE, NODE_FLOW, NODE_STATUS, OUT, POINT,
                                POINT_STATUS, WIN32, Place)
from harness.texts import (BANNER, ILLEGAL_ADDRESS, NO_CONFIG, UNKNOWN_DOMAIN, USAGE,
                           already_there, created, no_directory, not_created, status_text)

PROGRAM = built.program("QUORLIXW_EXE", "build/QUORLIXW.EXE")
SCRATCH = None         # made afresh by main
PREFIX = None          # the Wine prefix, made by main
SKIPPED = 77
RUN_TIMEOUT = 60       # seconds; a run takes far less, this only bounds a hang
PREFIX_TIMEOUT = 600   # making a Wine prefix is slow on a small machine
STORM_GROUPS = 5       # groups of runs started at once on one node
STORM_GROUP_RUNS = 30


def wine_environment(extra=None):
    # No display: nothing may open a window or wait for one.
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("WINE") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(WINEPREFIX=PREFIX, WINEDEBUG="-all",
               # Mono and Gecko are never needed and never fetched.
               WINEDLLOVERRIDES="mscoree,mshtml=",
               # Words in UTF-8, which Wine turns into the ANSI code page
               # of this locale, 1252: see wine().
               LC_ALL="C.UTF-8")
    env.update(extra or {})
    return env


@dataclasses.dataclass
class Run:
    stdout: bytes
    stderr: bytes
    code: int


def wine(command, cwd, env_extra=None, stdout=None, timeout=RUN_TIMEOUT):
    """Runs wine with command (a Windows program and its words) in its own
    process group, which is ended by its id if the run hangs. A word given
    as bytes is what the program is to find in its command line, in code
    page 1252. The output goes through files, not pipes: a wineserver that
    a run starts inherits them and outlives the run by seconds, and a pipe
    would only end then."""
    return wine_together([command], cwd, env_extra, stdout, timeout)[0]


def wine_together(commands, cwd, env_extra=None, stdout=None, timeout=RUN_TIMEOUT):
    """Starts wine once for each command at the same time, as wine() starts
    one, and waits for all of them; their Runs in order. A run still going
    when this ends (it did not end in time) is stopped by its group's id."""
    started = []   # (command, process, out, err)
    try:
        for command in commands:
            command = [w.decode("cp1252").encode("utf-8") if isinstance(w, bytes) else w
                       for w in command]
            out, err = tempfile.TemporaryFile(), tempfile.TemporaryFile()
            process = subprocess.Popen(["wine"] + command, cwd=cwd, env=wine_environment(env_extra),
                                       stdin=subprocess.DEVNULL, stdout=stdout or out, stderr=err,
                                       start_new_session=True)
            started.append((command, process, out, err))
        runs = []
        for command, process, out, err in started:
            try:
                process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                raise AssertionError("wine %s did not end" % command)
            out.seek(0)
            err.seek(0)
            runs.append(Run(out.read(), err.read(), process.returncode))
        return runs
    finally:
        for _, process, out, err in started:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            out.close()
            err.close()


def windows_name(path):
    """The name Wine gives a host path: drive Z: is the host's root."""
    return "Z:" + str(path).replace("/", "\\")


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
        status_text(b"Crash (2:280/1.0@)") + created(OUTBOUND + b"01180001.CLO"),
        ILLEGAL_ADDRESS,
        status_text(b"Crash (5:5/5.0@DELTANET)") + UNKNOWN_DOMAIN,
        status_text(b"Crash (2:280/2.0@)") + not_created(OUTBOUND + b"01180002.CLO"),
        status_text(b"Crash (2:280/3.1@)") + no_directory(OUTBOUND + b"01180003.PNT"),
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
                         {"MAIL/OUTBOUND": None, "MAIL/OUTBOUND/01180001.CLO": b"",
                          "MAIL/OUTBOUND/01180002.CLO": KEPT, "MAIL/OUTBOUND/01180003.PNT": None})


def make_prefix():
    """A new private Wine prefix in the empty folder PREFIX; True when Wine
    made it."""
    run = wine(["wineboot", "--init"], cwd=os.path.dirname(PREFIX), timeout=PREFIX_TIMEOUT)
    if run.code != 0 or not os.path.isdir(os.path.join(PREFIX, "dosdevices")):
        sys.stderr.write("wineboot failed (%d):\n%s\n" % (run.code, run.stderr.decode("latin-1")))
        return False
    # Only C: (Windows) and Z: (the host's root) stay: the tables need a
    # drive that is not there.
    devices = Path(PREFIX) / "dosdevices"
    for entry in devices.iterdir():
        if len(entry.name) == 2 and entry.name[1] == ":" and entry.name not in ("c:", "z:"):
            entry.unlink()
    return True


def stop_wineserver():
    # The prefix's own server, and only it: wineserver -k reaches the
    # server of WINEPREFIX.
    subprocess.run(["wineserver", "-k"], env=wine_environment(), timeout=RUN_TIMEOUT,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


def main():
    global SCRATCH, PREFIX
    if not shutil.which("wine") or not shutil.which("wineserver"):
        print("wine is not installed (Debian packages wine and wine32): skipped")
        sys.exit(SKIPPED)
    # Real paths: the Windows names the rows expect are built from them.
    SCRATCH = os.path.realpath(built.scratch("QUORLIX_SCRATCH", "build/tests/e2e/win32/scratch"))
    PREFIX = os.path.realpath(built.scratch("QUORLIX_WINEPREFIX",
                                            "build/tests/e2e/win32/wineprefix"))
    try:
        if not make_prefix():
            sys.exit(1)
        result = unittest.main(verbosity=2, exit=False).result
    finally:
        stop_wineserver()
        # Some hundred megabytes, and made anew by the next run anyway.
        shutil.rmtree(PREFIX, ignore_errors=True)
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIPPED if result.skipped else 0)


if __name__ == "__main__":
    main()
