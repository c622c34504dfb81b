#!/usr/bin/env python3
"""quorlix2 end to end: the real program under a pseudo-terminal.

Each run gets a fresh folder: the program's own folder prog/ (the program
file is linked there, and QUORLIX.CTL is looked for beside it), a folder c/
mapped as drive C: of the stand-in, and the folder itself as the current
directory. What reaches the screen (the pty, set to pass bytes unchanged) is
compared byte for byte, with the exit code; standard output and standard
error must stay empty, since OS/2 writes to the screen only.

Usage: test_quorlix2.py --program build/quorlix2
                        --scratch <folder on a file system with user xattrs>
"""

import argparse
import errno
import fcntl
import os
import select
import shutil
import subprocess
import sys
import termios
import time
import unittest
from pathlib import Path

ARGS = None
RUN_TIMEOUT = 30  # seconds; a run takes milliseconds, this only bounds a hang

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import texts  # noqa: E402

USAGE = texts.USAGE
ILLEGAL = texts.ILLEGAL_ADDRESS
NO_CONFIG = texts.NO_CONFIG
NO_DOMAIN = texts.UNKNOWN_DOMAIN


def status(text):
    return b"Command/Flavour : Poll / " + text.encode() + b"\r\n"


def no_directory(path):
    return texts.no_directory(path.encode())


def exists(path):
    return texts.already_there(path.encode())


def not_created(path):
    return texts.not_created(path.encode())


def created(path):
    return texts.created(path.encode())


def banner():
    return texts.BANNER


# The configuration of most runs: a primary and a secondary domain, with a
# comment line, a base with and one without its trailing backslash.
CONFIG = (b"; domain     outbound base\r\n"
          b"alphanet     C:\\MAIL\\OUT\r\n"
          b"% a comment line\r\n"
          b"betanet      c:\\mail\\beta\\\r\n")

# Long bases: "C:\" and two components, exactly n characters in all.
def long_base(n, letters="AB"):
    first = 200
    return "C:\\" + letters[0] * first + "\\" + letters[1] * (n - 3 - first - 1)


def host_of(os2_path):
    """The host folder below c/ of a name on drive C:."""
    assert os2_path.startswith("C:\\")
    return os2_path[3:].replace("\\", "/")


def set_hidden(path):
    """Marks an entry hidden with the Linux tool, as a user would. The text
    needs its quotes: setfattr takes a bare 0x2 for hexadecimal bytes."""
    tool = shutil.which("setfattr")
    if not tool:
        raise AssertionError("setfattr (Debian package attr) is missing")
    subprocess.run([tool, "-n", "user.DOSATTRIB", "-v", '"0x2"', str(path)],
                   check=True, timeout=RUN_TIMEOUT)


class Run:
    def __init__(self, screen, stdout, stderr, code):
        self.screen, self.stdout, self.stderr, self.code = screen, stdout, stderr, code


def install_program(path):
    """The program file at path: a hard link to the built one where the
    file system allows it, else a copy."""
    path.parent.mkdir(parents=True, exist_ok=True)
    try:
        os.link(ARGS.program, path)
    except OSError:
        shutil.copy2(ARGS.program, path)


