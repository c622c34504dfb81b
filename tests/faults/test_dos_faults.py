#!/usr/bin/env python3
"""QUORLIX.COM under DOSBox: faults and bad input.

Two sessions. The first runs every fault case of fault_cases.py, each from a
program folder of its own (C:\\Pnn) whose QUORLIX.CTL names the case's
folder; none of them may change a byte of any drive. The second runs the
configuration files and command tails of any bytes. (DOS runs one program
at a time: two runs never meet between the existence test and the create.)
"""

import dataclasses
import os
import unittest

import fault_cases as cases
from harness import built, mailer
from harness.dosbox import Session
from harness.texts import (BANNER, NO_CONFIG, ILLEGAL_ADDRESS, USAGE, already_there, created,
                           status)
from harness.tree import snapshot

MARKS = {"r": "+r", "h": "+h", "s": "+s"}


@dataclasses.dataclass
class Tail:
    """A command tail as typed, what the run shows after the banner and its
    exit code."""
    tail: bytes
    screen: bytes
    code: int

# Bytes a command tail cannot get through a batch file: DOSBox's batch
# reader drops control characters but TAB, BS and ESC; CR and LF end the
# line; <, > and | redirect; a lone " makes the shell keep the redirection
# of the output as part of the tail.
UNCARRIED = set(range(1, 32)) - {8, 9, 27} | set(b'<>|"')


def dos_path(relative):
    return relative.decode("latin-1").upper()


def tail_of(words):
    """The command tail as typed in the batch file: % doubled."""
    return b" ".join(w.replace(b"%", b"%%") for w in words)


def program(folder):
    return b"C:\\" + folder + b"\\QUORLIX.COM"


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class DosFaults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        s = cls.session = Session()
        cls.addClassCleanup(s.close)
        com = built.program("QUORLIX_COM", "build/QUORLIX.COM")
        readonly = s.cdrom("F")
        hidden = os.path.join(s.root, "isosource")
        os.makedirs(hidden)
        hidden_paths, floppy_dirs, floppy_files, floppy_marks = [], [], {}, {}
        for index, c in enumerate(cases.FAULT_CASES):
            s.install(com, "P%02d\\QUORLIX.COM" % index)
            s.write("P%02d\\QUORLIX.CTL" % index, c.config(index))
            name = "K%02d" % index
            entries = [cases.Laid(name.encode(), None, "")] + [
                cases.Laid(name.encode() + b"\\" + e.relative, e.data, e.marks) for e in c.tree]
            for entry in entries:
                path, data, marks = dos_path(entry.relative), entry.data, entry.marks
                if c.place == "plain":
                    if data is None:
                        s.mkdir("MAIL\\" + path)
                    else:
                        s.write("MAIL\\" + path, data)
                elif c.place in ("readonly", "hidden"):
                    host = os.path.join(readonly if c.place == "readonly" else hidden,
                                        path.replace("\\", "/"))
                    if data is None:
                        os.makedirs(host)
                    else:
                        with open(host, "wb") as f:
                            f.write(data)
                    if "h" in marks:
                        hidden_paths.append(host)
                else:
                    if data is None:
                        floppy_dirs.append(path)
                    else:
                        floppy_files[path] = data
                    if marks:
                        floppy_marks[path] = " ".join(MARKS[m] for m in marks)
        s.mkdir("MAIL")
        s.iso("E", hidden, hidden_paths)
        s.floppy("A", dirs=floppy_dirs, files=floppy_files, attributes=floppy_marks)
        cls.images = {letter: read_bytes(image) for letter, image in s.images.items()}
        cls.before = (snapshot(s.c), snapshot(readonly))
        cls.readonly = readonly
        cls.runs = [s.run(b"POLL crash " + c.address, program=program(b"P%02d" % index))
                    for index, c in enumerate(cases.FAULT_CASES)]
        s.execute()

    def test_message_and_exit_code(self):
        for index, (c, run) in enumerate(zip(cases.FAULT_CASES, self.runs)):
            with self.subTest(c.name):
                self.assertEqual(run.output, BANNER + c.expected(index))
                self.assertEqual(run.code, c.code)

    def test_nothing_changed(self):
        self.assertEqual((snapshot(self.session.c), snapshot(self.readonly)), self.before)
        for letter, image in self.session.images.items():
            self.assertEqual(read_bytes(image), self.images[letter], letter)


