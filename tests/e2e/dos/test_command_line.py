"""QUORLIX.COM under DOSBox: banner, command line, address, status line,
the rows of tests/cases/command_line.txt typed as command tails.

No QUORLIX.CTL exists, so a run that gets past the status line ends with
the configuration messages and exit 1. Every run's output is redirected to
a file, and everything the program writes must be in it: on DOS all output
goes to standard output, plain and formatted alike.
"""

import unittest

from harness import built, tables
from harness.dosbox import Session
from harness.poll_cases import DOS
from harness.texts import BANNER

# DOS keeps 126 bytes of a command tail; what it does to a longer one is
# the fault tests' (tests/faults).
CASES = [c for c in tables.command_line_cases()
         if c.tail is not None and len(c.tail) <= DOS.argument_limit]


class CommandLine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session()
        cls.addClassCleanup(cls.session.close)
        cls.session.install(built.program("QUORLIX_COM", "build/QUORLIX.COM"))
        cls.runs = [cls.session.run(c.tail) for c in CASES]
        cls.session.execute()

    def test_output_and_exit_code(self):
        for c, run in zip(CASES, self.runs):
            with self.subTest(c.name, tail=c.tail):
                self.assertEqual(run.output, BANNER + c.screen(16))
                self.assertEqual(run.code, c.code())

    def test_nothing_is_created(self):
        self.assertEqual(self.session.tree(), ["SUB\\", "SUB\\QUORLIX.COM"])


if __name__ == "__main__":
    unittest.main()