def run_program(folder, words, argv0="prog/quorlix2", program=None, cwd=None, terminal=True,
                stdout=None, env_extra=None):
    """Starts the program file program (default prog/quorlix2 of the
    folder; "" to look argv0 up in PATH as a shell does) with argv0 as its
    name, in cwd (default the folder)."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("QUORLIX_STANDIN_")}
    env["QUORLIX_STANDIN_DRIVE_C"] = str(folder / "c")
    env.update(env_extra or {})
    executable = None if program == "" else str(program or folder / "prog" / "quorlix2")
    cwd = cwd or folder
    out = stdout if stdout is not None else subprocess.PIPE
    if not terminal:
        # A new session without a terminal: what it shows is lost.
        process = subprocess.Popen([argv0] + words, executable=executable, cwd=cwd, env=env,
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE,
                                   start_new_session=True)
        got_out, got_err = process.communicate(timeout=RUN_TIMEOUT)
        return Run(b"", got_out or b"", got_err, process.returncode)

    master, slave = os.openpty()
    attributes = termios.tcgetattr(slave)
    attributes[1] &= ~termios.OPOST   # no ONLCR: the bytes arrive as written
    termios.tcsetattr(slave, termios.TCSANOW, attributes)

    def take_terminal():
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

    try:
        process = subprocess.Popen([argv0] + words, executable=executable, cwd=cwd, env=env,
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE,
                                   start_new_session=True, preexec_fn=take_terminal,
                                   pass_fds=(slave,))
    finally:
        os.close(slave)
    screen = b""
    deadline = time.monotonic() + RUN_TIMEOUT
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                break
            try:
                data = os.read(master, 65536)
            except OSError as error:   # EIO: the last user of the terminal is gone
                if error.errno != errno.EIO:
                    raise
                break
            if not data:
                break
            screen += data
        try:
            got_out, got_err = process.communicate(timeout=max(1.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            raise AssertionError("quorlix2 %s did not end" % words)
    finally:
        os.close(master)
    return Run(screen, got_out or b"", got_err, process.returncode)


# Each case: the words after the program name, what the screen shows after
# the banner, the exit code; optionally a configuration (default CONFIG,
# None for none), a setup of the folder, checks of the files afterwards and
# another place for the program file (relative to the folder; it is then
# started by its bare name).
def case(name, words, screen, code, config=CONFIG, setup=None, check=None, program=None):
    return dict(name=name, words=words, screen=screen, code=code, config=config, setup=setup,
                check=check, program=program)


def program_folder(length):
    """A folder on drive C: whose OS/2 name with its closing backslash is
    length characters: C:\\, 200 characters, \\, the rest, \\."""
    return "c/" + "P" * 200 + "/" + "Q" * (length - 205)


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
            set_hidden(path)
    return setup


def all_of(*steps):
    def step(*args):
        for s in steps:
            s(*args)
    return step


MAIL = b"^C:\\MAIL\\OUT\\00000001.PKT\r\n"
OUT = "C:\\MAIL\\OUT"
BETA = "C:\\MAIL\\BETA"

COMMAND_LINE_CASES = [
    case("no words", [], USAGE, 99, config=None),
    case("two words", ["POLL", "1:2/3"], USAGE, 99, config=None),
    case("not POLL", ["POLLS", "h", "1:2/3"], USAGE, 99, config=None),
    case("SEND", ["SEND", "crash", "1:2/3"], USAGE, 99, config=None),
    case("flavour word too long", ["POLL", "NORMALLY", "1:2/3"], ILLEGAL, 98, config=None),
    case("no slash", ["POLL", "h", "20"], ILLEGAL, 98, config=None),
    case("leading dot", ["p", "c", "./20"], ILLEGAL, 98, config=None),
    case("address over 99 characters", ["POLL", "c", "1:2/3." + "0" * 94], ILLEGAL, 98, config=None),
    case("address of 99 characters", ["POLL", "c", "1:2/3." + "0" * 93],
         status("Crash (1:2/3.0@)") + NO_CONFIG, 1, config=None),
    case("domain over 8 characters", ["POLL", "c", "1:2/3@abcdefghi"], ILLEGAL, 98, config=None),
    # The status line, then the missing configuration ends the run.
    case("status: Hold", ["POLL", "h", "2:999/1.5"], status("Hold (2:999/1.5@)") + NO_CONFIG, 1,
         config=None),
    case("status: abbreviations, domain upper-cased", ["Po", "Cr", "1:100/20.3@fidonet"],
         status("Crash (1:100/20.3@FIDONET)") + NO_CONFIG, 1, config=None),
    case("status: d is Direct", ["p", "d", "100/20"], status("Direct (0:100/20.0@)") + NO_CONFIG, 1,
         config=None),
    case("status: norm is Normal", ["poll", "norm", "1:2/3"], status("Normal (1:2/3.0@)") + NO_CONFIG,
         1, config=None),
    case("status: no flavour word, third word ignored", ["POLL", "1:2/3", "anything"],
         status("Normal (1:2/3.0@)") + NO_CONFIG, 1, config=None),
    case("status: 32-bit values", ["POLL", "c", "65537:32768/65535.65535"],
         status("Crash (65537:32768/65535.65535@)") + NO_CONFIG, 1, config=None),
    case("status: wraps at 32 bits", ["POLL", "c", "1:4294967296/2147483648.-1"],
         status("Crash (1:0/-2147483648.-1@)") + NO_CONFIG, 1, config=None),
    case("status: negative zone", ["POLL", "c", "-1:100/20"], status("Crash (-1:100/20.0@)") + NO_CONFIG,
         1, config=None),
]

CONFIG_CASES = [
    case("configuration only in the current directory", ["POLL", "c", "1:105/42"],
         status("Crash (1:105/42.0@)") + NO_CONFIG, 1, config=None,
         setup=make("QUORLIX.CTL", CONFIG), check=nothing_below("c/mail")),
    case("domain not in the table", ["POLL", "c", "5:1/1@deltanet"],
         status("Crash (5:1/1.0@DELTANET)") + NO_DOMAIN, 97, check=nothing_below("c/mail")),
    case("secondary domain, abbreviated", ["POLL", "n", "21:1/100@bet"],
         status("Normal (21:1/100.0@BET)") + created(BETA + ".015\\00010064.FLO"), 0,
         check=empty_file("c/mail/BETA.015/00010064.FLO")),
    case("zone 0 takes the first entry", ["POLL", "n", "0:1/100@betanet"],
         status("Normal (0:1/100.0@BETANET)") + created(OUT + "\\00010064.FLO"), 0,
         check=empty_file("c/mail/OUT/00010064.FLO")),
    # 242 characters and QUORLIX.CTL make 253; a folder that leaves no room
    # for the name cannot be named, and none elsewhere is read instead.
    case("program folder of 242 characters", ["POLL", "c", "1:105/42"],
         status("Crash (1:105/42.0@)") + created(OUT + "\\0069002a.CLO"), 0, config=None,
         program=program_folder(242) + "/quorlix2",
         setup=make(program_folder(242) + "/QUORLIX.CTL", CONFIG)),
    case("program folder of 243 characters", ["POLL", "c", "1:105/42"],
         status("Crash (1:105/42.0@)") + NO_CONFIG, 1, program=program_folder(243) + "/quorlix2",
         setup=all_of(make(program_folder(243) + "/QUORLIX.CTL", CONFIG),
                      make("QUORLIX.CTL", CONFIG), make("prog/QUORLIX.CTL", CONFIG))),
    case("program folder longer than 253 characters", ["POLL", "c", "1:105/42"],
         status("Crash (1:105/42.0@)") + NO_CONFIG, 1, program=program_folder(265) + "/quorlix2",
         setup=all_of(make(program_folder(265) + "/QUORLIX.CTL", CONFIG),
                      make("QUORLIX.CTL", CONFIG))),
]

POLL_CASES = [
    case("created", ["POLL", "crash", "1:105/42"],
         status("Crash (1:105/42.0@)") + created(OUT + "\\0069002a.CLO"), 0,
         check=empty_file("c/mail/OUT/0069002a.CLO")),
    case("already there, in another case", ["POLL", "crash", "1:105/42"],
         status("Crash (1:105/42.0@)") + exists(OUT + "\\0069002a.CLO"), 0,
         setup=make("c/mail/out/0069002A.clo", MAIL), check=unchanged("c/mail/out/0069002A.clo", MAIL)),
    case("a point", ["POLL", "h", "1:105/42.7"],
         status("Hold (1:105/42.7@)") + created(OUT + "\\0069002a.PNT\\00000007.HLO"), 0,
         check=empty_file("c/mail/OUT/0069002a.PNT/00000007.HLO")),
    case("secondary domain's point", ["POLL", "dir", "21:1/100.3@betanet"],
         status("Direct (21:1/100.3@BETANET)") + created(BETA + ".015\\00010064.PNT\\00000003.DLO"), 0,
         check=empty_file("c/mail/BETA.015/00010064.PNT/00000003.DLO")),
    case("long zone extension kept", ["POLL", "n", "4096:65535/255@betanet"],
         status("Normal (4096:65535/255.0@BETANET)") + created(BETA + ".1000\\ffff00ff.FLO"), 0,
         check=empty_file("c/mail/BETA.1000/ffff00ff.FLO")),
    case("negative zone", ["POLL", "n", "-1:1/2@betanet"],
         status("Normal (-1:1/2.0@BETANET)") + created(BETA + ".ffffffff\\00010002.FLO"), 0,
         check=empty_file("c/mail/BETA.ffffffff/00010002.FLO")),
    case("outbound parent missing", ["POLL", "c", "1:105/42"],
         status("Crash (1:105/42.0@)") + no_directory("C:\\NOSUCH\\OUT"), 2,
         config=b"alphanet C:\\NOSUCH\\OUT\n", check=nothing_below("c/mail")),
    case("unmapped drive", ["POLL", "c", "1:105/42"],
         status("Crash (1:105/42.0@)") + no_directory("Q:\\OUT"), 2, config=b"alphanet Q:\\OUT\n"),
    case("hidden outbound directory", ["POLL", "c", "1:105/42"],
         status("Crash (1:105/42.0@)") + no_directory(OUT), 2,
         setup=make("c/mail/out", directory=True, hidden=True), check=nothing_below("c/mail/out")),
    case("ordinary file named as the outbound", ["POLL", "c", "1:105/42.7"],
         status("Crash (1:105/42.7@)") + no_directory(OUT + "\\0069002a.PNT"), 2,
         setup=make("c/mail/OUT", MAIL), check=unchanged("c/mail/OUT", MAIL)),
    case("directory named as the flow file", ["POLL", "c", "1:105/42"],
         status("Crash (1:105/42.0@)") + not_created(OUT + "\\0069002a.CLO"), 3,
         setup=make("c/mail/OUT/0069002a.CLO", directory=True)),
    case("hidden flow file left alone", ["POLL", "h", "1:105/42"],
         status("Hold (1:105/42.0@)") + not_created(OUT + "\\0069002a.HLO"), 3,
         setup=make("c/mail/OUT/0069002a.HLO", MAIL, hidden=True),
         check=unchanged("c/mail/OUT/0069002a.HLO", MAIL)),
    # 253 characters at most: a piece that does not fit is not appended.
    case("zone extension past 253 characters", ["POLL", "c", "-1:1/2@b"],
         status("Crash (-1:1/2.0@B)") + no_directory("C:\\" + "X" * 244), 2,
         config=b"alphanet C:\\MAIL\\OUT\nb " + ("C:\\" + "X" * 244).encode() + b"\n",
         check=nothing_below("c/mail")),
    case("flow file past 253 characters", ["POLL", "n", "1:105/42"],
         status("Normal (1:105/42.0@)") + not_created(long_base(241) + "\\0069002a.F"), 3,
         config=b"a " + long_base(241).encode() + b"\n",
         setup=make("c/" + host_of(long_base(241)), directory=True),
         check=nothing_below("c/" + host_of(long_base(241)))),
    case("flow file of exactly 253 characters", ["POLL", "n", "1:105/42"],
         status("Normal (1:105/42.0@)") + created(long_base(240) + "\\0069002a.FLO"), 0,
         config=b"a " + long_base(240).encode() + b"\n",
         setup=make("c/" + host_of(long_base(240)), directory=True),
         check=empty_file("c/" + host_of(long_base(240)) + "/0069002a.FLO")),
]


class Quorlix2(unittest.TestCase):
    count = 0

    def folder(self):
        Quorlix2.count += 1
        folder = Path(ARGS.scratch) / ("run%03d" % Quorlix2.count)
        shutil.rmtree(folder, ignore_errors=True)
        install_program(folder / "prog" / "quorlix2")
        (folder / "c" / "mail").mkdir(parents=True)
        return folder

    def run_cases(self, cases):
        head = banner()
        for c in cases:
            with self.subTest(c["name"]):
                folder = self.folder()
                if c["config"] is not None:
                    (folder / "prog" / "QUORLIX.CTL").write_bytes(c["config"])
                if c["setup"]:
                    c["setup"](folder)
                if c["program"]:
                    install_program(folder / c["program"])
                    run = run_program(folder, c["words"], argv0="quorlix2",
                                      program=folder / c["program"])
                else:
                    run = run_program(folder, c["words"])
                self.assertEqual(run.screen, head + c["screen"])
                self.assertEqual(run.code, c["code"])
                self.assertEqual((run.stdout, run.stderr), (b"", b""))
                if c["check"]:
                    c["check"](self, folder)

    def test_command_line(self):
        self.run_cases(COMMAND_LINE_CASES)

    def test_configuration(self):
        self.run_cases(CONFIG_CASES)

    def test_poll_files(self):
        self.run_cases(POLL_CASES)

    def test_redirected_output_reaches_only_the_screen(self):
        folder = self.folder()
        (folder / "prog" / "QUORLIX.CTL").write_bytes(CONFIG)
        with open(folder / "out.txt", "wb") as out:
            run = run_program(folder, ["POLL", "c", "1:105/42"], stdout=out)
        self.assertEqual(run.screen, banner() + status("Crash (1:105/42.0@)") +
                         created(OUT + "\\0069002a.CLO"))
        self.assertEqual(run.code, 0)
        self.assertEqual((folder / "out.txt").read_bytes(), b"")
        with open(folder / "out.txt", "wb") as out:
            run = run_program(folder, [], stdout=out)
        self.assertEqual(run.screen, banner() + USAGE)
        self.assertEqual(run.code, 99)
        self.assertEqual((folder / "out.txt").read_bytes(), b"")

    def test_without_a_terminal_the_run_goes_on(self):
        folder = self.folder()
        (folder / "prog" / "QUORLIX.CTL").write_bytes(CONFIG)
        run = run_program(folder, ["POLL", "c", "1:105/42.7"], terminal=False)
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
        starts = [
            ("through PATH", "1:105/42", dict(argv0="quorlix2", program="",
                                              env_extra={"PATH": path})),
            ("by a relative name", "1:105/43", dict(argv0="../prog/quorlix2")),
            ("by the host's full path", "1:105/44", dict(argv0=str(folder / "prog" / "quorlix2"))),
        ]
        for how, address, start in starts:
            with self.subTest(how):
                run = run_program(folder, ["POLL", "c", address], cwd=elsewhere, **start)
                flow = "%04x%04x.CLO" % (105, int(address.split("/")[1]))
                self.assertEqual(run.screen, banner() + status("Crash (%s.0@)" % address) +
                                 created(OUT + "\\" + flow))
                self.assertEqual(run.code, 0)
                self.assertEqual((folder / "c/mail/OUT" / flow).read_bytes(), b"")
        self.assertFalse((folder / "c" / "DECOY").exists())

    def test_program_on_no_drive(self):
        # Its file is named from the root of the current drive: the host's
        # own root when the current directory lies on no drive (above);
        # from inside drive C:, that name is taken from C:'s root, where no
        # such file is, whatever the starter handed over.
        folder = self.folder()
        (folder / "prog" / "QUORLIX.CTL").write_bytes(CONFIG)
        (folder / "c" / "mail" / "QUORLIX.CTL").write_bytes(CONFIG)
        run = run_program(folder, ["POLL", "c", "1:105/42"], argv0=str(folder / "prog" / "quorlix2"),
                          cwd=folder / "c" / "mail")
        self.assertEqual(run.screen, banner() + status("Crash (1:105/42.0@)") + NO_CONFIG)
        self.assertEqual(run.code, 1)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--scratch", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.program = os.path.abspath(ARGS.program)
    ARGS.scratch = os.path.abspath(ARGS.scratch)
    shutil.rmtree(ARGS.scratch, ignore_errors=True)
    os.makedirs(ARGS.scratch)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
