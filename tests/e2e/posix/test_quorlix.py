#!/usr/bin/env python3
"""quorlix end to end: the real Unix program on real files.

Each run gets a fresh folder: prog/ holds a copy of the program (it reads
QUORLIX.CTL beside its own file), mail/ the outbound bases, and the folder
itself is the current directory. Every run is started as cron starts a job:
in a session of its own without a terminal, standard input from /dev/null,
standard output and error caught. The output is compared byte for byte
(LF line ends), with the exit code and the tree the run made.

The command lines are the rows of the case tables of every 32-bit program
(harness.poll_cases); the poll files and configurations are this system's.

CTest gives the program in QUORLIX, the processor it is built for in
QUORLIX_PROCESSOR (x86_64, aarch64, armhf, i386, riscv64; unset: the build
machine's) and a scratch folder in QUORLIX_SCRATCH. A program for another
processor than the build machine's runs under its QEMU user-mode emulator
(harness.built.EMULATORS), which is then the command every run starts; it
hands the program the same argv[0] and answers /proc/self/exe with the
program's file, as the kernel does. The argument names the tests to run:
  Quorlix: the tables and the ways of starting the program;
  WithoutProc: the same program where /proc is not mounted (needs root
  for a mount namespace of its own; not under an emulator, which answers
  /proc/self/exe itself);
  ProgramFile: the program without a C library is one static file for its
  processor, with no loader and nothing to link at run time;
  StaticProgram: it makes only the system calls of a poll (needs strace;
  the build machine's program only).
Ends with 77 when a test could not run for want of what it needs.
"""

import os
import shutil
import struct
import sys
import unittest
from pathlib import Path

from harness import built, poll_cases, tables, terminal, texts
from harness.poll_cases import NODE, NODE_STATUS, Case, all_of, unchanged
from harness.texts import (NO_CONFIG, UNKNOWN_DOMAIN, already_there, created, no_directory,
                           not_created, status_text, unix)

PROGRAM = built.program("QUORLIX", "build/quorlix")
PROCESSOR = os.environ.get("QUORLIX_PROCESSOR")
EMULATOR = None   # the emulator's path, found by setUpModule
SCRATCH = None    # made afresh by setUpModule
RUN_TIMEOUT = 30  # seconds; a run takes about a millisecond, this only bounds a hang
SKIP = 77         # CTest's SKIP_RETURN_CODE for this test


def setUpModule():
    global EMULATOR, SCRATCH
    EMULATOR = built.emulator(PROCESSOR, os.environ.get("QUORLIX"))
    SCRATCH = Path(built.scratch("QUORLIX_SCRATCH", "build/tests/e2e/posix/scratch"))


BANNER = unix(texts.BANNER)
NODE_DONE = NODE_STATUS + created(b"<top>/mail/out/0069002a.clo")


def run(folder, words, argv0=b"prog/quorlix", program=None, env=None, cwd=None):
    """One run of program (by default the folder's copy) as cron starts
    one: a session of its own without a terminal, input from /dev/null;
    under the emulator where there is one."""
    program, argv0, words = built.under(EMULATOR, program or folder / "prog" / "quorlix", argv0,
                                        words)
    return run_tool(folder, program, words, argv0=argv0, env=env, cwd=cwd)


def run_tool(folder, tool, words, argv0=None, env=None, cwd=None):
    """One run of another program (a shell, strace) the same way."""
    if env is None:
        env = {"PATH": "/usr/bin:/bin", "HOME": str(folder), "LOGNAME": "root", "SHELL": "/bin/sh"}
    return terminal.run(tool, words, cwd=cwd or folder, env=env, argv0=argv0 or tool,
                        terminal=False, timeout=RUN_TIMEOUT)


def command(program):
    """program as a shell starts it: under the emulator where there is one."""
    return "%s %s" % (EMULATOR, program) if EMULATOR else str(program)


