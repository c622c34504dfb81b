#!/usr/bin/env python3
"""quorlix2 on the stand-in under faults, bad input and load.

Each case gets a fresh folder: prog/ (the program's folder, with the
program file, started as prog/quorlix2) and one host folder per drive (c/,
f/, e/, a/; see fault_cases.py). A failed run must leave the whole folder as it was: names,
kinds, modes, attributes and bytes.

CTest gives the program in QUORLIX2 and, in QUORLIX_SCRATCH, a folder on a
file system that keeps user extended attributes.
"""

import os
import unittest
from pathlib import Path

import fault_cases as cases
from harness import built, mailer, standin, terminal
from harness.terminal import Start
from harness.texts import BANNER, already_there, created, status
from harness.tree import snapshot

PROGRAM = built.program("QUORLIX2", "build/quorlix2")
SCRATCH = None   # made afresh by setUpModule
NOBODY = 65534   # root ignores Unix permissions: a read-only folder binds only someone else
DRIVES = {"C": "c", "F": "f", "E": "e", "A": "a"}
HOST_OF_PLACE = {"plain": "c/MAIL", "readonly": "f", "hidden": "e", "marked": "a"}
MARKS = {"r": standin.READ_ONLY, "h": standin.HIDDEN, "s": standin.SYSTEM}
STORM = 50         # runs started at once for the bad arguments
STORM_RUNS = 300   # ... and in a storm on one node
STORM_POINTS = (1, 2, 3, 4, 5)


def setUpModule():
    global SCRATCH
    SCRATCH = built.scratch("QUORLIX_SCRATCH", "build/tests/faults/scratch")


def host(path):
    return path.decode("latin-1").replace("\\", "/")


def program_of(folder):
    return os.path.join(folder, "prog", "quorlix2")


