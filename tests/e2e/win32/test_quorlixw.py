#!/usr/bin/env python3
"""QUORLIXW.EXE end to end: the real program under Wine.

The runs are the case tables every 32-bit program runs (harness.poll_cases),
table by table, plus the rows only Windows has. Each run gets a fresh folder:
the program's own folder prog/ (the program is copied there and started by
its host path, which Wine hands over as a Z: name), a folder c/, and the
folder itself as the current directory. Wine's drive C: holds Windows itself,
so the tables' drive C: is Wine's M: here, mapped to the run's c/ folder.
Everything the program writes goes to its standard output, which is compared
byte for byte, with the exit code and the files made; standard error must
stay empty.

The guide's own Windows batch file, POLLW.CMD, is run as shown under Wine's
cmd.exe, from the folders the guide names on drive C:.

All runs share one private Wine prefix, made at the start in the build
tree and removed at the end. Without Wine the suite reports itself skipped
(exit 77).

Usage: test_quorlixw.py --program build/QUORLIXW.EXE
                        --scratch <folder on a file system with user xattrs>
                        --prefix <folder for the Wine prefix>
"""

import argparse
import dataclasses
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path
from typing import Callable, Optional

from harness import guide, poll_cases, standin
from harness.built import TOP
from harness.poll_cases import (CONFIG, MAIL, NODE, NODE_STATUS, Case, all_of, empty_file, make,
                                nothing_below, unchanged)
from harness.texts import (BANNER, ILLEGAL_ADDRESS, NO_CONFIG, UNKNOWN_DOMAIN, USAGE,
                           already_there, created, no_directory, not_created, status_text)

ARGS = None
SKIPPED = 77
RUN_TIMEOUT = 60       # seconds; a run takes far less, this only bounds a hang
PREFIX_TIMEOUT = 600   # making a Wine prefix is slow on a small machine
DRIVE = "M"            # stands for the tables' drive C:


