#!/usr/bin/env python3
"""quorlix end to end: the real Unix program on real files.

Each run gets a fresh folder (harness.built.case_folder): prog/ holds a copy
of the program (it reads QUORLIX.CTL beside its own file), c/MAIL/ the
outbound bases, and the folder itself is the current directory. Every run
is started as cron starts a job: in a session of its own without a
terminal, standard input from /dev/null, standard output and error caught.
The output is compared byte for byte (LF line ends): the report on standard
output, a failure's words on standard error with a line for each path the
system refused (quorlix: PATH: REASON); then the exit code and the tree the
run made.

The case tables are the end-to-end table of every program
(harness.poll_cases) on the Unix port: the command lines of
tests/cases/command_line.txt (the empty words too, which Unix hands over),
the configurations and the poll files.

CTest gives the program in QUORLIX, the processor it is built for in
QUORLIX_PROCESSOR (a name of platform/linux/processors.txt; unset: the
build machine's) and a scratch folder in QUORLIX_SCRATCH. A program for another
processor than the build machine's runs under its QEMU user-mode emulator
(harness.built.emulator), which is then the command every run starts; it
hands the program the same argv[0] and answers /proc/self/exe with the
program's file, as the kernel does. The argument names the tests to run:
  Quorlix: the tables and the ways of starting the program;
  FromDescriptor: the build machine's program started from an open file;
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
import pwd
import resource
import shutil
import struct
import subprocess
import sys
import unittest
from pathlib import Path

from harness import built, poll_cases, terminal, texts
from harness.processors import PROCESSORS
from harness.poll_cases import CONFIG, NODE, NODE_FLOW, NODE_STATUS, POSIX, Place
from harness.texts import (UNKNOWN_DOMAIN, already_there, created, not_created,
                           reason, status_text)

PROGRAM = built.program("QUORLIX", "build/quorlix")
PROCESSOR = os.environ.get("QUORLIX_PROCESSOR")
EMULATOR = ()     # the command prefix of the emulator, found by setUpModule
SCRATCH = None    # made afresh by setUpModule
RUN_TIMEOUT = 30  # seconds; a run takes about a millisecond, this only bounds a hang


def setUpModule():
    global EMULATOR, SCRATCH
    EMULATOR = built.emulator(PROCESSOR, os.environ.get("QUORLIX"))
    SCRATCH = Path(built.scratch("QUORLIX_SCRATCH", "build/tests/e2e/posix/scratch"))


def run(folder, words, argv0=b"prog/quorlix", program=None, env=None, cwd=None):
    """One run of program (by default the folder's copy) as cron starts
    one: a session of its own without a terminal, input from /dev/null;
    under the emulator where there is one."""
    return run_tool(folder, program or folder / "prog" / "quorlix", words, argv0=argv0, env=env,
                    cwd=cwd, prefix=EMULATOR)


def run_tool(folder, tool, words, argv0=None, env=None, cwd=None, prefix=()):
    """One run of another program (a shell, strace) the same way; prefix:
    a command that starts it, such as an emulator."""
    if env is None:
        env = {"PATH": "/usr/bin:/bin", "HOME": str(folder), "LOGNAME": "root", "SHELL": "/bin/sh"}
    return terminal.run(tool, words, cwd=cwd or folder, env=env, argv0=argv0 or tool,
                        terminal=False, timeout=RUN_TIMEOUT, prefix=prefix)


def command(program):
    """program as a shell starts it: under the emulator where there is one."""
    return " ".join(EMULATOR[:-2] + (str(program),))


def started(folder, words, closed=(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            file_size=None):
    """One run of the folder's copy as a daemon or a shell starts one: in a
    session of its own, SIGPIPE as every shell hands it on (its default:
    the end of the process), and the standard descriptors in closed
    closed (`quorlix ... >&-`); with file_size, the limit of the size of a
    file it writes (`ulimit -f`); under the emulator where there is one
    (without the argv[0] it hands on: the last two words)."""
    def close():
        for fd in closed:
            os.close(fd)
        if file_size is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
    return subprocess.run(list(EMULATOR[:-2]) + [folder / "prog" / "quorlix"] + words, cwd=folder,
                          env={"PATH": "/usr/bin:/bin", "HOME": str(folder)},
                          stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                          preexec_fn=close, start_new_session=True, restore_signals=True,
                          timeout=RUN_TIMEOUT)


# The system's words for what refused the path each failing row's message
# names: the line quorlix adds on standard error. A row that fails before
# the system is asked (a name past 253 characters) has none. The bases of
# the configurations of tests/cases/text_reader.txt lie in C:\\NO, which is
# never there.
REFUSED = {
    "outbound parent missing": b"No such file or directory",
    "zone outbound's parent missing": b"No such file or directory",
    "ordinary file named as the outbound": b"Not a directory",
    "ordinary file named as the outbound, a node": b"Not a directory",
    "ordinary file named as the point directory": b"Not a directory",
    "directory named as the flow file": b"Is a directory",
    "a symlink to nothing as the flow file: never followed": b"Dangling symbolic link",
}
NEVER_THERE = b"C:\\NO\\"


def named_path(failure):
    """The path a failure's message of exit code 2 or 3 names."""
    for template in (texts.NO_DIRECTORY, texts.NOT_CREATED):
        head, tail = template.split(b"%s")
        if failure.startswith(head) and failure.endswith(tail):
            return failure[len(head):len(failure) - len(tail)]
    return None


def no_configuration(place):
    """The reason lines of a run that finds neither configuration file
    beside its program in prog/."""
    prog = os.fsencode(place.folder / "prog")
    return b"".join(reason(prog + b"/" + name, b"No such file or directory")
                    for name in (b"QUORLIX.CTL", b"quorlix.ctl"))


def reasons(place, case):
    """The reason lines of a row's run."""
    if case.code == 1:
        return no_configuration(place) if case.program is None and case.config is None else b""
    path = named_path(texts.split_failure(case.screen, case.code)[1])
    if path is None:
        return b""
    if case.name in REFUSED:
        return reason(place.text(path), REFUSED[case.name])
    if path.startswith(NEVER_THERE):
        return reason(place.text(path), b"No such file or directory")
    return b""


def install_program(folder):
    shutil.copy(PROGRAM, folder / "quorlix")


def by_host_name(folder):
    """A program folder of a given length is named by its host path."""
    return str(folder) + "/", folder


class Folders(unittest.TestCase):
    def folder(self, open_to_all=False):
        """A run's folder with the program in prog/ and an empty c/MAIL:
        in the build tree, or where open_to_all in the system's temporary
        folder, for a run as another user (the build tree may lie in a
        folder only its owner can enter)."""
        place = Place(POSIX, built.case_folder(self, None if open_to_all else SCRATCH))
        place.prepare(poll_cases.FOLDER_ONLY, install_program)
        return place

    def poll_folder(self, open_to_all=False):
        """A run's folder with the table's configuration beside the
        program, and an unrelated one, never read, where the run is
        started."""
        place = self.folder(open_to_all)
        place.write_config("prog/QUORLIX.CTL", CONFIG)
        place.write_config("QUORLIX.CTL", b"alphanet C:\\MAIL\\WRONG\n")
        return place

    def assertRun(self, place, got, screen, code, reasons=b""):
        """What the run wrote after the banner (a text of the table): the
        report on standard output, a failure's words and then the reason
        lines on standard error; and its exit code."""
        report, failure = place.streams(screen, code)
        self.assertEqual(got.stdout, report)
        self.assertEqual((got.code, got.stderr), (code, failure + reasons))

    def assertPolled(self, place, got):
        self.assertRun(place, got, poll_cases.NODE_DONE, 0)
        self.assertEqual(sorted(p.name for p in (place.folder / "c" / "MAIL").iterdir()), ["OUT"])


class Quorlix(Folders):
    def run_cases(self, cases):
        for c in cases:
            with self.subTest(c.name):
                place = Place(POSIX, built.case_folder(self, SCRATCH))
                where = place.prepare(c, install_program, by_host_name)
                if c.program:
                    got = run(place.folder, c.words, argv0=where / "quorlix",
                              program=where / "quorlix")
                else:
                    got = run(place.folder, c.words)
                place.check(self, c, got.stdout, got.code, errors=got.stderr,
                            reasons=reasons(place, c))

    def test_command_line(self):
        self.run_cases(poll_cases.command_line_cases(POSIX))

    def test_poll_files(self):
        self.run_cases(poll_cases.cases(poll_cases.POLL_CASES, POSIX))

    def test_configuration(self):
        self.run_cases(poll_cases.cases(poll_cases.CONFIG_CASES, POSIX))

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
            ("from another directory", "../prog/quorlix", None, "c"),
        ]
        for name, argv0, path, cwd in starts:
            with self.subTest(name):
                place = self.poll_folder()
                folder = place.folder
                (folder / "bin").mkdir()
                (folder / "bin" / "quorlix").symlink_to("../prog/quorlix")
                place.write_config("bin/QUORLIX.CTL", b"alphanet C:\\MAIL\\BIN\n")
                argv0 = argv0.replace("<top>", str(folder))
                env = {"HOME": str(folder), "PATH": "%s:/usr/bin:/bin" % (path or "/nonexistent")
                       .replace("<top>", str(folder))}
                # As a shell starts it: a bare name is looked up in PATH.
                program = shutil.which(argv0, path=env["PATH"]) if "/" not in argv0 else argv0
                got = run(folder, NODE, argv0=argv0, program=program, env=env,
                          cwd=folder / cwd if cwd else None)
                self.assertPolled(place, got)

    def test_cron_mails_failures(self):
        """Crontab lines as cron runs them: /bin/sh -c, no terminal, a bare
        environment, the home directory as current directory; what the
        line writes is mailed (here: caught). Without a redirection every
        message is mailed; with >/dev/null only a failure's, with its
        reason; appended to a log with 2>&1, every message in the order
        written."""
        place = self.poll_folder()
        folder = place.folder
        program = folder / "prog" / "quorlix"
        log = folder / "quorlix.log"
        # A file where betanet's zone 5 directory would be: no poll there.
        beta = b"C:\\MAIL\\Beta.005\\00010001.CLO"
        place.host(b"C:\\MAIL\\Beta.005").write_bytes(b"")
        unknown = status_text(b"Crash (5:1/1.0@DELTANET)") + UNKNOWN_DOMAIN
        lines = [
            ("%s POLL crash 1:105/42" % command(program), place.text(texts.BANNER + poll_cases.NODE_DONE)),
            ("%s POLL crash 1:105/42 >/dev/null" % command(program), b""),
            ("%s POLL crash 5:1/1@betanet >/dev/null" % command(program),
             place.text(not_created(beta)) + reason(place.text(beta), b"Not a directory")),
            ("%s POLL crash 1:105/42 >> %s 2>&1" % (command(program), log), b""),
            ("%s POLL crash 5:1/1@deltanet >> %s 2>&1" % (command(program), log), b""),
        ]
        for line, mailed in lines:
            with self.subTest(line):
                got = run_tool(folder, "/bin/sh", ["-c", line])
                self.assertEqual(got.stdout + got.stderr, mailed)
        self.assertEqual(log.read_bytes(), place.text(
            texts.BANNER + NODE_STATUS + already_there(NODE_FLOW) + texts.BANNER + unknown))

    def test_closed_standard_descriptors(self):
        """A standard descriptor that is closed (`quorlix ... >&-`, a daemon
        that closed its own) is never taken by the configuration or the
        flow file, and no message goes into the poll."""
        for closed in ((1,), (0, 1), (0, 1, 2), (2,)):
            for there in (False, True):
                with self.subTest(closed=closed, poll_there=there):
                    place = self.poll_folder()
                    flow = place.host(NODE_FLOW)
                    if there:
                        poll_cases.make(NODE_FLOW, b"")(place)
                    got = started(place.folder, NODE, closed)
                    self.assertEqual(got.returncode, 0, got.stderr)
                    self.assertEqual(flow.read_bytes(), b"")
                    shown = NODE_STATUS + (already_there if there else created)(NODE_FLOW)
                    self.assertEqual(got.stdout,
                                     b"" if 1 in closed else place.text(texts.BANNER + shown))

    def test_a_pipe_without_reader(self):
        """Output into a pipe whose reader has gone (`quorlix ... | true`, a
        log pipe closed early) loses the messages, never the poll: each run
        ends with the exit code of its poll."""
        rows = [("poll made", CONFIG, 0), ("poll there", CONFIG, 0),
                ("outbound parent missing", b"alphanet C:\\NOSUCH\\OUT\n", 2)]
        for both in (False, True):
            for name, config, code in rows:
                with self.subTest(name, standard_error_too=both):
                    place = self.poll_folder()
                    place.write_config("prog/QUORLIX.CTL", config)
                    if name == "poll there":
                        poll_cases.make(NODE_FLOW, b"")(place)
                    reader, writer = os.pipe()
                    os.close(reader)
                    try:
                        got = started(place.folder, NODE, stdout=writer,
                                      stderr=writer if both else subprocess.DEVNULL)
                    finally:
                        os.close(writer)
                    self.assertEqual(got.returncode, code)
                    if code == 0:
                        self.assertEqual(place.host(NODE_FLOW).read_bytes(), b"")
                    else:
                        self.assertEqual(list((place.folder / "c" / "MAIL").iterdir()), [])

    def test_a_file_size_limit(self):
        """A log that has reached the file size limit (`ulimit -f 0` and
        `>> log 2>&1` in a crontab line) loses the messages, never the
        poll, as a pipe without reader does: no SIGXFSZ ends the run."""
        rows = [("poll made", CONFIG, 0), ("poll there", CONFIG, 0),
                ("outbound parent missing", b"alphanet C:\\NOSUCH\\OUT\n", 2)]
        for name, config, code in rows:
            with self.subTest(name):
                place = self.poll_folder()
                place.write_config("prog/QUORLIX.CTL", config)
                if name == "poll there":
                    poll_cases.make(NODE_FLOW, b"")(place)
                log = place.folder / "log"
                log.write_bytes(b"")
                with open(log, "ab") as out:
                    got = started(place.folder, NODE, stdout=out, stderr=subprocess.STDOUT,
                                  file_size=0)
                self.assertEqual(got.returncode, code)
                self.assertEqual(log.read_bytes(), b"")
                if code == 0:
                    self.assertEqual(place.host(NODE_FLOW).read_bytes(), b"")
                else:
                    self.assertEqual(list((place.folder / "c" / "MAIL").iterdir()), [])

    def test_help_and_version(self):
        """--help and --version as GNU tools answer them, each only as the
        first and only word: every other command line means what it did."""
        banner = texts.unix(texts.BANNER)
        usage = (banner, texts.unix(texts.USAGE), 99)
        rows = [
            ([b"--help"], (banner + texts.unix(texts.CALLING_SYNTAX), b"", 0)),
            ([b"--version"], (texts.unix(texts.VERSION_LINE), b"", 0)),
            ([b"--help", b"POLL"], usage),
            ([b"--version", b"c", b"1:105/42"], usage),
            ([b"-h"], usage),
            ([b"POLL", b"--help", b"1:105/42"], (banner, texts.unix(texts.ILLEGAL_ADDRESS), 98)),
        ]
        for words, expected in rows:
            with self.subTest(words=words):
                folder = self.poll_folder().folder
                got = run(folder, words)
                self.assertEqual((got.stdout, got.stderr, got.code), expected)


