"""QUORLIX.COM under DOSBox: the end-to-end table of every program
(harness.poll_cases) on the DOS port, the outbound directories and the flow
file on real DOS file systems, with the exit codes 0, 1, 2, 3 and 97.

Each row has a folder of its own (harness.built.case_folder), laid out as
on every port: its c/ is drive C:, the folder itself drive W:, the current
directory W:\\, the program W:\\PROG\\QUORLIX.COM. All rows run in one
DOSBox session, each with its own drives.

Hidden, system and read-only flow files need a FAT image (DOSBox keeps no
attributes on host folders): those rows have one as drive A:. Hidden and
system directories are left to the back-end test of the existence test: on
an image DOSBox 0.74 lets function 39h make a second directory beside a
hidden one of the same name, where DOS refuses, so a run under DOSBox
cannot show the exit 2 that DOS gives.

CTest gives the program in QUORLIX_COM and a scratch folder in
QUORLIX_SCRATCH.
"""

import shutil
import unittest

from harness import built, dosbox, poll_cases
from harness.dosbox import Session
from harness.poll_cases import DOS, Place

PROGRAM = built.program("QUORLIX_COM", "build/QUORLIX.COM")


def install_program(folder):
    shutil.copyfile(PROGRAM, folder / "QUORLIX.COM")


class Row:
    """A row of the table in its folder with its session: drive C: the
    folder's c/, drive W: the folder, and drive A: a floppy image where the
    row lays one."""

    def __init__(self, case, folder):
        self.case = case
        self.session = Session(c=folder / "c")
        self.session.folder("W", folder)
        self.place = Place(DOS, folder, floppy=self.floppy, floppy_unchanged=self.floppy_unchanged)
        self.place.prepare(case, install_program)
        self.run = self.session.run(b" ".join(case.words), cwd=b"W:\\",
                                    program=b"W:\\PROG\\QUORLIX.COM")

    def floppy(self, path, content, attributes):
        name = path.decode("latin-1")
        self.session.floppy("A", dirs=["OUT"], files={name: content},
                            attributes={name: attributes})
        self.image = {folder: self.session.image_list("A", folder) for folder in ("", "OUT")}
        self.image_file = (name, content)

    def floppy_unchanged(self, test):
        name, content = self.image_file
        test.assertEqual(self.session.image_read("A", name), content)
        for folder, listing in self.image.items():
            test.assertEqual(self.session.image_list("A", folder), listing)


class PollFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        scratch = built.scratch("QUORLIX_SCRATCH", "build/tests/e2e/dos/scratch")
        cls.rows = []
        for case in (poll_cases.cases(poll_cases.CONFIG_CASES, DOS)
                     + poll_cases.cases(poll_cases.POLL_CASES, DOS)):
            row = Row(case, built.case_folder(None, scratch))
            cls.addClassCleanup(row.session.close)
            cls.rows.append(row)
        dosbox.execute_together([row.session for row in cls.rows])

    def test_rows(self):
        for row in self.rows:
            with self.subTest(row.case.name):
                self.assertIsNotNone(row.run.code, "DOSBox left no exit code")
                row.place.check(self, row.case, row.run.output, row.run.code)


if __name__ == "__main__":
    unittest.main()
