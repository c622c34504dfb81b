#!/usr/bin/env python3
"""QUORLIXW.EXE started under DOS (DOSBox): its DOS stub writes its one line
to standard output and ends with exit code 255, as QUORLIX2.EXE's does, and
nothing is made.

CTest gives the program in QUORLIXW_EXE.
"""

import unittest

from harness import built
from harness.dosbox import Session
from harness.texts import NEEDS_WINDOWS

PROGRAM = built.program("QUORLIXW_EXE", "build/QUORLIXW.EXE")


class UnderDos(unittest.TestCase):
    def test_says_it_needs_windows_and_ends_with_255(self):
        with Session() as session:
            session.install(PROGRAM, r"SUB\QUORLIXW.EXE")
            session.write(r"SUB\QUORLIX.CTL", b"alphanet C:\\MAIL\\OUT\r\n")
            run = session.run(b"POLL crash 1:2/3", program=rb"C:\SUB\QUORLIXW.EXE")
            session.execute()
            made = session.tree()
        self.assertEqual(run.output, NEEDS_WINDOWS)
        self.assertEqual(run.code, 255)
        self.assertEqual(made, ["SUB\\", "SUB\\QUORLIX.CTL", "SUB\\QUORLIXW.EXE"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