class FromDescriptor(Folders):
    def test_started_from_a_descriptor(self):
        """Started from an open file (fexecve, as a supervisor that checked
        the file may start it), the program is named by the system's
        record, not by the descriptor's name, closed by then or not."""
        if EMULATOR:
            self.skipTest("an emulated program is started by its name")
        for inheritable in (False, True):
            with self.subTest(inheritable=inheritable):
                place = self.poll_folder()
                folder = place.folder
                start = ("import os, sys\n"
                         "fd = os.open('prog/quorlix', os.O_RDONLY)\n"
                         "os.set_inheritable(fd, %s)\n"
                         "os.execve(fd, ['quorlix'] + sys.argv[1:], {'PATH': '/usr/bin:/bin'})\n"
                         % inheritable)
                got = run_tool(folder, sys.executable, ["-c", start] + NODE)
                self.assertPolled(place, got)


class WithoutProc(Folders):
    def test_without_proc(self):
        """Where the system keeps no /proc/self/exe, the name execve was
        given names the program's file, followed through its symlinks
        (relative ones from their own folder, and a link to a link),
        whatever argv[0] says: a bare name found through PATH too. The
        QUORLIX.CTL of the current directory or of a link's folder is never
        read."""
        unshare = shutil.which("unshare")
        probe = unshare and run_tool(SCRATCH, unshare, ["--mount", "--propagation", "private",
                                                        "true"], argv0="unshare")
        if not probe or probe.code != 0 or not shutil.which("bash"):
            self.skipTest("needs unshare --mount (root) and bash")
        for argv0 in ("prog/quorlix", "quorlix", "./ql", "bin/ql", "%s/bin/ql"):
            with self.subTest(argv0=argv0):
                place = self.poll_folder()
                folder = place.folder
                argv0 = argv0.replace("%s", str(folder))
                (folder / "ql").symlink_to("prog/quorlix")
                (folder / "bin").mkdir()
                (folder / "bin" / "ql").symlink_to("../ql")
                place.write_config("bin/QUORLIX.CTL", b"alphanet C:\\MAIL\\BIN\n")
                file = folder / argv0 if "/" in argv0 else folder / "prog" / "quorlix"
                # A private mount namespace in which /proc is gone; bash
                # starts the program under the name argv0.
                inside = ["--mount", "--propagation", "private", "bash", "-c",
                          'umount -l /proc && test ! -e /proc/self/exe && exec -a "$0" "$1" "${@:2}"']
                env = {"HOME": str(folder), "PATH": "%s/prog:/usr/bin:/bin" % folder}
                got = run_tool(folder, unshare, inside + [argv0, file] + NODE, argv0="unshare",
                               env=env)
                self.assertPolled(place, got)