def wine_environment(extra=None):
    # No display: nothing may open a window or wait for one.
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("WINE") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(WINEPREFIX=ARGS.prefix, WINEDEBUG="-all",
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
    command = [w.decode("cp1252").encode("utf-8") if isinstance(w, bytes) else w
               for w in command]
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen(["wine"] + command, cwd=cwd, env=wine_environment(env_extra),
                                   stdin=subprocess.DEVNULL, stdout=stdout or out, stderr=err,
                                   start_new_session=True)
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            raise AssertionError("wine %s did not end" % command)
        out.seek(0)
        err.seek(0)
        return Run(out.read(), err.read(), process.returncode)


def windows_name(path):
    """The name Wine gives a host path: drive Z: is the host's root."""
    return "Z:" + str(path).replace("/", "\\")


def on_drive(text):
    """A text of the shared tables with their drive C: as the drive here."""
    if text is None:
        return None
    return text.replace(b"C:\\", DRIVE.encode() + b":\\").replace(
        b"c:\\", DRIVE.lower().encode() + b":\\")


def on_drive_case(c):
    return dataclasses.replace(c, words=[on_drive(w) for w in c.words], screen=on_drive(c.screen),
                               config=on_drive(c.config))


def only_made(relative):
    """The flow file is there, empty, and nothing else was made below c/."""
    def check(test, folder):
        empty_file(relative)(test, folder)
        made = sorted(str(p.relative_to(folder)) for p in (folder / "c").rglob("*"))
        parents = ["/".join(relative.split("/")[:n]) for n in range(2, relative.count("/") + 2)]
        test.assertEqual(made, sorted(parents))
    return check


def attrib(flags, relative):
    """Sets attributes with Windows' own tool, as a sysop would."""
    def setup(folder):
        run = wine(["attrib", flags, windows_name(folder / relative)], cwd=folder)
        assert run.code == 0, (flags, relative, run.code, run.stderr)
    return setup


def padding(length):
    """Folder names of P, joined by "/", exactly length characters."""
    parts = []
    while length > 200:
        parts.append("P" * 100)
        length -= 101
    return "/".join(parts + ["P" * length])


M_OUT = DRIVE.encode() + b":\\MAIL\\OUT"
BLANKS = "Quorlix dir/bin dir"
HOLD_STATUS = status_text(b"Hold (1:105/42.0@)")

WINDOWS_CASES = [
    # Both separators in the names read from QUORLIX.CTL; one trailing one
    # is taken off.
    Case("base with / separators", [b"POLL", b"c", b"1:105/42.7"],
         status_text(b"Crash (1:105/42.7@)")
         + created(DRIVE.encode() + b":/MAIL/OUT\\0069002a.PNT\\00000007.CLO"), 0,
         config=b"alphanet m:/mail/out/\r\n",
         check=empty_file("c/mail/OUT/0069002a.PNT/00000007.CLO")),
    Case("hidden flow file, attrib +h", [b"POLL", b"h", b"1:105/42"],
         HOLD_STATUS + not_created(M_OUT + b"\\0069002a.HLO"), 3,
         setup=all_of(make("c/mail/OUT/0069002a.HLO", MAIL),
                      attrib("+h", "c/mail/OUT/0069002a.HLO")),
         check=unchanged("c/mail/OUT/0069002a.HLO", MAIL)),
    Case("system flow file", [b"POLL", b"h", b"1:105/42"],
         HOLD_STATUS + not_created(M_OUT + b"\\0069002a.HLO"), 3,
         setup=make("c/mail/OUT/0069002a.HLO", MAIL, attributes=standin.SYSTEM),
         check=unchanged("c/mail/OUT/0069002a.HLO", MAIL)),
    Case("read-only flow file, attrib +r", NODE,
         NODE_STATUS + already_there(M_OUT + b"\\0069002a.CLO"), 0,
         setup=all_of(make("c/mail/OUT/0069002a.CLO", MAIL),
                      attrib("+r", "c/mail/OUT/0069002a.CLO")),
         check=unchanged("c/mail/OUT/0069002a.CLO", MAIL)),
]


@dataclasses.dataclass
class ProgramCase(Case):
    """A row that places the program itself: program(folder) gives its
    folder relative to the run's folder, or None when the run's own is too
    long for the row; through_path starts it as typed through cmd.exe,
    found by PATH; config_here puts a QUORLIX.CTL naming another outbound
    into the current directory, which must not be read."""
    program: Optional[Callable] = None
    through_path: bool = False
    config_here: bool = False


def program_folder_of(length):
    """The folder, below the run's, whose Windows name with its closing
    backslash is length characters long; None when the run's own is longer."""
    def program(folder):
        rest = length - len(windows_name(folder) + "\\") - 1
        return padding(rest) if rest > 0 else None
    return program


NODE_CREATED = NODE_STATUS + created(M_OUT + b"\\0069002a.CLO")

PROGRAM_CASES = [
    ProgramCase("program path with blanks", NODE, NODE_CREATED, 0,
                program=lambda folder: BLANKS, check=only_made("c/mail/OUT/0069002a.CLO")),
    ProgramCase("started through PATH, QUORLIX.CTL in the current directory", NODE,
                NODE_CREATED, 0, program=lambda folder: BLANKS, through_path=True,
                config_here=True, check=only_made("c/mail/OUT/0069002a.CLO")),
    ProgramCase("program folder of 242 characters", NODE, NODE_CREATED, 0,
                program=program_folder_of(242), check=only_made("c/mail/OUT/0069002a.CLO")),
    ProgramCase("program folder of 243 characters", NODE, NODE_STATUS + NO_CONFIG, 1,
                program=program_folder_of(243), config_here=True,
                check=nothing_below("c/mail")),
    ProgramCase("program folder longer than 253 characters", NODE, NODE_STATUS + NO_CONFIG, 1,
                program=program_folder_of(300), config_here=True,
                check=nothing_below("c/mail")),
]

DECOY = b"alphanet " + DRIVE.encode() + b":\\MAIL\\DECOY\r\n"
DEFAULT_CONFIG = on_drive(CONFIG)
COMMAND_LINE_CASES = poll_cases.COMMAND_LINE_CASES


class QuorlixW(unittest.TestCase):
    count = 0

    def folder(self):
        """A fresh run folder, drive M: mapped to its c/."""
        QuorlixW.count += 1
        folder = Path(ARGS.scratch) / ("run%03d" % QuorlixW.count)
        shutil.rmtree(folder, ignore_errors=True)
        (folder / "c" / "mail").mkdir(parents=True)
        drive = Path(ARGS.prefix) / "dosdevices" / (DRIVE.lower() + ":")
        if drive.is_symlink():
            drive.unlink()
        drive.symlink_to(folder / "c")
        return folder

    def install(self, folder, program, config):
        """The program in folder/program with its QUORLIX.CTL; its host path."""
        (folder / program).mkdir(parents=True, exist_ok=True)
        if config is not None:
            (folder / program / "QUORLIX.CTL").write_bytes(config)
        shutil.copyfile(ARGS.program, folder / program / "QUORLIXW.EXE")
        return str(folder / program / "QUORLIXW.EXE")

    def check_run(self, c, folder, run):
        self.assertEqual(run.stdout, BANNER + c.screen)
        self.assertEqual(run.code, c.code)
        self.assertEqual(run.stderr, b"")
        if c.check:
            c.check(self, folder)

    def run_cases(self, cases):
        for c in map(on_drive_case, cases):
            with self.subTest(c.name):
                folder = self.folder()
                program = self.install(folder, "prog", c.config)
                if c.setup:
                    c.setup(folder)
                self.check_run(c, folder, wine([program] + c.words, cwd=folder))

    # The shared rows that name the program by argv[0] have their Windows
    # counterparts in PROGRAM_CASES: here the directory comes from the
    # program file.
    def test_command_line(self):
        self.run_cases(COMMAND_LINE_CASES)

    def test_configuration(self):
        self.run_cases(poll_cases.started_from_prog(poll_cases.CONFIG_CASES))

    def test_poll_files(self):
        self.run_cases(poll_cases.started_from_prog(poll_cases.POLL_CASES))

    def test_windows_entries(self):
        self.run_cases(WINDOWS_CASES)

    def test_program_location(self):
        for c in map(on_drive_case, PROGRAM_CASES):
            with self.subTest(c.name):
                folder = self.folder()
                where = c.program(folder)
                if where is None:
                    self.skipTest("the build tree's path is too long for this row")
                program = self.install(folder, where, c.config)
                if c.config_here:
                    (folder / "QUORLIX.CTL").write_bytes(DECOY)
                if c.through_path:
                    run = wine(["cmd", "/c", "QUORLIXW"] + c.words, cwd=folder,
                               env_extra={"WINEPATH": windows_name(folder / where)})
                else:
                    run = wine([program] + c.words, cwd=folder)
                self.check_run(c, folder, run)

    def test_redirected_output_reaches_the_file(self):
        folder = self.folder()
        program = self.install(folder, "prog", DEFAULT_CONFIG)
        for words, expected, code in [(NODE, NODE_CREATED, 0), ([], USAGE, 99)]:
            with open(folder / "out.txt", "wb") as out:
                run = wine([program] + words, cwd=folder, stdout=out)
            self.assertEqual((folder / "out.txt").read_bytes(), BANNER + expected)
            self.assertEqual(run.code, code)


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
        c = Path(ARGS.prefix) / "drive_c"
        for top in ("QUORLIX", "MAIL"):
            shutil.rmtree(c / top, ignore_errors=True)
        (c / "QUORLIX" / "BIN").mkdir(parents=True)
        shutil.copyfile(ARGS.program, c / "QUORLIX" / "BIN" / "QUORLIXW.EXE")
        shutil.copyfile(Path(TOP) / "docs" / "SAMPLE.CTL", c / "QUORLIX" / "BIN" / "QUORLIX.CTL")
        make("MAIL/OUTBOUND/01180002.CLO", MAIL, attributes=standin.HIDDEN)(c)
        make("MAIL/OUTBOUND/01180003.PNT", directory=True, attributes=standin.HIDDEN)(c)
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
                          "MAIL/OUTBOUND/01180002.CLO": MAIL, "MAIL/OUTBOUND/01180003.PNT": None})