# The configuration of most runs: an absolute base, and a second one with
# lower-case letters and a trailing slash (<top>: the run's folder).
CONFIG = (b"; domain     outbound base\n"
          b"alphanet     <top>/mail/out\r\n"
          b"% a comment line\n"
          b"betanet      <top>/mail/Beta/\n")
KEPT = b"^/mail/out/00000001.pkt\nmail to send\n"


def case(name, words, screen, code, config=CONFIG, setup=None, check=None):
    """A row of poll_cases' kind with this system's configuration by
    default: the words, what the run writes after the banner (the
    programs' CR LF texts; <top> for the folder), the exit code; a
    configuration (None: none), a setup and checks of the folder
    afterwards."""
    return Case(name, words, screen, code, config=config, setup=setup, check=check)


def empty_file(relative):
    """poll_cases.empty_file, and no symlink in its place."""
    def check(test, folder):
        test.assertFalse((folder / relative).is_symlink(), "%s is a symlink" % relative)
    return all_of(poll_cases.empty_file(relative), check)


def tree(*relatives):
    """Exactly these entries below mail/ (links not followed)."""
    def check(test, folder):
        found = sorted(str(p.relative_to(folder)) for p in (folder / "mail").rglob("*"))
        test.assertEqual(found, sorted(relatives))
    return check


def fill(folder, data):
    """<top> in a configuration or an expected text stands for the run's
    folder."""
    return data.replace(b"<top>", str(folder).encode())


def make(relative, content=None, directory=False, link=None):
    """poll_cases.make with <top> filled in the content, or a symlink to
    link."""
    def setup(folder):
        if link is None:
            poll_cases.make(relative, None if content is None else fill(folder, content),
                            directory=directory)(folder)
            return
        path = folder / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.symlink_to(link)
    return setup


def long_base(n):
    """A relative base of exactly n characters in two components."""
    return "a" * 200 + "/" + "b" * (n - 201)


# The command lines of every 32-bit program, whose texts and numbers are
# the same here; each run ends before any file is looked at, or at the
# missing configuration. Unix hands every word over as it stands, an empty
# one and one of thousands of bytes too.
COMMAND_LINE_CASES = poll_cases.COMMAND_LINE_CASES + [
    case(c.name, c.words, c.screen(32), c.code(), config=None)
    for c in tables.command_line_cases() if c.tail is None
]

OUT = b"<top>/mail/out"
BETA = b"<top>/mail/Beta"