class Os2Faults(unittest.TestCase):
    def folder(self, public=False):
        """A fresh case folder with the program in prog/ (a hard link where
        the file system allows, else a copy). public: one that nobody can
        reach as well (the build tree may lie in a folder only root can
        enter); it lies in the system's temporary folder, which need not
        keep extended attributes."""
        folder = str(built.case_folder(self, None if public else SCRATCH))
        os.makedirs(os.path.join(folder, "prog"))
        built.install(PROGRAM, program_of(folder))
        for sub in DRIVES.values():
            os.makedirs(os.path.join(folder, sub))
        os.makedirs(os.path.join(folder, "c", "MAIL"))
        return folder

    def env(self, folder):
        return standin.environment({k: os.path.join(folder, v) for k, v in DRIVES.items()})

    def run_one(self, folder, words, uid=None):
        return terminal.run(program_of(folder), words, folder, self.env(folder),
                            argv0=b"prog/quorlix2", uid=uid)

    def assertRun(self, run, screen, code):
        self.assertEqual(run.screen, BANNER + screen)
        self.assertEqual(run.code, code)
        self.assertEqual((run.stdout, run.stderr), (b"", b""))   # the screen only, as on OS/2

    def test_faults_change_nothing(self):
        for index, c in enumerate(cases.FAULT_CASES):
            with self.subTest(c.name):
                folder = self.folder(public=c.place == "readonly")
                with open(os.path.join(folder, "prog", "QUORLIX.CTL"), "wb") as f:
                    f.write(c.config(index))
                top = os.path.join(folder, HOST_OF_PLACE[c.place], "K%02d" % index)
                os.makedirs(top)
                for entry in c.tree:
                    path = os.path.join(top, host(entry.relative))
                    if entry.data is None:
                        os.mkdir(path)
                    else:
                        with open(path, "wb") as f:
                            f.write(entry.data)
                    if entry.marks:
                        standin.set_attributes(path, sum(MARKS[m] for m in entry.marks))
                uid = None
                if c.place == "readonly":
                    # Root writes anywhere; nobody cannot write here.
                    for folder_path, _, _ in os.walk(top):
                        os.chmod(folder_path, 0o555)
                    uid = NOBODY
                before = snapshot(folder)
                run = self.run_one(folder, c.words(), uid=uid)
                self.assertRun(run, c.expected(index), c.code)
                self.assertEqual(snapshot(folder), before)

    def storm(self, existing=None):
        """STORM_RUNS runs at once, spread over the points of one node; the
        outbound is not there before, unless existing: then the outbound,
        the point directory and the first point's flow file holding these
        bytes are. Every run must end with exit 0, each flow file be made
        by exactly one run, and nothing else appear."""
        folder = self.folder()
        with open(os.path.join(folder, "prog", "QUORLIX.CTL"), "wb") as f:
            f.write(b"alphanet C:\\MAIL\\OUT\r\n")
        outbound = os.path.join(folder, "c", "MAIL", "OUT")
        point_dir = os.path.join(outbound, "0069002a.PNT")
        if existing is not None:
            os.makedirs(point_dir)
            with open(os.path.join(point_dir, "00000001.CLO"), "wb") as f:
                f.write(existing)
        points = [STORM_POINTS[i % len(STORM_POINTS)] for i in range(STORM_RUNS)]
        runs = terminal.run_together(
            program_of(folder), folder,
            [Start(b"prog/quorlix2", [b"POLL", b"c", b"1:105/42.%d" % p]) for p in points],
            self.env(folder))
        made = dict.fromkeys(STORM_POINTS, 0)
        for index, (point, run) in enumerate(zip(points, runs)):
            path = b"C:\\MAIL\\OUT\\0069002a.PNT\\%08x.CLO" % point
            head = BANNER + status(b"Crash", 1, 105, 42, point)
            with self.subTest(run=index, point=point):
                self.assertIn(run.screen, (head + created(path), head + already_there(path)))
                self.assertEqual(run.code, 0)
                self.assertEqual((run.stdout, run.stderr), (b"", b""))
            made[point] += run.screen == head + created(path)
        self.assertEqual(os.listdir(os.path.join(folder, "c", "MAIL")), ["OUT"])
        self.assertEqual(os.listdir(outbound), ["0069002a.PNT"])
        self.assertEqual(sorted(os.listdir(point_dir)), ["%08x.CLO" % p for p in STORM_POINTS])
        contents = {p: Path(point_dir, "%08x.CLO" % p).read_bytes() for p in STORM_POINTS}
        return made, contents

    def test_storm_on_a_new_outbound(self):
        made, contents = self.storm()
        self.assertEqual(made, dict.fromkeys(STORM_POINTS, 1))
        self.assertEqual(contents, dict.fromkeys(STORM_POINTS, b""))

    def test_storm_keeps_an_existing_flow_file(self):
        made, contents = self.storm(existing=cases.KEPT)
        self.assertEqual(made, {1: 0, 2: 1, 3: 1, 4: 1, 5: 1})
        self.assertEqual(contents, {1: cases.KEPT, 2: b"", 3: b"", 4: b"", 5: b""})

    def test_storm_while_the_mailer_takes_the_flow_file(self):
        # A file another run made may be gone again when a run looks for
        # it after its own create failed: that run creates it anew. A
        # cleaner removes the point directory whenever it is empty: a run
        # makes it again.
        folder = self.folder()
        with open(os.path.join(folder, "prog", "QUORLIX.CTL"), "wb") as f:
            f.write(b"alphanet C:\\MAIL\\OUT\r\n")
        os.makedirs(os.path.join(folder, "c", "MAIL", "OUT"))
        path = b"C:\\MAIL\\OUT\\0069002a.PNT\\00000007.CLO"
        point = os.path.join(folder, "c", "MAIL", "OUT", "0069002a.PNT")
        head = BANNER + status(b"Crash", 1, 105, 42, 7)
        outcomes = []
        with mailer.taking(os.path.join(point, "00000007.CLO")) as taken, \
                mailer.cleaning(point) as cleaned:
            for _ in range(cases.TAKEN_GROUPS):
                runs = terminal.run_together(
                    program_of(folder), folder,
                    [Start(b"prog/quorlix2", [b"POLL", b"c", b"1:105/42.7"])] * cases.TAKEN_GROUP_RUNS,
                    self.env(folder))
                outcomes += [(run.screen, run.code) for run in runs]
        self.assertEqual([o for o in outcomes
                          if o not in ((head + created(path), 0), (head + already_there(path), 0))], [])
        # the mailer and the cleaner did take polls and directories meanwhile
        self.assertGreater(taken[0], 0)
        self.assertGreater(cleaned[0], 0)
        print("storm: %d runs, %d flow files taken, %d point directories removed"
              % (len(outcomes), taken[0], cleaned[0]))

    def test_configuration_files_of_any_bytes(self):
        for c in cases.config_cases():
            with self.subTest(c.folder.decode()):
                folder = self.folder()
                with open(os.path.join(folder, "prog", "QUORLIX.CTL"), "wb") as f:
                    f.write(c.config)
                os.makedirs(os.path.join(folder, "c", c.folder.decode()))
                before = snapshot(folder)
                run = self.run_one(folder, [b"POLL", b"c", c.address])
                self.assertRun(run, c.status + c.shows, c.code)
                after = snapshot(folder)
                made = sorted(set(after) - set(before))
                if c.code == 0:
                    out = os.path.join("c", c.folder.decode(), "OUT")
                    self.assertEqual(made, [out, os.path.join(out, "00020003.CLO")])
                    self.assertEqual(after[made[1]].data, b"")
                else:
                    self.assertEqual(made, [])
                self.assertEqual({k: after[k] for k in before}, before)

    def test_arguments_of_any_length_and_byte(self):
        all_cases = cases.argument_cases(quotes=True) + cases.long_argument_cases()
        folder = self.folder()
        # A configuration in the current folder must never be taken for the
        # missing one beside the program.
        with open(os.path.join(folder, "QUORLIX.CTL"), "wb") as f:
            f.write(b"alphanet C:\\MAIL\\OUT\r\n")
        before = snapshot(folder)
        for start in range(0, len(all_cases), STORM):
            batch = all_cases[start:start + STORM]
            runs = terminal.run_together(program_of(folder), folder,
                                         [Start(c.argv0 or b"prog/quorlix2", c.words) for c in batch],
                                         self.env(folder))
            for c, run in zip(batch, runs):
                with self.subTest(argv0=(c.argv0 or b"")[:40], words=[w[:40] for w in c.words]):
                    self.assertRun(run, c.screen, c.code)
        after = snapshot(folder)
        self.assertEqual(after, before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
