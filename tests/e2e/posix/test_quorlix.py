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

CTest gives the program in QUORLIX and a scratch folder in QUORLIX_SCRATCH;
the argument names the tests to run:
  Quorlix: the tables and the ways of starting the program;
  WithoutProc: the same program where /proc is not mounted (needs root
  for a mount namespace of its own);
  StaticProgram: the program without a C library is one static file that
  makes only the system calls of a poll (needs strace).
Ends with 77 when a test could not run for want of what it needs.
"""

import dataclasses
import os
import shutil
import signal
import struct
import subprocess
import sys
import unittest
from pathlib import Path

from harness import built, poll_cases, tables, terminal, texts
from harness.poll_cases import NODE, NODE_STATUS, Case, all_of, unchanged
from harness.texts import (NO_CONFIG, UNKNOWN_DOMAIN, already_there, created, no_directory,
                           not_created, reason, status_text, unix)

PROGRAM = built.program("QUORLIX", "build/quorlix")
SCRATCH = None    # made afresh by setUpModule
RUN_TIMEOUT = 30  # seconds; a run takes about a millisecond, this only bounds a hang
SKIP = 77         # CTest's SKIP_RETURN_CODE for this test


def setUpModule():
    global SCRATCH
    SCRATCH = Path(built.scratch("QUORLIX_SCRATCH", "build/tests/e2e/posix/scratch"))


BANNER = unix(texts.BANNER)
NODE_DONE = NODE_STATUS + created(b"<top>/mail/out/0069002a.clo")


def run(folder, words, argv0=b"prog/quorlix", program=None, env=None, cwd=None):
    """One run of program (by default the folder's copy) as cron starts
    one: a session of its own without a terminal, input from /dev/null."""
    if env is None:
        env = {"PATH": "/usr/bin:/bin", "HOME": str(folder), "LOGNAME": "root", "SHELL": "/bin/sh"}
    return terminal.run(program or folder / "prog" / "quorlix", words, cwd=cwd or folder, env=env,
                        argv0=argv0, terminal=False, timeout=RUN_TIMEOUT)


def started(folder, words, closed=(), stdout=subprocess.PIPE, stderr=subprocess.PIPE):
    """One run of the folder's copy as a daemon or a shell starts one: in a
    session of its own, SIGPIPE as every shell hands it on (its default:
    the end of the process), and the standard descriptors in closed
    closed (`quorlix ... >&-`)."""
    def close():
        for fd in closed:
            os.close(fd)
    return subprocess.run([folder / "prog" / "quorlix"] + words, cwd=folder,
                          env={"PATH": "/usr/bin:/bin", "HOME": str(folder)},
                          stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                          preexec_fn=close, start_new_session=True, restore_signals=True,
                          timeout=RUN_TIMEOUT)


# The configuration of most runs: an absolute base, and a second one with
# lower-case letters and a trailing slash (<top>: the run's folder).
CONFIG = (b"; domain     outbound base\n"
          b"alphanet     <top>/mail/out\r\n"
          b"% a comment line\n"
          b"betanet      <top>/mail/Beta/\n")
KEPT = b"^/mail/out/00000001.pkt\nmail to send\n"


@dataclasses.dataclass
class UnixCase(Case):
    """A row with the lines this system adds on standard error, one for
    each path it refused: quorlix: PATH: REASON (<top> for the folder)."""
    reasons: bytes = b""


def case(name, words, screen, code, config=CONFIG, setup=None, check=None, reasons=b""):
    """A row of poll_cases' kind with this system's configuration by
    default: the words, what the run writes after the banner (the
    programs' CR LF texts; <top> for the folder), the exit code; a
    configuration (None: none), a setup and checks of the folder
    afterwards, and the reason lines."""
    return UnixCase(name, words, screen, code, config=config, setup=setup, check=check,
                    reasons=reasons)


# A run that finds neither configuration file beside its program.
NO_CONFIG_REASONS = (reason(b"<top>/prog/QUORLIX.CTL", b"No such file or directory")
                     + reason(b"<top>/prog/quorlix.ctl", b"No such file or directory"))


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
COMMAND_LINE_CASES = [
    case(c.name, c.words, c.screen, c.code, config=None,
         reasons=NO_CONFIG_REASONS if c.code == 1 else b"")
    for c in poll_cases.COMMAND_LINE_CASES
] + [
    case(c.name, c.words, c.screen(32), c.code(), config=None,
         reasons=NO_CONFIG_REASONS if c.code() == 1 else b"")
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
         config=b"alphanet <top>/mail/nosuch/out\n", check=tree(),
         reasons=reason(b"<top>/mail/nosuch/out", b"No such file or directory")),
    case("ordinary file named as the outbound", [b"POLL", b"c", b"1:105/42.7"],
         status_text(b"Crash (1:105/42.7@)") + no_directory(OUT + b"/0069002a.pnt"), 2,
         setup=make("mail/out", KEPT), check=unchanged("mail/out", KEPT),
         reasons=reason(OUT + b"/0069002a.pnt", b"Not a directory")),
    case("directory named as the flow file", [b"POLL", b"c", b"1:105/42"],
         NODE_STATUS + not_created(OUT + b"/0069002a.clo"), 3,
         setup=make("mail/out/0069002a.clo", directory=True),
         check=tree("mail/out", "mail/out/0069002a.clo"),
         reasons=reason(OUT + b"/0069002a.clo", b"File exists")),
    case("a symlink to nothing as the flow file: never followed", [b"POLL", b"c", b"1:105/42"],
         NODE_STATUS + not_created(OUT + b"/0069002a.clo"), 3,
         setup=make("mail/out/0069002a.clo", link="../elsewhere"),
         check=tree("mail/out", "mail/out/0069002a.clo"),
         reasons=reason(OUT + b"/0069002a.clo", b"File exists")),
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
         config=None, setup=make("QUORLIX.CTL", CONFIG), check=tree(),
         reasons=NO_CONFIG_REASONS),
    case("configuration files that are no files", NODE, NODE_STATUS + NO_CONFIG, 1,
         config=None,
         setup=all_of(make("prog/QUORLIX.CTL", directory=True),
                      lambda folder: os.mkfifo(folder / "prog" / "quorlix.ctl")),
         reasons=reason(b"<top>/prog/QUORLIX.CTL", b"Is a directory")
         + reason(b"<top>/prog/quorlix.ctl", b"Not a regular file")),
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

    def assertRun(self, folder, got, screen, code, reasons=b""):
        """What the run wrote after the banner (<top>: the folder): the
        report on standard output, a failure's words and then the reason
        lines on standard error; and its exit code."""
        report, failure = texts.unix_streams(fill(folder, screen), code)
        self.assertEqual(got.stdout, BANNER + report)
        self.assertEqual((got.code, got.stderr), (code, failure + fill(folder, reasons)))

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
                self.assertRun(folder, run(folder, c.words), c.screen, c.code, c.reasons)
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
                    self.assertRun(folder, got, NODE_STATUS + NO_CONFIG, 1)
                    self.assertEqual(list((folder / "mail").iterdir()), [])

    def test_cron_mails_failures(self):
        """Crontab lines as cron runs them: /bin/sh -c, no terminal, a bare
        environment, the home directory as current directory; what the
        line writes is mailed (here: caught). Without a redirection every
        message is mailed; with >/dev/null only a failure's, with its
        reason; appended to a log with 2>&1, every message in the order
        written."""
        folder = self.poll_folder()
        program = folder / "prog" / "quorlix"
        log = folder / "quorlix.log"
        flow = b"%s/mail/out/0069002a.clo" % bytes(folder)
        unknown = status_text(b"Crash (5:1/1.0@DELTANET)") + UNKNOWN_DOMAIN
        # A file where betanet's zone 5 directory would be: no poll there.
        (folder / "mail" / "Beta.005").write_bytes(b"")
        beta = b"%s/mail/Beta.005/00010001.clo" % bytes(folder)
        lines = [
            ("%s POLL crash 1:105/42" % program, BANNER + unix(fill(folder, NODE_DONE))),
            ("%s POLL crash 1:105/42 >/dev/null" % program, b""),
            ("%s POLL crash 5:1/1@betanet >/dev/null" % program,
             unix(not_created(beta)) + reason(beta, b"Not a directory")),
            ("%s POLL crash 1:105/42 >> %s 2>&1" % (program, log), b""),
            ("%s POLL crash 5:1/1@deltanet >> %s 2>&1" % (program, log), b""),
        ]
        for line, mailed in lines:
            with self.subTest(line):
                got = run(folder, ["-c", line], argv0="/bin/sh", program="/bin/sh")
                self.assertEqual(got.stdout + got.stderr, mailed)
        self.assertEqual(log.read_bytes(), BANNER + unix(NODE_STATUS + already_there(flow))
                         + BANNER + unix(unknown))

    def test_closed_standard_descriptors(self):
        """A standard descriptor that is closed (`quorlix ... >&-`, a daemon
        that closed its own) is never taken by the configuration or the
        flow file, and no message goes into the poll."""
        flow = "mail/out/0069002a.clo"
        for closed in ((1,), (0, 1), (0, 1, 2), (2,)):
            for there in (False, True):
                with self.subTest(closed=closed, poll_there=there):
                    folder = self.poll_folder()
                    if there:
                        make(flow, b"")(folder)
                    got = started(folder, NODE, closed)
                    self.assertEqual(got.returncode, 0, got.stderr)
                    self.assertEqual((folder / flow).read_bytes(), b"")
                    path = fill(folder, b"<top>/" + flow.encode())
                    shown = NODE_STATUS + (already_there(path) if there else created(path))
                    self.assertEqual(got.stdout, b"" if 1 in closed else BANNER + unix(shown))

    def test_a_pipe_without_reader(self):
        """Output into a pipe whose reader has gone (`quorlix ... | true`, a
        log pipe closed early) loses the messages, never the poll: each run
        ends with the exit code of its poll."""
        flow = "mail/out/0069002a.clo"
        rows = [("poll made", CONFIG, 0), ("poll there", CONFIG, 0),
                ("outbound parent missing", b"alphanet <top>/mail/nosuch/out\n", 2)]
        for both in (False, True):
            for name, config, code in rows:
                with self.subTest(name, standard_error_too=both):
                    folder = self.poll_folder()
                    (folder / "prog" / "QUORLIX.CTL").write_bytes(fill(folder, config))
                    if name == "poll there":
                        make(flow, b"")(folder)
                    reader, writer = os.pipe()
                    os.close(reader)
                    try:
                        got = started(folder, NODE, stdout=writer,
                                      stderr=writer if both else subprocess.DEVNULL)
                    finally:
                        os.close(writer)
                    self.assertEqual(got.returncode, code)
                    if code == 0:
                        self.assertEqual((folder / flow).read_bytes(), b"")
                    else:
                        self.assertEqual(list((folder / "mail").iterdir()), [])

    def test_help_and_version(self):
        """--help and --version as GNU tools answer them, each only as the
        first and only word: every other command line means what it did."""
        usage = (BANNER, unix(texts.USAGE), 99)
        rows = [
            ([b"--help"], (BANNER + unix(texts.CALLING_SYNTAX), b"", 0)),
            ([b"--version"], (unix(texts.VERSION_LINE), b"", 0)),
            ([b"--help", b"POLL"], usage),
            ([b"--version", b"c", b"1:105/42"], usage),
            ([b"-h"], usage),
            ([b"POLL", b"--help", b"1:105/42"], (BANNER, unix(texts.ILLEGAL_ADDRESS), 98)),
        ]
        for words, expected in rows:
            with self.subTest(words=words):
                folder = self.poll_folder()
                got = run(folder, words)
                self.assertEqual((got.stdout, got.stderr, got.code), expected)


class WithoutProc(Folders):
    def test_without_proc(self):
        """Where the system keeps no /proc/self/exe, the name the program was
        started by names its file when it holds a '/', followed through its
        symlinks (relative ones from their own folder, and a link to a
        link); a bare name found through PATH names none. The QUORLIX.CTL of
        the current directory or of a link's folder is never read."""
        unshare = shutil.which("unshare")
        probe = unshare and run(SCRATCH, ["--mount", "--propagation", "private", "true"],
                                argv0="unshare", program=unshare)
        if not probe or probe.code != 0 or not shutil.which("bash"):
            self.skipTest("needs unshare --mount (root) and bash")
        for argv0, polled in (("prog/quorlix", True), ("quorlix", False), ("./ql", True),
                              ("bin/ql", True), ("%s/bin/ql", True)):
            with self.subTest(argv0=argv0):
                folder = self.poll_folder()
                argv0 = argv0.replace("%s", str(folder))
                (folder / "ql").symlink_to("prog/quorlix")
                (folder / "bin").mkdir()
                (folder / "bin" / "ql").symlink_to("../ql")
                (folder / "bin" / "QUORLIX.CTL").write_bytes(fill(folder, b"alphanet <top>/mail/bin\n"))
                file = folder / argv0 if "/" in argv0 else folder / "prog" / "quorlix"
                # A private mount namespace in which /proc is gone; bash
                # starts the program under the name argv0.
                inside = ["--mount", "--propagation", "private", "bash", "-c",
                          'umount -l /proc && test ! -e /proc/self/exe && exec -a "$0" "$1" "${@:2}"']
                env = {"HOME": str(folder), "PATH": "%s/prog:/usr/bin:/bin" % folder}
                got = run(folder, inside + [argv0, file] + NODE,
                          argv0="unshare", program=unshare, env=env)
                if polled:
                    self.assertPolled(folder, got)
                else:
                    self.assertRun(folder, got, NODE_STATUS + NO_CONFIG, 1)


class StaticProgram(Folders):
    def test_one_static_file_making_only_a_polls_system_calls(self):
        with open(PROGRAM, "rb") as f:
            elf = f.read()
        self.assertEqual(elf[:5], b"\x7fELF\x02")   # 64-bit
        kind, machine = struct.unpack_from("<HH", elf, 16)
        self.assertEqual((kind, machine), (2, 62))  # an executable for x86-64, not PIE
        phoff, = struct.unpack_from("<Q", elf, 32)
        phentsize, phnum = struct.unpack_from("<HH", elf, 54)
        types = [struct.unpack_from("<I", elf, phoff + i * phentsize)[0] for i in range(phnum)]
        self.assertNotIn(2, types)   # PT_DYNAMIC: nothing to link at run time
        self.assertNotIn(3, types)   # PT_INTERP: no loader
        # Our _start runs no constructors: there must be none to run.
        shoff, = struct.unpack_from("<Q", elf, 40)
        shentsize, shnum, shstrndx = struct.unpack_from("<HHH", elf, 58)
        headers = [struct.unpack_from("<IIQQQQ", elf, shoff + i * shentsize) for i in range(shnum)]
        names_at = headers[shstrndx][4]
        names = [elf[names_at + h[0]:elf.index(b"\0", names_at + h[0])] for h in headers]
        self.assertIn(b".text", names)
        for section in (b".init_array", b".ctors", b".preinit_array", b".tdata", b".tbss"):
            self.assertNotIn(section, names)

        strace = shutil.which("strace")
        if not strace:
            self.skipTest("strace (Debian package strace) is missing")
        folder = self.poll_folder()
        trace = folder.parent / (folder.name + ".trace")
        got = run(folder, ["-o", trace, folder / "prog" / "quorlix", "POLL", "c", "1:105/42.7"],
                  argv0=strace, program=strace)
        if got.code != 0 and b"ptrace" in got.stderr:
            self.skipTest("strace cannot trace here: %r" % got.stderr[-200:])
        self.assertEqual(got.code, 0, got.stderr)
        calls = []
        for line in trace.read_text(encoding="latin-1").splitlines():
            name = line.split("(")[0]
            if "(" in line and not (name == "read" and calls[-1:] == ["read"]):
                calls.append(name)   # the configuration's reads as one
        # The standard descriptors tested, SIGPIPE ignored, the program's
        # file named; the banner, the status line, the configuration, two
        # directories made, the flow file and its message: each text in one
        # write. For each thing made the user is asked; root then gives it
        # to the owner of its parent directory, a directory through a
        # descriptor of its own.
        start = ["execve", "fcntl", "fcntl", "fcntl", "rt_sigaction", "readlink", "write", "write",
                 "open", "fstat", "read", "close"]
        if os.geteuid() == 0:
            self.assertEqual(calls, start + [
                "stat", "mkdir", "geteuid", "open", "stat", "fchown", "close",
                "stat", "mkdir", "geteuid", "open", "stat", "fchown", "close",
                "stat", "open", "geteuid", "stat", "fchown", "write", "close", "exit_group"])
        else:
            self.assertEqual(calls, start + [
                "stat", "mkdir", "geteuid", "stat", "mkdir", "geteuid", "stat", "open", "geteuid",
                "write", "close", "exit_group"])


def main():
    result = unittest.main(verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIP if result.skipped else 0)


if __name__ == "__main__":
    main()