def make_prefix():
    """A new private Wine prefix; True when Wine made it."""
    shutil.rmtree(ARGS.prefix, ignore_errors=True)
    os.makedirs(os.path.dirname(ARGS.prefix), exist_ok=True)
    run = wine(["wineboot", "--init"], cwd=os.path.dirname(ARGS.prefix), timeout=PREFIX_TIMEOUT)
    if run.code != 0 or not os.path.isdir(os.path.join(ARGS.prefix, "dosdevices")):
        sys.stderr.write("wineboot failed (%d):\n%s\n" % (run.code, run.stderr.decode("latin-1")))
        return False
    # Only C: (Windows) and Z: (the host's root) stay: the tables need a
    # drive that is not there.
    devices = Path(ARGS.prefix) / "dosdevices"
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
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--prefix", required=True)
    ARGS, rest = parser.parse_known_args()
    shutil.rmtree(ARGS.scratch, ignore_errors=True)
    os.makedirs(ARGS.scratch)
    # Real paths: the Windows names the rows expect are built from them.
    ARGS.program, ARGS.scratch, ARGS.prefix = map(os.path.realpath,
                                                  (ARGS.program, ARGS.scratch, ARGS.prefix))
    if not shutil.which("wine") or not shutil.which("wineserver"):
        print("wine is not installed (Debian packages wine and wine32): skipped")
        sys.exit(SKIPPED)
    try:
        if not make_prefix():
            sys.exit(1)
        result = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result
    finally:
        stop_wineserver()
        # Some hundred megabytes, and made anew by the next run anyway.
        shutil.rmtree(ARGS.prefix, ignore_errors=True)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