POLL_CASES = [
    case("created", [b"POLL", b"crash", b"1:105/42"], NODE_DONE, 0,
         check=all_of(empty_file("mail/out/0069002a.clo"),
                      tree("mail/out", "mail/out/0069002a.clo"))),
    case("already there, every byte kept", [b"POLL", b"crash", b"1:105/42"],
         NODE_STATUS + already_there(OUT + b"/0069002a.clo"), 0,
         setup=make("mail/out/0069002a.clo", KEPT), check=unchanged("mail/out/0069002a.clo", KEPT)),
    # Unix names are case-sensitive: another program's upper-case name is
    # another file, left alone.
    case("an upper-case twin is another file", [b"POLL", b"crash", b"1:105/42"], NODE_DONE, 0,
         setup=make("mail/out/0069002A.CLO", KEPT),
         check=all_of(unchanged("mail/out/0069002A.CLO", KEPT),
                      empty_file("mail/out/0069002a.clo"))),
    case("a point", [b"POLL", b"h", b"1:105/42.7"],
         status_text(b"Hold (1:105/42.7@)") + created(OUT + b"/0069002a.pnt/00000007.hlo"), 0,
         check=empty_file("mail/out/0069002a.pnt/00000007.hlo")),
    case("secondary domain's point, base as written", [b"POLL", b"dir", b"21:1/100.3@betanet"],
         status_text(b"Direct (21:1/100.3@BETANET)")
         + created(BETA + b".015/00010064.pnt/00000003.dlo"), 0,
         check=all_of(empty_file("mail/Beta.015/00010064.pnt/00000003.dlo"),
                      tree("mail/Beta.015", "mail/Beta.015/00010064.pnt",
                           "mail/Beta.015/00010064.pnt/00000003.dlo"))),
    case("secondary domain, abbreviated", [b"POLL", b"n", b"21:1/100@bet"],
         status_text(b"Normal (21:1/100.0@BET)") + created(BETA + b".015/00010064.flo"), 0,
         check=empty_file("mail/Beta.015/00010064.flo")),
    case("long zone extension kept", [b"POLL", b"n", b"4096:65535/255@betanet"],
         status_text(b"Normal (4096:65535/255.0@BETANET)") + created(BETA + b".1000/ffff00ff.flo"),
         0, check=empty_file("mail/Beta.1000/ffff00ff.flo")),
    case("negative zone", [b"POLL", b"n", b"-1:1/2@betanet"],
         status_text(b"Normal (-1:1/2.0@BETANET)") + created(BETA + b".ffffffff/00010002.flo"), 0,
         check=empty_file("mail/Beta.ffffffff/00010002.flo")),
    case("relative base, from the current directory", [b"POLL", b"c", b"1:105/42"],
         NODE_STATUS + created(b"mail/out/0069002a.clo"), 0,
         config=b"alphanet mail/out\n", check=empty_file("mail/out/0069002a.clo")),
    case("outbound through a symlink", [b"POLL", b"c", b"1:105/42"], NODE_DONE, 0,
         setup=all_of(make("mail/real", directory=True), make("mail/out", link="real")),
         check=all_of(empty_file("mail/real/0069002a.clo"),
                      tree("mail/out", "mail/real", "mail/real/0069002a.clo"))),
    case("domain not in the table", [b"POLL", b"c", b"5:1/1@deltanet"],
         status_text(b"Crash (5:1/1.0@DELTANET)") + UNKNOWN_DOMAIN, 97, check=tree()),
    case("outbound parent missing", [b"POLL", b"c", b"1:105/42"],
         NODE_STATUS + no_directory(b"<top>/mail/nosuch/out"), 2,
         config=b"alphanet <top>/mail/nosuch/out\n", check=tree()),
    case("ordinary file named as the outbound", [b"POLL", b"c", b"1:105/42.7"],
         status_text(b"Crash (1:105/42.7@)") + no_directory(OUT + b"/0069002a.pnt"), 2,
         setup=make("mail/out", KEPT), check=unchanged("mail/out", KEPT)),
    case("directory named as the flow file", [b"POLL", b"c", b"1:105/42"],
         NODE_STATUS + not_created(OUT + b"/0069002a.clo"), 3,
         setup=make("mail/out/0069002a.clo", directory=True),
         check=tree("mail/out", "mail/out/0069002a.clo")),
    case("a symlink to nothing as the flow file: never followed", [b"POLL", b"c", b"1:105/42"],
         NODE_STATUS + not_created(OUT + b"/0069002a.clo"), 3,
         setup=make("mail/out/0069002a.clo", link="../elsewhere"),
         check=tree("mail/out", "mail/out/0069002a.clo")),
    # 253 characters at most: a piece that does not fit is not appended.
    case("zone extension past 253 characters", [b"POLL", b"c", b"-1:1/2@b"],
         status_text(b"Crash (-1:1/2.0@B)") + no_directory(b"x" * 247), 2,
         config=b"alphanet mail/out\nb " + b"x" * 247 + b"\n", check=tree()),
    case("flow file past 253 characters", [b"POLL", b"n", b"1:105/42"],
         status_text(b"Normal (1:105/42.0@)")
         + not_created(long_base(241).encode() + b"/0069002a.f"), 3,
         config=b"a " + long_base(241).encode() + b"\n",
         setup=make(long_base(241), directory=True)),
    case("flow file of exactly 253 characters", [b"POLL", b"n", b"1:105/42"],
         status_text(b"Normal (1:105/42.0@)")
         + created(long_base(240).encode() + b"/0069002a.flo"), 0,
         config=b"a " + long_base(240).encode() + b"\n",
         setup=make(long_base(240), directory=True),
         check=empty_file(long_base(240) + "/0069002a.flo")),
]

