#!/usr/bin/env python3
"""quorlix, the Unix program, under faults, bad input and load.

The cases of fault_cases.py that Unix has: an ordinary folder, a read-only one
(root-owned, mode 0555, the run as nobody) and a read-only flow file (mode
0444); Unix has no hidden or system attribute. Each case gets a fresh
folder with prog/ (a copy of the program: it reads QUORLIX.CTL beside its
own file) and c/MAIL/ for the outbounds. A failed run must leave the whole
folder as it was. The program writes its report to standard output, the
words of a failure to standard error, followed by a line with the system's
reason for each path the system refused; the terminal each run has stays
empty.

CTest gives the program in QUORLIX, the processor it is built for in
QUORLIX_PROCESSOR (unset: the build machine's) and a scratch folder in
QUORLIX_SCRATCH. A program for another processor runs under its QEMU
user-mode emulator (harness.built.emulator); ends with 77 (skipped) where
that program or its emulator is missing.
"""

import ctypes
import os
import shutil
import subprocess
import unittest
from pathlib import Path

import fault_cases as cases
from harness import built, mailer, terminal, texts
from harness.terminal import Start
from harness.texts import unix
from harness.tree import snapshot

PROGRAM = built.program("QUORLIX", "build/quorlix")
PROCESSOR = os.environ.get("QUORLIX_PROCESSOR")
EMULATOR = ()    # the command prefix of the emulator, found by setUpModule
SCRATCH = None   # made afresh by setUpModule
NOBODY = 65534   # root ignores Unix permissions: a read-only folder binds only someone else
STORM = 50
HOST_OF_PLACE = {"plain": "c/MAIL", "readonly": "ro", "marked": "c/MAIL"}


def setUpModule():
    global EMULATOR, SCRATCH
    EMULATOR = built.emulator(PROCESSOR, os.environ.get("QUORLIX"))
    SCRATCH = built.scratch("QUORLIX_SCRATCH", "build/tests/faults/scratch-posix")


# The system's words for what refused the path of each failing case.
REASONS = {
    "read-only: outbound not made": b"Permission denied",
    "read-only: flow file not made": b"Permission denied",
    "read-only: point directory not made": b"Permission denied",
    "missing parent": b"No such file or directory",
    "file as outbound, point": b"Not a directory",
    "file as outbound, node": b"Not a directory",
    "file as point directory": b"Not a directory",
    "directory as flow file": b"Is a directory",
}


def missing_configuration(folder):
    """The reason lines of a run that finds no configuration beside its
    program in folder."""
    prog = os.path.join(folder, "prog").encode()
    return b"".join(texts.reason(prog + b"/" + name, b"No such file or directory")
                    for name in (b"QUORLIX.CTL", b"quorlix.ctl"))


def unix_name(relative):
    """A name of fault_cases.py (OUT\\0069002a.PNT\\00000007.CLO) as quorlix makes it."""
    return relative.replace(b"\\", b"/").replace(b".PNT", b".pnt").replace(b".CLO", b".clo")


def env():
    return {"PATH": "/usr/bin:/bin", "LOGNAME": "root", "SHELL": "/bin/sh"}