class DosBadInput(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        s = cls.session = Session()
        cls.addClassCleanup(s.close)
        com = built.program("QUORLIX_COM", "build/QUORLIX.COM")
        # Configuration files of any bytes.
        cls.configs = cases.config_cases()
        for c in cls.configs:
            s.install(com, dos_path(c.folder) + r"\QUORLIX.COM")
            s.write(dos_path(c.folder) + r"\QUORLIX.CTL", c.config)
        cls.config_runs = [s.run(b"POLL c " + c.address, program=program(c.folder))
                           for c in cls.configs]
        # Command tails of every byte a batch file can carry, and longer
        # than DOS's 126 bytes; no QUORLIX.CTL beside this program.
        s.install(com, r"BARE\QUORLIX.COM")
        node = status(b"Crash", 1, 2, 3, 0) + NO_CONFIG
        cls.tails = [Tail(tail_of(c.words), c.screen, c.code) for c in cases.argument_cases(quotes=True)
                     if not UNCARRIED & set(b"".join(c.words))]
        cls.tails += [Tail(*fields) for fields in [
            # Double quotes group and are removed.
            (b'POLL c 1:2/3@"x"', status(b"Crash", 1, 2, 3, 0, b"X") + NO_CONFIG, 1),
            (b"POLL c 1:2/3 " + b"x" * 113, node, 1),                       # 126 bytes
            (b"POLL c 1:2/3@" + b"\xff" * 113, ILLEGAL_ADDRESS, 98),
            # DOS keeps 126 bytes of a longer line: the flavour and the
            # address are cut off.
            (b"POLL" + b" " * 3000 + b" c 1:2/3", USAGE, 99),
            (b"POLL c 1:2/3" + b" " * 3000 + b"x", node, 1),
        ]]
        cls.tail_runs = [s.run(t.tail, program=program(b"BARE")) for t in cls.tails]
        cls.before = snapshot(s.c)
        s.execute()

    def test_configuration_files_of_any_bytes(self):
        for c, run in zip(self.configs, self.config_runs):
            with self.subTest(c.folder.decode()):
                self.assertEqual(run.output, BANNER + c.status + c.shows)
                self.assertEqual(run.code, c.code)
                made = [e for e in self.session.tree(dos_path(c.folder)) if e.startswith("OUT")]
                self.assertEqual(made, ["OUT\\", "OUT\\00020003.CLO"] if c.code == 0 else [])

    def test_command_tails_of_any_bytes(self):
        for t, run in zip(self.tails, self.tail_runs):
            with self.subTest(tail=t.tail[:60]):
                self.assertEqual(run.output, BANNER + t.screen)
                self.assertEqual(run.code, t.code)

    def test_only_the_polls_were_written(self):
        after = snapshot(self.session.c)
        made = sorted(set(after) - set(self.before))
        expected = []
        for c in self.configs:
            if c.code == 0:
                expected += [c.folder.decode() + "/OUT", c.folder.decode() + "/OUT/00020003.CLO"]
        self.assertEqual(made, sorted(expected))
        self.assertEqual({k: after[k] for k in self.before}, self.before)


# Runs of one session polling one point while the host's mailer takes the
# flow file and a cleaner the point directory.
STORM_RUNS = 200


class DosStorm(unittest.TestCase):
    """DOS runs one program at a time; here the host's mailer and cleaner
    are the others. A run whose point directory was taken away makes it
    again, and every run ends 0, having made the poll or found it."""

    def test_every_run_makes_the_poll_or_finds_it(self):
        with Session() as s:
            s.install(built.program("QUORLIX_COM", "build/QUORLIX.COM"), r"PROG\QUORLIX.COM")
            s.write(r"PROG\QUORLIX.CTL", b"alphanet C:\\MAIL\\OUT\r\n")
            s.mkdir(r"MAIL\OUT")
            runs = [s.run(b"POLL c 1:105/42.7", program=b"C:\\PROG\\QUORLIX.COM")
                    for _ in range(STORM_RUNS)]
            # DOSBox makes the names upper case on the host.
            point = os.path.join(s.host("MAIL\\OUT"), "0069002A.PNT")
            with mailer.taking(os.path.join(point, "00000007.CLO")) as taken, \
                    mailer.cleaning(point) as cleaned:
                s.execute()
        flow = b"C:\\MAIL\\OUT\\0069002a.PNT\\00000007.CLO"
        head = BANNER + status(b"Crash", 1, 105, 42, 7)
        ends = [(head + created(flow), 0), (head + already_there(flow), 0)]
        self.assertEqual([(r.output, r.code) for r in runs if (r.output, r.code) not in ends], [])
        self.assertGreater(taken[0], 0)
        self.assertGreater(cleaned[0], 0)
        print("storm: %d runs, %d flow files taken, %d point directories removed"
              % (len(runs), taken[0], cleaned[0]))


if __name__ == "__main__":
    unittest.main(verbosity=2)