CONFIG_CASES = [
    case("configuration only in the current directory", NODE, NODE_STATUS + NO_CONFIG, 1,
         config=None, setup=make("QUORLIX.CTL", CONFIG), check=tree()),
    case("quorlix.ctl where QUORLIX.CTL is missing", NODE,
         NODE_STATUS + created(b"<top>/mail/low/0069002a.clo"), 0, config=None,
         setup=make("prog/quorlix.ctl", b"alphanet <top>/mail/low\n"),
         check=empty_file("mail/low/0069002a.clo")),
    case("QUORLIX.CTL before quorlix.ctl", NODE, NODE_DONE, 0,
         setup=make("prog/quorlix.ctl", b"alphanet <top>/mail/low\n"),
         check=tree("mail/out", "mail/out/0069002a.clo")),
]


class Folders(unittest.TestCase):
    count = 0

    def folder(self):
        Folders.count += 1
        folder = SCRATCH / ("run%03d" % Folders.count)
        (folder / "prog").mkdir(parents=True)
        (folder / "mail").mkdir()
        shutil.copy(PROGRAM, folder / "prog" / "quorlix")
        return folder

    def poll_folder(self):
        folder = self.folder()
        (folder / "prog" / "QUORLIX.CTL").write_bytes(fill(folder, CONFIG))
        # An unrelated configuration where the run is started: never read.
        (folder / "QUORLIX.CTL").write_bytes(fill(folder, b"alphanet <top>/mail/wrong\n"))
        return folder

    def assertRun(self, folder, got, screen, code):
        """What the run wrote after the banner (<top>: the folder), its exit
        code, and nothing on standard error."""
        self.assertEqual(got.stdout, BANNER + unix(fill(folder, screen)))
        self.assertEqual((got.code, got.stderr), (code, b""))

    def assertPolled(self, folder, got):
        self.assertRun(folder, got, NODE_DONE, 0)
        self.assertEqual(sorted(p.name for p in (folder / "mail").iterdir()), ["out"])