class PosixFaults(unittest.TestCase):
    def folder(self, public=False):
        """A fresh case folder with the program. public: in the system's
        temporary folder, where nobody can reach it (the build tree may lie
        in a folder only root can enter)."""
        folder = str(built.case_folder(self, None if public else SCRATCH))
        os.makedirs(os.path.join(folder, "prog"))
        os.makedirs(os.path.join(folder, "c", "MAIL"))
        shutil.copy(PROGRAM, os.path.join(folder, "prog", "quorlix"))
        return folder

    def run_together(self, folder, starts, uid=None):
        """Runs the copy of the program in folder once per Start, under the
        emulator where there is one."""
        return terminal.run_together(os.path.join(folder, "prog", "quorlix"), folder, starts, env(),
                                     uid=uid, prefix=EMULATOR)

    def write_config(self, folder, data):
        with open(os.path.join(folder, "prog", "QUORLIX.CTL"), "wb") as f:
            f.write(data)
        os.chmod(os.path.join(folder, "prog", "QUORLIX.CTL"), 0o644)

    def assertRun(self, run, shown, code, reasons=b""):
        """shown: what the run shows after its banner, as the other programs
        write it (CR LF); the report of it on standard output, a failure's
        words and the reason lines on standard error."""
        report, failure = texts.unix_streams(shown, code)
        self.assertEqual(run.stdout, unix(texts.BANNER) + report)
        self.assertEqual(run.code, code)
        self.assertEqual((run.screen, run.stderr), (b"", failure + reasons))

    def test_faults_change_nothing(self):
        for index, c in enumerate(cases.FAULT_CASES):
            marks = "".join(entry.marks for entry in c.tree)
            if c.place == "hidden" or set(marks) - set("r"):
                continue   # hidden and system attributes: Unix has none
            with self.subTest(c.name):
                folder = self.folder(public=c.place == "readonly")
                top = os.path.join(folder, HOST_OF_PLACE[c.place], "K%02d" % index)
                os.makedirs(top)
                base = b"%s/%s" % (top.encode(), unix_name(c.base))
                self.write_config(folder, b"alphanet " + base + b"\n")
                for entry in c.tree:
                    path = os.path.join(top, unix_name(entry.relative).decode())
                    if entry.data is None:
                        os.mkdir(path)
                    else:
                        with open(path, "wb") as f:
                            f.write(entry.data)
                    if "r" in entry.marks:
                        os.chmod(path, 0o444)
                uid = None
                if c.place == "readonly":
                    # Root writes anywhere; nobody cannot write here.
                    for folder_path, _, _ in os.walk(os.path.join(folder, "ro")):
                        os.chmod(folder_path, 0o555)
                    uid = NOBODY
                before = snapshot(folder)
                run = self.run_together(folder, [Start(b"prog/quorlix", c.words())], uid=uid)[0]
                path = top.encode() + b"/" + unix_name(c.relative)
                reasons = texts.reason(path, REASONS[c.name]) if c.code else b""
                self.assertRun(run, c.shows(path), c.code, reasons)
                self.assertEqual(snapshot(folder), before)

    def storm(self, outbound, existing=None):
        """STORM runs at once on one node and flavour; outbound: the outbound
        directory is there before, existing: so is a flow file of these
        bytes. Every run either makes the poll or finds it: a directory or
        flow file that another run made meanwhile is no failure."""
        folder = self.folder()
        mail = os.path.join(folder, "c", "MAIL")
        self.write_config(folder, b"alphanet %s/OUT\n" % mail.encode())
        flow = os.path.join(mail, "OUT", "0069002a.clo")
        if outbound:
            os.makedirs(os.path.dirname(flow))
        if existing is not None:
            with open(flow, "wb") as f:
                f.write(existing)
        runs = self.run_together(folder,
                                 [Start(b"prog/quorlix", [b"POLL", b"c", b"1:105/42"])] * STORM)
        head = unix(texts.BANNER + texts.status(b"Crash", 1, 105, 42, 0))
        made = (head + unix(texts.created(flow.encode())), 0)
        found = (head + unix(texts.already_there(flow.encode())), 0)
        outcomes = [(run.stdout, run.code) for run in runs]
        for index, outcome in enumerate(outcomes):
            with self.subTest(run=index):
                self.assertIn(outcome, [made, found] if existing is None else [found])
                self.assertEqual((runs[index].screen, runs[index].stderr), (b"", b""))
        self.assertEqual(os.listdir(mail), ["OUT"])
        self.assertEqual(os.listdir(os.path.dirname(flow)), ["0069002a.clo"])
        return outcomes.count(made), Path(flow).read_bytes()

    def test_storm_on_a_new_flow_file(self):
        self.assertEqual(self.storm(outbound=True), (1, b""))

    def test_storm_on_a_new_outbound(self):
        self.assertEqual(self.storm(outbound=False), (1, b""))

    def test_storm_keeps_an_existing_flow_file(self):
        self.assertEqual(self.storm(outbound=True, existing=cases.KEPT), (0, cases.KEPT))

    def test_storm_while_the_mailer_takes_the_flow_file(self):
        # A file another run made may be gone again when a run looks for
        # it after its own create failed: that run creates it anew. A
        # cleaner removes the point directory whenever it is empty: a run
        # makes it again.
        folder = self.folder()
        mail = os.path.join(folder, "c", "MAIL")
        self.write_config(folder, b"alphanet %s/OUT\n" % mail.encode())
        point = os.path.join(mail, "OUT", "0069002a.pnt")
        flow = os.path.join(point, "00000007.clo")
        os.makedirs(os.path.dirname(point))
        head = unix(texts.BANNER + texts.status(b"Crash", 1, 105, 42, 7))
        made = (head + unix(texts.created(flow.encode())), 0)
        found = (head + unix(texts.already_there(flow.encode())), 0)
        outcomes = []
        with mailer.taking(flow) as taken, mailer.cleaning(point) as cleaned:
            for _ in range(cases.TAKEN_GROUPS):
                runs = self.run_together(folder, [Start(b"prog/quorlix", [b"POLL", b"c", b"1:105/42.7"])]
                                         * cases.TAKEN_GROUP_RUNS)
                outcomes += [(run.stdout, run.code) for run in runs]
        self.assertEqual([o for o in outcomes if o not in (made, found)], [])
        # the mailer and the cleaner did take polls and directories meanwhile
        self.assertGreater(taken[0], 0)
        self.assertGreater(cleaned[0], 0)
        print("storm: %d runs, %d flow files taken, %d point directories removed"
              % (len(outcomes), taken[0], cleaned[0]))

    def test_configuration_files_of_any_bytes(self):
        for c in cases.config_cases():
            name = c.folder.decode()
            with self.subTest(name):
                folder = self.folder()
                base = os.path.join(folder, "c", name).encode()
                # The DOS names of the table, as this folder's.
                self.write_config(folder,
                                  c.config.replace(b"C:\\" + c.folder + b"\\", base + b"/"))
                os.makedirs(base)
                shows = c.shows
                if c.code == 0:
                    shows = texts.created(base + b"/OUT/00020003.clo")
                before = snapshot(folder)
                run = self.run_together(folder,
                                        [Start(b"prog/quorlix", [b"POLL", b"c", c.address])])[0]
                self.assertRun(run, c.status + shows, c.code)
                after = snapshot(folder)
                made = sorted(set(after) - set(before))
                if c.code == 0:
                    out = os.path.join("c", name, "OUT")
                    self.assertEqual(made, [out, os.path.join(out, "00020003.clo")])
                    self.assertEqual(after[made[1]].data, b"")
                else:
                    self.assertEqual(made, [])
                self.assertEqual({k: after[k] for k in before}, before)

    def test_arguments_of_any_length_and_byte(self):
        # Unix hands each word over as it stands, of any length: an address
        # with 5000 characters after it is one word, too long for an
        # address, where the OS/2 program loses it at its 2047 bytes.
        cut_address = [b"POLL", b"c", b"1:2/3" + cases.LONG]
        all_cases = [c if c.words != cut_address
                     else cases.ArgumentCase(c.argv0, c.words, texts.ILLEGAL_ADDRESS, 98)
                     for c in cases.argument_cases() + cases.long_argument_cases()]
        folder = self.folder()
        # A configuration in the current folder must never be taken for the
        # missing one beside the program.
        with open(os.path.join(folder, "QUORLIX.CTL"), "wb") as f:
            f.write(b"alphanet %s/c/MAIL/OUT\n" % folder.encode())
        before = snapshot(folder)
        for start in range(0, len(all_cases), STORM):
            batch = all_cases[start:start + STORM]
            runs = self.run_together(folder, [Start(c.argv0 or b"prog/quorlix", c.words)
                                              for c in batch])
            for c, run in zip(batch, runs):
                with self.subTest(argv0=(c.argv0 or b"")[:40], words=[w[:40] for w in c.words]):
                    self.assertRun(run, c.screen, c.code,
                                   missing_configuration(folder) if c.code == 1 else b"")
        self.assertEqual(snapshot(folder), before)


