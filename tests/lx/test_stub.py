"""QUORLIX2.EXE started under DOS (DOSBox): the MZ stub writes its one line
to standard output and ends with exit code 255."""

import unittest

from harness import built
from harness.dosbox import Session
from harness.texts import NEEDS_OS2


class StubUnderDos(unittest.TestCase):
    def test_prints_its_message_and_ends_with_255(self):
        with Session() as session:
            session.install(built.program("QUORLIX2_EXE", "build/QUORLIX2.EXE"), "QUORLIX2.EXE")
            run = session.run(b"", program=rb"C:\QUORLIX2.EXE")
            session.execute()
        self.assertEqual(run.output, NEEDS_OS2)
        self.assertEqual(run.code, 255)


if __name__ == "__main__":
    unittest.main()