class Quorlix(Folders):
    def run_cases(self, cases):
        for c in cases:
            with self.subTest(c.name):
                folder = self.folder()
                if c.config is not None:
                    (folder / "prog" / "QUORLIX.CTL").write_bytes(fill(folder, c.config))
                if c.setup:
                    c.setup(folder)
                self.assertRun(folder, run(folder, c.words), c.screen, c.code)
                if c.check:
                    c.check(self, folder)

    def test_command_line(self):
        self.run_cases(COMMAND_LINE_CASES)

    def test_poll_files(self):
        self.run_cases(POLL_CASES)

    def test_configuration(self):
        self.run_cases(CONFIG_CASES)

    def test_the_configuration_beside_the_program_file(self):
        """However the program is started, it reads the QUORLIX.CTL beside
        its own file: by a relative or absolute name, through PATH, through
        a symlink in another folder (whose folder holds another QUORLIX.CTL),
        from another current directory."""
        starts = [
            ("relative name", "prog/quorlix", None, None),
            ("absolute name", "<top>/prog/quorlix", None, None),
            ("through PATH", "quorlix", "<top>/prog", None),
            ("symlink in another folder", "bin/quorlix", None, None),
            ("symlink through PATH", "quorlix", "<top>/bin", None),
            ("from another directory", "../prog/quorlix", None, "mail"),
        ]
        for name, argv0, path, cwd in starts:
            with self.subTest(name):
                folder = self.poll_folder()
                (folder / "bin").mkdir()
                (folder / "bin" / "quorlix").symlink_to("../prog/quorlix")
                (folder / "bin" / "QUORLIX.CTL").write_bytes(fill(folder, b"alphanet <top>/mail/bin\n"))
                argv0 = argv0.replace("<top>", str(folder))
                env = {"HOME": str(folder), "PATH": "%s:/usr/bin:/bin" % (path or "/nonexistent")
                       .replace("<top>", str(folder))}
                # As a shell starts it: a bare name is looked up in PATH.
                program = shutil.which(argv0, path=env["PATH"]) if "/" not in argv0 else argv0
                got = run(folder, NODE, argv0=argv0, program=program, env=env,
                          cwd=folder / cwd if cwd else None)
                self.assertPolled(folder, got)

    def test_program_folder_too_long_reads_nothing_else(self):
        """A program folder that leaves room for QUORLIX.CTL in 253
        characters is read; one character more, and nothing is read, not
        even the configuration in the current directory."""
        for extra, expected in ((0, "made"), (1, "refused"), (300, "refused")):
            with self.subTest(extra=extra):
                folder = self.poll_folder()
                # The program folder's name and its last '/': 242 + extra
                # characters, in components of at most 200.
                left, relative = 242 + extra - len(str(folder)) - 2, ""
                while left > 200:
                    relative += "p" * 199 + "/"
                    left -= 200
                deep = folder / (relative + "p" * left)
                deep.mkdir(parents=True)
                self.assertEqual(len(str(deep)) + 1, 242 + extra)
                shutil.move(str(folder / "prog" / "quorlix"), str(deep / "quorlix"))
                shutil.copy(folder / "prog" / "QUORLIX.CTL", deep / "QUORLIX.CTL")
                got = run(folder, NODE, argv0=deep / "quorlix", program=deep / "quorlix")
                if expected == "made":
                    self.assertPolled(folder, got)
                else:
                    self.assertEqual(got.stdout, BANNER + unix(NODE_STATUS + NO_CONFIG))
                    self.assertEqual(got.code, 1)
                    self.assertEqual(list((folder / "mail").iterdir()), [])

    def test_cron_catches_every_message(self):
        """A crontab line as cron runs it: /bin/sh -c, no terminal, a bare
        environment, the home directory as current directory; the output
        mailed (here: caught) and appended to a log with >>."""
        folder = self.poll_folder()
        program = folder / "prog" / "quorlix"
        log = folder / "quorlix.log"
        for line in ("%s POLL crash 1:105/42" % command(program),
                     "%s POLL crash 1:105/42 >> %s 2>&1" % (command(program), log),
                     "%s POLL crash 5:1/1@deltanet >> %s 2>&1" % (command(program), log)):
            got = run_tool(folder, "/bin/sh", ["-c", line])
            if ">>" not in line:
                self.assertPolled(folder, got)
            else:
                self.assertEqual(got.stdout + got.stderr, b"")
        path = b"%s/mail/out/0069002a.clo" % bytes(folder)
        self.assertEqual(log.read_bytes(),
                         BANNER + unix(NODE_STATUS + already_there(path))
                         + BANNER + unix(status_text(b"Crash (5:1/1.0@DELTANET)") + UNKNOWN_DOMAIN))


class WithoutProc(Folders):
    def test_without_proc(self):
        """Where the system keeps no /proc/self/exe, the name the program was
        started by names its file when it holds a '/'; a bare name found
        through PATH names none, and the current directory is not read."""
        unshare = shutil.which("unshare")
        probe = unshare and run_tool(SCRATCH, unshare, ["--mount", "--propagation", "private",
                                                        "true"], argv0="unshare")
        if not probe or probe.code != 0 or not shutil.which("bash"):
            self.skipTest("needs unshare --mount (root) and bash")
        for argv0, polled in (("prog/quorlix", True), ("quorlix", False)):
            with self.subTest(argv0=argv0):
                folder = self.poll_folder()
                # A private mount namespace in which /proc is gone; bash
                # starts the program under the name argv0.
                inside = ["--mount", "--propagation", "private", "bash", "-c",
                          'umount -l /proc && test ! -e /proc/self/exe && exec -a "$0" "$1" "${@:2}"']
                env = {"HOME": str(folder), "PATH": "%s/prog:/usr/bin:/bin" % folder}
                got = run_tool(folder, unshare, inside + [argv0, folder / "prog" / "quorlix"] + NODE,
                               argv0="unshare", env=env)
                if polled:
                    self.assertPolled(folder, got)
                else:
                    self.assertRun(folder, got, NODE_STATUS + NO_CONFIG, 1)