def owned_tree(top):
    """Every entry below top (top too) as lstat shows it: kind and mode,
    owner and group, by its path relative to top."""
    found = {}
    for folder, names, files in os.walk(top):
        for path in [folder] + [os.path.join(folder, n) for n in names + files]:
            info = os.lstat(path)
            found[os.path.relpath(path, top)] = (info.st_mode, info.st_uid, info.st_gid)
    return found


# The outbound of each root case: in spool/ (the owner's, as Debian's
# /var/spool/ftn is ftn's), outb/ the outbound of zone 2; elsewhere/ is a
# directory of root's with a directory of the point's name, where the
# owner of the outbound must never have root make anything.
ROOT_CONFIG = b"fidonet %s/spool/outb 2\n"
POINT = [b"POLL", b"c", b"2:1/100.3"]            # outb/00010064.pnt/00000003.clo
OTHER_ZONE_POINT = [b"POLL", b"c", b"1:1/100.3"]  # outb.001/00010064.pnt/00000003.clo
NODE = [b"POLL", b"c", b"2:1/100"]               # outb/00010064.clo

RENAME_EXCHANGE = 2


class PosixAsRoot(unittest.TestCase):
    """A run as root (a crontab of root's, a mailer event) beside an
    outbound that belongs to someone else (binkd's ftn, or nobody), who
    plants symlinks in it or swaps it while runs go on: root never makes,
    opens or changes anything outside the outbound, and what it makes
    belongs to the outbound's owner. Skipped unless the tests run as root."""

    def setUp(self):
        self.owner = built.outbound_owner(self)
        self.top = PosixFaults.folder(self, public=True)
        os.chmod(self.top, 0o755)
        self.spool = os.path.join(self.top, "spool")
        self.elsewhere = os.path.join(self.top, "elsewhere")
        for path in (self.spool, os.path.join(self.spool, "outb")):
            os.mkdir(path)
            os.chown(path, *self.owner)
        os.makedirs(os.path.join(self.elsewhere, "00010064.pnt"))
        PosixFaults.write_config(self, self.top, ROOT_CONFIG % self.top.encode())

    def run_root(self, words):
        return PosixFaults.run_together(self, self.top, [Start(b"prog/quorlix", words)])[0]

    def plant(self, name, target):
        """A symlink of the owner's in the spool."""
        path = os.path.join(self.spool, name)
        os.symlink(target, path)
        os.lchown(path, *self.owner)

    def test_planted_links_lead_nowhere(self):
        out = os.path.join(self.spool, "outb")
        rows = [
            # name of the link, the words, exit code, the path refused
            ("outb/00010064.pnt", POINT, 3, "outb/00010064.pnt/00000003.clo"),
            ("outb.001", OTHER_ZONE_POINT, 3, "outb.001/00010064.pnt/00000003.clo"),
            ("outb", NODE, 3, "outb/00010064.clo"),
        ]
        for link, words, code, refused in rows:
            with self.subTest(link):
                if link == "outb":
                    os.rename(out, out + ".away")
                self.plant(link, self.elsewhere)
                before = owned_tree(self.elsewhere)
                run = self.run_root(words)
                path = os.path.join(self.spool, refused).encode()
                shown = (texts.NO_DIRECTORY if code == 2 else texts.NOT_CREATED) % path
                self.assertEqual((run.code, run.stderr),
                                 (code, unix(shown) + texts.reason(path, b"Permission denied")))
                self.assertEqual(owned_tree(self.elsewhere), before)
                os.unlink(os.path.join(self.spool, link))
                if link == "outb":
                    os.rename(out + ".away", out)

    def test_a_root_owned_folder_holding_the_outbound(self):
        # /tmp/x of root's holding outb of the owner's: the zone directory
        # would be made in root's folder, which the owner may not write to.
        os.chown(self.spool, 0, 0)
        before = owned_tree(self.spool)
        run = self.run_root(OTHER_ZONE_POINT)
        path = os.path.join(self.spool, "outb.001").encode()
        self.assertEqual((run.code, run.stderr), (2, unix(texts.NO_DIRECTORY % path)
                                                  + texts.reason(path, b"Permission denied")))
        self.assertEqual(owned_tree(self.spool), before)
        # In the outbound itself all is made, and the owner's.
        run = self.run_root(POINT)
        self.assertEqual((run.code, run.stderr), (0, b""))
        made = owned_tree(os.path.join(self.spool, "outb"))
        self.assertEqual({name: tuple(owner) for name, (_, *owner) in made.items()},
                         {".": self.owner, "00010064.pnt": self.owner,
                          "00010064.pnt/00000003.clo": self.owner})

    def test_an_outbound_swapped_for_a_link_while_runs_go_on(self):
        # The owner swaps outb and a link to elsewhere, atomically
        # (renameat2 RENAME_EXCHANGE), as fast as it can, while root polls.
        runs = 200 if EMULATOR else 2000
        out = os.path.join(self.spool, "outb")
        self.plant("swap", self.elsewhere)
        before = owned_tree(self.elsewhere)
        racer = os.fork()
        if racer == 0:
            try:
                os.setgid(self.owner[1])
                os.setuid(self.owner[0])
                libc = ctypes.CDLL(None, use_errno=True)
                at_cwd = -100
                while True:
                    libc.renameat2(at_cwd, out.encode(), at_cwd,
                                   os.path.join(self.spool, "swap").encode(), RENAME_EXCHANGE)
            finally:
                os._exit(0)
        try:
            codes = {}
            command = list(EMULATOR[:-2]) + [os.path.join(self.top, "prog", "quorlix")] + POINT
            for _ in range(runs):
                code = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL).returncode
                codes[code] = codes.get(code, 0) + 1
                # The mailer takes the poll from the outbound (never
                # through the link), so that the next run makes it again.
                try:
                    fd = os.open(out, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW)
                except OSError:
                    continue   # the link stands there now
                try:
                    os.unlink("00010064.pnt/00000003.clo", dir_fd=fd)
                except FileNotFoundError:
                    pass
                finally:
                    os.close(fd)
        finally:
            os.kill(racer, 9)
            os.waitpid(racer, 0)
        self.assertEqual(owned_tree(self.elsewhere), before)
        self.assertLessEqual(set(codes), {0, 2, 3})
        self.assertIn(0, codes)   # some runs polled in the outbound
        if os.path.islink(out):
            os.rename(out, out + ".link")
            os.rename(os.path.join(self.spool, "swap"), out)
        made = owned_tree(out)
        self.assertEqual({tuple(owner) for _, *owner in made.values()}, {self.owner})

if __name__ == "__main__":
    built.run_tests()
