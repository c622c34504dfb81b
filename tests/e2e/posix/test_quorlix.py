#!/usr/bin/env python3
"""quorlix end to end: the real Unix program on real files.

Each run gets a fresh folder: prog/ holds a copy of the program (it reads
QUORLIX.CTL beside its own file), mail/ the outbound bases, and the folder
itself is the current directory. Every run is started as cron starts a job:
in a session of its own without a terminal, standard input from /dev/null,
standard output and error caught. The output is compared byte for byte
(LF line ends), with the exit code and the tree the run made.

Usage: test_quorlix.py --program build/quorlix [--scratch folder]
           [Quorlix | WithoutProc | StaticProgram]
  Quorlix: the tables and the ways of starting the program;
  WithoutProc: the same program where /proc is not mounted (needs root
  for a mount namespace of its own);
  StaticProgram: the program without a C library is one static file that
  makes only the system calls of a poll (needs strace).
Ends with 77 when a test could not run for want of what it needs.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ARGS = None
RUN_TIMEOUT = 30  # seconds; a run takes about a millisecond, this only bounds a hang
SKIP = 77         # CTest's SKIP_RETURN_CODE for this test

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
sys.path.insert(0, str(HERE.parent / "os2"))
import texts  # noqa: E402
import test_quorlix2  # noqa: E402  (its command-line table)


def lf(data):
    """A text of the programs, CR LF, as the Unix program writes it."""
    return data.replace(b"\r\n", b"\n")


BANNER = lf(texts.BANNER)
USAGE = lf(texts.USAGE)
NO_CONFIG = lf(texts.NO_CONFIG)
NO_DOMAIN = lf(texts.UNKNOWN_DOMAIN)


def status(text):
    return b"Command/Flavour : Poll / " + text.encode() + b"\n"


def created(path):
    return lf(texts.created(path.encode()))


def exists(path):
    return lf(texts.already_there(path.encode()))


def not_created(path):
    return lf(texts.not_created(path.encode()))


def no_directory(path):
    return lf(texts.no_directory(path.encode()))


class Run:
    def __init__(self, output, errors, code):
        self.output, self.errors, self.code = output, errors, code


def run(folder, words, argv0="prog/quorlix", executable=None, env=None, cwd=None, prefix=()):
    """One run as cron starts one: no terminal, input from /dev/null."""
    executable = executable or str(folder / "prog" / "quorlix")
    if env is None:
        env = {"PATH": "/usr/bin:/bin", "HOME": str(folder), "LOGNAME": "root", "SHELL": "/bin/sh"}
    process = subprocess.run(list(prefix) + [argv0] + words, executable=None if prefix else executable,
                             cwd=cwd or folder, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             start_new_session=True, timeout=RUN_TIMEOUT)
    return Run(process.stdout, process.stderr, process.returncode)


# The configuration of most runs: an absolute base, and a second one with
# lower-case letters and a trailing slash (<top>: the run's folder).
CONFIG = (b"; domain     outbound base\n"
          b"alphanet     <top>/mail/out\r\n"
          b"% a comment line\n"
          b"betanet      <top>/mail/Beta/\n")
KEPT = b"^/mail/out/00000001.pkt\nmail to send\n"


# Each case: the words, what the run writes after the banner (<top> for
# the folder), the exit code; a configuration (None: none), a setup and checks
# of the folder afterwards.
def case(name, words, output, code, config=CONFIG, setup=None, check=None):
    return dict(name=name, words=words, output=output, code=code, config=config, setup=setup,
                check=check)


def empty_file(relative):
    def check(test, folder):
        path = folder / relative
        test.assertTrue(path.is_file() and not path.is_symlink(), "%s missing" % relative)
        test.assertEqual(path.read_bytes(), b"")
    return check


def unchanged(relative, content):
    def check(test, folder):
        test.assertEqual((folder / relative).read_bytes(), content)
    return check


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
    def setup(folder):
        path = folder / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        if link is not None:
            path.symlink_to(link)
        elif directory:
            path.mkdir()
        elif content is not None:
            path.write_bytes(fill(folder, content))
    return setup


def all_of(*steps):
    def step(*args):
        for s in steps:
            s(*args)
    return step


def long_base(n):
    """A relative base of exactly n characters in two components."""
    return "a" * 200 + "/" + "b" * (n - 201)


# The command-line table of the OS/2 program, whose texts and 32-bit numbers
# are the same; its runs end before any file is looked at, or at the missing
# configuration.
COMMAND_LINE_CASES = [
    case(c["name"], c["words"], lf(c["screen"]), c["code"], config=None)
    for c in test_quorlix2.COMMAND_LINE_CASES
]

POLL_CASES = [
    case("created", ["POLL", "crash", "1:105/42"],
         status("Crash (1:105/42.0@)") + created("<top>/mail/out/0069002a.clo"), 0,
         check=all_of(empty_file("mail/out/0069002a.clo"),
                      tree("mail/out", "mail/out/0069002a.clo"))),
    case("already there, every byte kept", ["POLL", "crash", "1:105/42"],
         status("Crash (1:105/42.0@)") + exists("<top>/mail/out/0069002a.clo"), 0,
         setup=make("mail/out/0069002a.clo", KEPT), check=unchanged("mail/out/0069002a.clo", KEPT)),
    # Unix names are case-sensitive: another program's upper-case name is
    # another file, left alone.
    case("an upper-case twin is another file", ["POLL", "crash", "1:105/42"],
         status("Crash (1:105/42.0@)") + created("<top>/mail/out/0069002a.clo"), 0,
         setup=make("mail/out/0069002A.CLO", KEPT),
         check=all_of(unchanged("mail/out/0069002A.CLO", KEPT), empty_file("mail/out/0069002a.clo"))),
    case("a point", ["POLL", "h", "1:105/42.7"],
         status("Hold (1:105/42.7@)") + created("<top>/mail/out/0069002a.pnt/00000007.hlo"), 0,
         check=empty_file("mail/out/0069002a.pnt/00000007.hlo")),
    case("secondary domain's point, base as written", ["POLL", "dir", "21:1/100.3@betanet"],
         status("Direct (21:1/100.3@BETANET)")
         + created("<top>/mail/Beta.015/00010064.pnt/00000003.dlo"), 0,
         check=all_of(empty_file("mail/Beta.015/00010064.pnt/00000003.dlo"),
                      tree("mail/Beta.015", "mail/Beta.015/00010064.pnt",
                           "mail/Beta.015/00010064.pnt/00000003.dlo"))),
    case("secondary domain, abbreviated", ["POLL", "n", "21:1/100@bet"],
         status("Normal (21:1/100.0@BET)") + created("<top>/mail/Beta.015/00010064.flo"), 0,
         check=empty_file("mail/Beta.015/00010064.flo")),
    case("long zone extension kept", ["POLL", "n", "4096:65535/255@betanet"],
         status("Normal (4096:65535/255.0@BETANET)") + created("<top>/mail/Beta.1000/ffff00ff.flo"), 0,
         check=empty_file("mail/Beta.1000/ffff00ff.flo")),
    case("negative zone", ["POLL", "n", "-1:1/2@betanet"],
         status("Normal (-1:1/2.0@BETANET)") + created("<top>/mail/Beta.ffffffff/00010002.flo"), 0,
         check=empty_file("mail/Beta.ffffffff/00010002.flo")),
    case("relative base, from the current directory", ["POLL", "c", "1:105/42"],
         status("Crash (1:105/42.0@)") + created("mail/out/0069002a.clo"), 0,
         config=b"alphanet mail/out\n", check=empty_file("mail/out/0069002a.clo")),
    case("outbound through a symlink", ["POLL", "c", "1:105/42"],
         status("Crash (1:105/42.0@)") + created("<top>/mail/out/0069002a.clo"), 0,
         setup=all_of(make("mail/real", directory=True), make("mail/out", link="real")),
         check=all_of(empty_file("mail/real/0069002a.clo"),
                      tree("mail/out", "mail/real", "mail/real/0069002a.clo"))),
    case("domain not in the table", ["POLL", "c", "5:1/1@deltanet"],
         status("Crash (5:1/1.0@DELTANET)") + NO_DOMAIN, 97, check=tree()),
    case("outbound parent missing", ["POLL", "c", "1:105/42"],
         status("Crash (1:105/42.0@)") + no_directory("<top>/mail/nosuch/out"), 2,
         config=b"alphanet <top>/mail/nosuch/out\n", check=tree()),
    case("ordinary file named as the outbound", ["POLL", "c", "1:105/42.7"],
         status("Crash (1:105/42.7@)") + no_directory("<top>/mail/out/0069002a.pnt"), 2,
         setup=make("mail/out", KEPT), check=unchanged("mail/out", KEPT)),
    case("directory named as the flow file", ["POLL", "c", "1:105/42"],
         status("Crash (1:105/42.0@)") + not_created("<top>/mail/out/0069002a.clo"), 3,
         setup=make("mail/out/0069002a.clo", directory=True),
         check=tree("mail/out", "mail/out/0069002a.clo")),
    case("a symlink to nothing as the flow file: never followed", ["POLL", "c", "1:105/42"],
         status("Crash (1:105/42.0@)") + not_created("<top>/mail/out/0069002a.clo"), 3,
         setup=make("mail/out/0069002a.clo", link="../elsewhere"),
         check=tree("mail/out", "mail/out/0069002a.clo")),
    # 253 characters at most: a piece that does not fit is not appended.
    case("zone extension past 253 characters", ["POLL", "c", "-1:1/2@b"],
         status("Crash (-1:1/2.0@B)") + no_directory("x" * 247), 2,
         config=b"alphanet mail/out\nb " + b"x" * 247 + b"\n", check=tree()),
    case("flow file past 253 characters", ["POLL", "n", "1:105/42"],
         status("Normal (1:105/42.0@)") + not_created(long_base(241) + "/0069002a.f"), 3,
         config=b"a " + long_base(241).encode() + b"\n",
         setup=make(long_base(241), directory=True)),
    case("flow file of exactly 253 characters", ["POLL", "n", "1:105/42"],
         status("Normal (1:105/42.0@)") + created(long_base(240) + "/0069002a.flo"), 0,
         config=b"a " + long_base(240).encode() + b"\n",
         setup=make(long_base(240), directory=True),
         check=empty_file(long_base(240) + "/0069002a.flo")),
]

CONFIG_CASES = [
    case("configuration only in the current directory", ["POLL", "c", "1:105/42"],
         status("Crash (1:105/42.0@)") + NO_CONFIG, 1, config=None,
         setup=make("QUORLIX.CTL", CONFIG), check=tree()),
    case("quorlix.ctl where QUORLIX.CTL is missing", ["POLL", "c", "1:105/42"],
         status("Crash (1:105/42.0@)") + created("<top>/mail/low/0069002a.clo"), 0, config=None,
         setup=make("prog/quorlix.ctl", b"alphanet <top>/mail/low\n"),
         check=empty_file("mail/low/0069002a.clo")),
    case("QUORLIX.CTL before quorlix.ctl", ["POLL", "c", "1:105/42"],
         status("Crash (1:105/42.0@)") + created("<top>/mail/out/0069002a.clo"), 0,
         setup=make("prog/quorlix.ctl", b"alphanet <top>/mail/low\n"), check=tree("mail/out",
                                                                            "mail/out/0069002a.clo")),
]


class Folders(unittest.TestCase):
    count = 0

    def folder(self):
        Folders.count += 1
        folder = Path(ARGS.scratch) / ("run%03d" % Folders.count)
        shutil.rmtree(folder, ignore_errors=True)
        (folder / "prog").mkdir(parents=True)
        (folder / "mail").mkdir()
        shutil.copy(ARGS.program, folder / "prog" / "quorlix")
        return folder

    def poll_folder(self):
        folder = self.folder()
        (folder / "prog" / "QUORLIX.CTL").write_bytes(fill(folder, CONFIG))
        # An unrelated configuration where the run is started: never read.
        (folder / "QUORLIX.CTL").write_bytes(fill(folder, b"alphanet <top>/mail/wrong\n"))
        return folder

    def assertPolled(self, folder, got):
        self.assertEqual(got.output, BANNER + status("Crash (1:105/42.0@)")
                         + created("%s/mail/out/0069002a.clo" % folder))
        self.assertEqual((got.code, got.errors), (0, b""))
        self.assertEqual(sorted(p.name for p in (folder / "mail").iterdir()), ["out"])


class Quorlix(Folders):
    def run_cases(self, cases):
        for c in cases:
            with self.subTest(c["name"]):
                folder = self.folder()
                if c["config"] is not None:
                    (folder / "prog" / "QUORLIX.CTL").write_bytes(fill(folder, c["config"]))
                if c["setup"]:
                    c["setup"](folder)
                got = run(folder, c["words"])
                self.assertEqual(got.output, BANNER + fill(folder, c["output"]))
                self.assertEqual((got.code, got.errors), (c["code"], b""))
                if c["check"]:
                    c["check"](self, folder)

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
        words = ["POLL", "c", "1:105/42"]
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
                executable = shutil.which(argv0, path=env["PATH"]) if "/" not in argv0 else None
                got = run(folder, words, argv0=argv0, env=env, executable=executable,
                          cwd=folder / cwd if cwd else None)
                self.assertPolled(folder, got)

    def test_program_folder_too_long_reads_nothing_else(self):
        """A program folder that leaves room for QUORLIX.CTL in 253
        characters is read; one character more, and nothing is read, not
        even the configuration in the current directory."""
        words = ["POLL", "c", "1:105/42"]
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
                got = run(folder, words, argv0=str(deep / "quorlix"), executable=str(deep / "quorlix"))
                if expected == "made":
                    self.assertPolled(folder, got)
                else:
                    self.assertEqual(got.output, BANNER + status("Crash (1:105/42.0@)") + NO_CONFIG)
                    self.assertEqual(got.code, 1)
                    self.assertEqual(list((folder / "mail").iterdir()), [])

    def test_cron_catches_every_message(self):
        """A crontab line as cron runs it: /bin/sh -c, no terminal, a bare
        environment, the home directory as current directory; the output
        mailed (here: caught) and appended to a log with >>."""
        folder = self.poll_folder()
        program = folder / "prog" / "quorlix"
        log = folder / "quorlix.log"
        for line in ("%s POLL crash 1:105/42" % program,
                     "%s POLL crash 1:105/42 >> %s 2>&1" % (program, log),
                     "%s POLL crash 5:1/1@deltanet >> %s 2>&1" % (program, log)):
            got = run(folder, ["-c", line], argv0="/bin/sh", executable="/bin/sh")
            if ">>" not in line:
                self.assertPolled(folder, got)
            else:
                self.assertEqual(got.output + got.errors, b"")
        path = "%s/mail/out/0069002a.clo" % folder
        self.assertEqual(log.read_bytes(),
                         BANNER + status("Crash (1:105/42.0@)") + exists(path)
                         + BANNER + status("Crash (5:1/1.0@DELTANET)") + NO_DOMAIN)


class WithoutProc(Folders):
    def test_without_proc(self):
        """Where the system keeps no /proc/self/exe, the name the program was
        started by names its file when it holds a '/'; a bare name found
        through PATH names none, and the current directory is not read."""
        probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if probe.returncode != 0 or not shutil.which("bash"):
            self.skipTest("needs unshare --mount (root) and bash")
        for argv0, polled in (("prog/quorlix", True), ("quorlix", False)):
            with self.subTest(argv0=argv0):
                folder = self.poll_folder()
                # A private mount namespace in which /proc is gone.
                prefix = ["unshare", "--mount", "--propagation", "private", "bash", "-c",
                          'umount -l /proc && test ! -e /proc/self/exe && exec -a "$0" "$1" "${@:2}"']
                env = {"HOME": str(folder), "PATH": "%s/prog:/usr/bin:/bin" % folder}
                got = run(folder, [str(folder / "prog" / "quorlix"), "POLL", "c", "1:105/42"],
                          argv0=argv0, env=env, prefix=prefix)
                if polled:
                    self.assertPolled(folder, got)
                else:
                    self.assertEqual(got.output, BANNER + status("Crash (1:105/42.0@)") + NO_CONFIG)
                    self.assertEqual((got.code, got.errors), (1, b""))

class StaticProgram(Folders):
    def test_one_static_file_making_only_a_polls_system_calls(self):
        with open(ARGS.program, "rb") as f:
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
        got = run(folder, ["-o", str(trace), str(folder / "prog" / "quorlix"), "POLL", "c",
                           "1:105/42.7"], argv0=strace, executable=strace)
        if got.code != 0 and b"ptrace" in got.errors:
            self.skipTest("strace cannot trace here: %r" % got.errors[-200:])
        self.assertEqual(got.code, 0, got.errors)
        calls = []
        for line in trace.read_text(encoding="latin-1").splitlines():
            name = line.split("(")[0]
            if "(" in line and not (name == "read" and calls[-1:] == ["read"]):
                calls.append(name)   # the configuration's reads as one
        # The banner, the status line, the configuration, two directories
        # made, the flow file and its message: each text in one write.
        self.assertEqual(calls, ["execve", "readlink", "write", "write", "open", "fstat", "read",
                                 "close", "stat", "mkdir", "stat", "mkdir", "stat", "open",
                                 "write", "close", "exit_group"])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--scratch")
    ARGS, rest = parser.parse_known_args()
    ARGS.program = os.path.abspath(ARGS.program)
    if not ARGS.scratch:
        ARGS.scratch = tempfile.mkdtemp(prefix="quorlix-e2e-")
    ARGS.scratch = os.path.abspath(ARGS.scratch)
    shutil.rmtree(ARGS.scratch, ignore_errors=True)
    os.makedirs(ARGS.scratch)
    result = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIP if result.skipped else 0)


if __name__ == "__main__":
    main()