# Each processor's ELF class (1: 32-bit, 2: 64-bit) and machine number.
MACHINES = {"x86_64": (2, 62), "aarch64": (2, 183), "armhf": (1, 40), "i386": (1, 3),
            "riscv64": (2, 243)}
# armhf: the EABI of version 5 with hardware floating point (e_flags).
ARM_EABI5_HARD_FLOAT = 0x05000400


class ProgramFile(unittest.TestCase):
    def test_one_static_file_of_its_processor(self):
        with open(PROGRAM, "rb") as f:
            elf = f.read()
        self.assertEqual(elf[:4], b"\x7fELF")
        bits, machine = MACHINES[PROCESSOR]
        self.assertEqual((elf[4], elf[5]), (bits, 1))   # its class, little-endian
        # The header's fields after e_ident, in the class's widths.
        word = "Q" if bits == 2 else "I"
        kind, found, _, _, phoff, shoff, flags, _, phentsize, phnum, shentsize, shnum, shstrndx = \
            struct.unpack_from("<HHI" + word * 3 + "IHHHHHH", elf, 16)
        self.assertEqual((kind, found), (2, machine))   # an executable, not PIE
        if PROCESSOR == "armhf":
            self.assertEqual(flags, ARM_EABI5_HARD_FLOAT)
        types = [struct.unpack_from("<I", elf, phoff + i * phentsize)[0] for i in range(phnum)]
        self.assertNotIn(2, types)   # PT_DYNAMIC: nothing to link at run time
        self.assertNotIn(3, types)   # PT_INTERP: no loader
        # Our _start runs no constructors: there must be none to run.
        # Stripped: no symbol table.
        header = "<II" + word * 4   # sh_name, sh_type, sh_flags, sh_addr, sh_offset
        headers = [struct.unpack_from(header, elf, shoff + i * shentsize) for i in range(shnum)]
        names_at = headers[shstrndx][4]
        names = [elf[names_at + h[0]:elf.index(b"\0", names_at + h[0])] for h in headers]
        self.assertIn(b".text", names)
        for section in (b".init_array", b".ctors", b".preinit_array", b".tdata", b".tbss",
                        b".symtab", b".dynamic", b".interp"):
            self.assertNotIn(section, names)


class StaticProgram(Folders):
    def test_making_only_a_polls_system_calls(self):
        strace = shutil.which("strace")
        if not strace:
            self.skipTest("strace (Debian package strace) is missing")
        folder = self.poll_folder()
        trace = folder.parent / (folder.name + ".trace")
        got = run_tool(folder, strace, ["-o", trace, folder / "prog" / "quorlix", "POLL", "c",
                                        "1:105/42.7"])
        if got.code != 0 and b"ptrace" in got.stderr:
            self.skipTest("strace cannot trace here: %r" % got.stderr[-200:])
        self.assertEqual(got.code, 0, got.stderr)
        calls = []
        for line in trace.read_text(encoding="latin-1").splitlines():
            name = line.split("(")[0]
            if "(" in line and not (name == "read" and calls[-1:] == ["read"]):
                calls.append(name)   # the configuration's reads as one
        # The banner, the status line, the configuration, two directories
        # made, the flow file and its message: each text in one write. Every
        # name is looked up from the current directory (the *at calls).
        self.assertEqual(calls, ["execve", "readlinkat", "write", "write", "openat", "fstat",
                                 "read", "close", "newfstatat", "mkdirat", "newfstatat", "mkdirat",
                                 "newfstatat", "openat", "write", "close", "exit_group"])


def main():
    result = unittest.main(verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIP if result.skipped else 0)


if __name__ == "__main__":
    main()
