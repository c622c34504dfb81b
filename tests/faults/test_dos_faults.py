#!/usr/bin/env python3
"""QUORLIX.COM under DOSBox: faults and bad input.

Two sessions. The first runs every fault case of cases.py, each from a
program folder of its own (C:\\Pnn) whose QUORLIX.CTL names the case's
folder; none of them may change a byte of any drive. The second runs the
configuration files and command tails of any bytes. (DOS runs one program
at a time: two runs never meet between the existence test and the create.)
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import FaultSession, read_bytes, snapshot  # noqa: E402
import cases  # noqa: E402
import dosbox  # noqa: E402
from texts import BANNER, status  # noqa: E402

MARKS = {"r": "+r", "h": "+h", "s": "+s"}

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


class DosFaults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        s = cls.session = FaultSession()
        cls.addClassCleanup(s.close)
        com = dosbox.built("QUORLIX_COM", "build/QUORLIX.COM")
        readonly = s.cdrom("F")
        hidden = os.path.join(s.root, "isosource")
        os.makedirs(hidden)
        hidden_paths, floppy_dirs, floppy_files, floppy_marks = [], [], {}, {}
        for index, c in enumerate(cases.FAULT_CASES):
            s.install(com, "P%02d\\QUORLIX.COM" % index)
            s.write("P%02d\\QUORLIX.CTL" % index, cases.config_of(index, c))
            name = "K%02d" % index
            entries = [(name.encode(), None, "")] + [
                (name.encode() + b"\\" + relative, data, marks) for relative, data, marks in c["tree"]]
            for relative, data, marks in entries:
                path = dos_path(relative)
                if c["place"] == "plain":
                    if data is None:
                        s.mkdir("MAIL\\" + path)
                    else:
                        s.write("MAIL\\" + path, data)
                elif c["place"] in ("readonly", "hidden"):
                    host = os.path.join(readonly if c["place"] == "readonly" else hidden,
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
        cls.runs = [s.run(b"POLL crash " + c["address"], program=program(b"P%02d" % index))
                    for index, c in enumerate(cases.FAULT_CASES)]
        s.execute()

    def test_message_and_exit_code(self):
        for index, (c, run) in enumerate(zip(cases.FAULT_CASES, self.runs)):
            with self.subTest(c["name"]):
                self.assertEqual(run.output, BANNER + cases.expected_of(index, c))
                self.assertEqual(run.code, c["code"])

    def test_nothing_changed(self):
        self.assertEqual((snapshot(self.session.c), snapshot(self.readonly)), self.before)
        for letter, image in self.session.images.items():
            self.assertEqual(read_bytes(image), self.images[letter], letter)


class DosBadInput(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        s = cls.session = dosbox.Session()
        cls.addClassCleanup(s.close)
        com = dosbox.built("QUORLIX_COM", "build/QUORLIX.COM")
        # Configuration files of any bytes.
        cls.configs = cases.config_cases()
        for name, config, _, _, _, _ in cls.configs:
            s.install(com, dos_path(name) + r"\QUORLIX.COM")
            s.write(dos_path(name) + r"\QUORLIX.CTL", config)
        cls.config_runs = [s.run(b"POLL c " + address, program=program(name))
                           for name, _, address, _, _, _ in cls.configs]
        # Command tails of every byte a batch file can carry, and longer
        # than DOS's 126 bytes; no QUORLIX.CTL beside this program.
        s.install(com, r"BARE\QUORLIX.COM")
        node = status(b"Crash", 1, 2, 3, 0) + cases.NO_CONFIG
        cls.tails = [(tail_of(words), screen, code)
                     for _, words, screen, code in cases.argument_cases()
                     if not UNCARRIED & set(b"".join(words))]
        cls.tails += [
            (b'POLL c 1:2/3@"x"', status(b"Crash", 1, 2, 3, 0, b'"X"') + cases.NO_CONFIG, 1),
            (b"POLL c 1:2/3 " + b"x" * 113, node, 1),                       # 126 bytes
            (b"POLL c 1:2/3@" + b"\xff" * 113, cases.ILLEGAL_ADDRESS, 98),
            # DOS keeps 126 bytes of a longer line: the flavour and the
            # address are cut off.
            (b"POLL" + b" " * 3000 + b" c 1:2/3", cases.USAGE, 99),
            (b"POLL c 1:2/3" + b" " * 3000 + b"x", node, 1),
        ]
        cls.tail_runs = [s.run(tail, program=program(b"BARE")) for tail, _, _ in cls.tails]
        cls.before = snapshot(s.c)
        s.execute()

    def test_configuration_files_of_any_bytes(self):
        for (name, _, _, status_line, tail, code), run in zip(self.configs, self.config_runs):
            with self.subTest(name.decode()):
                self.assertEqual(run.output, BANNER + status_line + tail)
                self.assertEqual(run.code, code)
                made = [e for e in self.session.tree(dos_path(name)) if e.startswith("OUT")]
                self.assertEqual(made, ["OUT\\", "OUT\\00020003.CLO"] if code == 0 else [])

    def test_command_tails_of_any_bytes(self):
        for (tail, screen, code), run in zip(self.tails, self.tail_runs):
            with self.subTest(tail=tail[:60]):
                self.assertEqual(run.output, BANNER + screen)
                self.assertEqual(run.code, code)

    def test_only_the_polls_were_written(self):
        after = snapshot(self.session.c)
        made = sorted(set(after) - set(self.before))
        expected = []
        for name, _, _, _, _, code in self.configs:
            if code == 0:
                expected += [name.decode() + "/OUT", name.decode() + "/OUT/00020003.CLO"]
        self.assertEqual(made, sorted(expected))
        self.assertEqual({k: after[k] for k in self.before}, self.before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
