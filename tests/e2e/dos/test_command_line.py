"""QUORLIX.COM under DOSBox: banner, command line, address, status line.

No QUORLIX.CTL exists, so a run that gets past the status line ends with
the configuration messages and exit 1. Every run's output is redirected to
a file, and everything the program writes must be in it: on DOS all output
goes to standard output, plain and formatted alike.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import dosbox  # noqa: E402
from texts import BANNER, ILLEGAL_ADDRESS, NO_CONFIG, USAGE, status  # noqa: E402

CASES = [
    # (command tail, expected output after the banner, exit code)
    (b"", USAGE, 99),
    (b"POLL 1:2/3", USAGE, 99),
    (b"SEND crash 1:2/3", USAGE, 99),
    (b"POLLS crash 1:2/3", USAGE, 99),
    (b"x c 1:2/3", USAGE, 99),
    (b"POLL c 20", ILLEGAL_ADDRESS, 98),
    (b"POLL c 1:", ILLEGAL_ADDRESS, 98),
    (b"POLL c .1:100/20", ILLEGAL_ADDRESS, 98),
    (b"POLL NORMALLY 1:2/3", ILLEGAL_ADDRESS, 98),
    (b"POLL c 1:2/" + b"3" * 100, ILLEGAL_ADDRESS, 98),
    (b"POLL c 1:2/3@abcdefghi", ILLEGAL_ADDRESS, 98),
    (b"POLL h 2:999/1.5", status(b"Hold", 2, 999, 1, 5) + NO_CONFIG, 1),
    (b"p Cr 1:100/20.3@fidonet", status(b"Crash", 1, 100, 20, 3, b"FIDONET") + NO_CONFIG, 1),
    (b"poll dir 100/20", status(b"Direct", 0, 100, 20, 0) + NO_CONFIG, 1),
    (b"Po norm 1:100/20@abcdefgh", status(b"Normal", 1, 100, 20, 0, b"ABCDEFGH") + NO_CONFIG, 1),
    # The DOS program's numbers are 16 bits wide and wrap.
    (b"POLL n 65537:32768/65535.65535", status(b"Normal", 1, -32768, -1, -1) + NO_CONFIG, 1),
    (b"POLL 1:2/3 further words", status(b"Normal", 1, 2, 3, 0) + NO_CONFIG, 1),
    # The tail keeps leading blanks and TABs; both separate words.
    (b"   POLL \t c\t1:2/3", status(b"Crash", 1, 2, 3, 0) + NO_CONFIG, 1),
    # FFh cannot go through function 06h; it must reach the file all the same.
    (b"POLL c 1:2/3@\xffnet\xff", status(b"Crash", 1, 2, 3, 0, b"\xffNET\xff") + NO_CONFIG, 1),
]


class CommandLine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = dosbox.Session()
        cls.addClassCleanup(cls.session.close)
        cls.session.install(dosbox.built("QUORLIX_COM", "build/QUORLIX.COM"))
        cls.runs = [cls.session.run(tail) for tail, _, _ in CASES]
        cls.session.execute()

    def test_output_and_exit_code(self):
        for (tail, expected, code), run in zip(CASES, self.runs):
            with self.subTest(tail=tail):
                self.assertEqual(run.output, BANNER + expected)
                self.assertEqual(run.code, code)

    def test_nothing_is_created(self):
        self.assertEqual(self.session.tree(), ["SUB\\", "SUB\\QUORLIX.COM"])


if __name__ == "__main__":
    unittest.main()