class ProgramFile(unittest.TestCase):
    def test_one_static_file_of_its_processor(self):
        with open(PROGRAM, "rb") as f:
            elf = f.read()
        self.assertEqual(elf[:4], b"\x7fELF")
        # Its ELF class and machine (and flags where they matter) as the
        # processor table gives them.
        processor = PROCESSORS[PROCESSOR]
        bits = processor.bits // 32   # the ELF class: 1 for 32 bits, 2 for 64
        machine = processor.machine
        self.assertEqual((elf[4], elf[5]), (bits, 1))   # its class, little-endian
        # The header's fields after e_ident, in the class's widths.
        word = "Q" if bits == 2 else "I"
        kind, found, _, _, phoff, shoff, flags, _, phentsize, phnum, shentsize, shnum, shstrndx = \
            struct.unpack_from("<HHI" + word * 3 + "IHHHHHH", elf, 16)
        self.assertEqual((kind, found), (2, machine))   # an executable, not PIE
        if processor.elf_flags is not None:
            self.assertEqual(flags, processor.elf_flags)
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
    def trace(self, folder, user=None, address="1:105/42.7"):
        """The system calls of a poll of address (by default a point poll,
        1:105/42.7: the outbound and the point directory new) with folder's
        copy of the program, by
        name, the configuration's reads as one; as user (a name) where
        given, through setpriv."""
        strace = shutil.which("strace")
        if not strace:
            self.skipTest("strace (Debian package strace) is missing")
        trace = folder.parent / (folder.name + ".trace")
        words = ["-o", trace, folder / "prog" / "quorlix", "POLL", "c", address]
        tool = strace
        if user:
            tool = shutil.which("setpriv")
            entry = pwd.getpwnam(user)
            trace.write_bytes(b"")
            os.chown(trace, entry.pw_uid, entry.pw_gid)
            words = ["--reuid=%d" % entry.pw_uid, "--regid=%d" % entry.pw_gid, "--init-groups",
                     strace] + words
        got = run_tool(folder, tool, words)
        if got.code != 0 and b"ptrace" in got.stderr:
            self.skipTest("strace cannot trace here: %r" % got.stderr[-200:])
        self.assertEqual(got.code, 0, got.stderr)
        calls = []
        for line in trace.read_text(encoding="latin-1").splitlines():
            name = line.split("(")[0]
            if "(" in line and not (name == "read" and calls[-1:] == ["read"]):
                calls.append(name)
        return calls

    def test_making_only_a_polls_system_calls(self):
        # SIGPIPE and SIGXFSZ blocked, the program's file named; the
        # banner and the status line in one write, the configuration (its
        # size from fstat: one read), two directories made, the flow file and its message:
        # each text in one write. No standard descriptor is tested (none is
        # closed); every name is looked up from the current directory (the
        # *at calls). The outbound, there on every run but the first, is
        # looked for first; the point directory and the flow file are made
        # at once. The first directory made is the outbound itself and the
        # second is made in it, and the flow file in that: each comes out as
        # sharing would leave it, and nothing is looked at for its group.
        # A node poll of the next run finds the outbound (not shared) and
        # makes the flow file in it, nothing more.
        start = ["execve", "rt_sigprocmask", "readlinkat", "write", "openat", "fstat", "read",
                 "close"]
        made = ["newfstatat", "mkdirat", "mkdirat", "openat", "write", "close", "exit_group"]
        node = ["newfstatat", "openat", "write", "close", "exit_group"]
        if os.geteuid() != 0:
            folder = self.poll_folder().folder
            self.assertEqual(self.trace(folder), start + made)
            self.assertEqual(self.trace(folder, address="1:105/42"), start + node)
            return
        # As root, with the outbound's folder nobody's: the run looks at
        # each entry on the way to the outbound from the root directory
        # (up to OUT, which is not there yet), reads the user's name and
        # group and the group list, and becomes nobody before it looks at
        # anything in the outbound. /etc/passwd is read up to the user's
        # line (one block here), /etc/group to its end.
        try:
            nobody = pwd.getpwnam("nobody")
        except KeyError:
            self.skipTest("needs the user nobody")
        for user in (None, "nobody"):
            with self.subTest(user or "root"):
                folder = self.poll_folder(open_to_all=True).folder
                if os.path.realpath(folder) != str(folder):
                    self.skipTest("the scratch folder lies behind a symlink")
                way = len((folder / "c" / "MAIL" / "OUT").parts) - 1   # from the root
                os.chmod(folder, 0o755)
                os.chown(folder / "c" / "MAIL", nobody.pw_uid, nobody.pw_gid)
                calls = self.trace(folder, user)
                switch = [*["newfstatat"] * way, "openat", "read", "close",
                          "openat", "read", "close", "setgroups", "setresgid", "setresuid"]
                if user:
                    self.assertEqual(calls, start + made)
                    self.assertEqual(self.trace(folder, user, "1:105/42"), start + node)
                else:
                    self.assertEqual(calls, start + switch + made)
                    self.assertEqual(self.trace(folder, user, "1:105/42"), start + switch + node)


def main():
    built.run_tests()


if __name__ == "__main__":
    main()
