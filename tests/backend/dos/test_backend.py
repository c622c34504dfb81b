"""The DOS back-end on real DOS files: BACKTEST.COM under DOSBox.

The text-mode reader (the rows of tests/cases/text_reader.txt), the
existence test, making directories, creating and opening files, the exit
code, the argument vector and the console bytes. Hidden and system entries
live on a FAT image, read only: every run on it ends before it would write.
"""

import os
import unittest

from harness import built, tables
from harness.dosbox import Session

PROGRAM = rb"C:\SUB\BACKTEST.COM"

# A read error cannot be made on a DOS drive.
READS = [c for c in tables.text_reader_cases() if c.fail_read_at is None]


def shown(call):
    """A readTextLine call as BACKTEST READ writes it: "T:" or "F:", then
    the buffer with bytes outside 20h..7Eh and the backslash as \\hh."""
    text = b"".join(bytes([b]) if 0x20 <= b <= 0x7E and b != 0x5C else b"\\%02x" % b
                    for b in call.text)
    return (b"T:" if call.result else b"F:") + text + b"\r\n"


# (operation and arguments, output)
OPERATIONS = [
    (rb"EXISTS C:\T\FILE.TXT 0", b"1\r\n"),
    (rb"EXISTS C:\T\FILE.TXT 1", b"1\r\n"),
    (rb"EXISTS C:\T\DIR 0", b"0\r\n"),
    (rb"EXISTS C:\T\DIR 1", b"1\r\n"),
    (rb"EXISTS C:\T\MISSING 0", b"0\r\n"),
    (rb"EXISTS C:\T\MISSING 1", b"0\r\n"),
    (rb"EXISTS C:\NOPE\FILE.TXT 1", b"0\r\n"),
    (rb"MKDIR C:\T\NEWDIR", b"1\r\n"),
    (rb"MKDIR C:\T\DIR", b"0\r\n"),
    (rb"MKDIR C:\T\FILE.TXT", b"0\r\n"),
    (rb"MKDIR C:\NOPE\NEWDIR", b"0\r\n"),
    (rb"CREATE C:\T\NEW.FLO", b"1\r\n"),
    (rb"CREATE C:\T\FULL.FLO", b"0\r\n"),
    (rb"CREATE C:\T\DIR", b"0\r\n"),
    (rb"CREATE C:\NOPE\NEW.FLO", b"0\r\n"),
    (rb"OPEN C:\T\FULL.FLO", b"1\r\n"),
    (rb"OPEN C:\T\MISSING", b"0\r\n"),
    (rb"ARGS", b"2\r\n[C:\\SUB\\BACKTEST.COM]\r\n[ARGS]\r\n"),
    # The tail keeps case and TABs; blanks and TABs separate words, double
    # quotes group them and are removed.
    (b"  ARGS\t\"two words\"  Mixed\t ",
     b"4\r\n[C:\\SUB\\BACKTEST.COM]\r\n[ARGS]\r\n[two words]\r\n[Mixed]\r\n"),
    (b"BYTES", b"a\xffb\xff\r\n"),
    (b"MEM", b"1\r\n"),
]


def backtest_session(test_class):
    """A session with BACKTEST.COM installed, closed after test_class."""
    session = Session()
    test_class.addClassCleanup(session.close)
    session.install(built.program("QUORLIX_BACKTEST_COM", "build/tests/backend/dos/BACKTEST.COM"),
                    r"SUB\BACKTEST.COM")
    return session


def args_output(*words):
    return b"%d\r\n" % (len(words) + 1) + b"".join(
        b"[%s]\r\n" % w for w in (rb"C:\SUB\BACKTEST.COM",) + words)


# The startup's two sources: the environment in front of the program's path
# (long variables; none at all) and the longest tails a batch line gives.
# (command tail, batch lines before, batch lines after, output)
STARTUPS = [
    (b"ARGS", [b"SET QA=" + b"a" * 120, b"SET QB=" + b"b" * 120, b"SET QC=c"],
     [b"SET QA=", b"SET QB=", b"SET QC="], args_output(b"ARGS")),
    (b"ARGS", [b"SET PATH=", b"SET COMSPEC=", b"SET Q="],
     [b"SET PATH=Z:\\", b"SET COMSPEC=Z:\\COMMAND.COM"], args_output(b"ARGS")),
    (b"ARGS" + b" w" * 60, [], [], args_output(b"ARGS", *[b"w"] * 60)),
    (b"ARGS " + b"x" * 118, [], [], args_output(b"ARGS", b"x" * 118)),
]

# (exit code given, code the batch file sees)
EXITS = [(0, 0), (3, 3), (99, 99), (255, 255), (256, 0), (300, 44)]

IMAGE_FILES = {
    "HIDDEN.FLO": b"hidden\r\n",
    "SYSTEM.FLO": b"system\r\n",
    "RDONLY.FLO": b"read-only\r\n",
    "PLAIN.FLO": b"plain\r\n",
}
IMAGE_DIRS = ["HIDDIR", "SYSDIR", "DIR"]
IMAGE_ATTRIBUTES = {"HIDDEN.FLO": "+h", "SYSTEM.FLO": "+s", "RDONLY.FLO": "+r",
                    "HIDDIR": "+h", "SYSDIR": "+s"}
IMAGE_OPERATIONS = [
    (rb"EXISTS A:\HIDDEN.FLO 0", b"0\r\n"),
    (rb"EXISTS A:\HIDDEN.FLO 1", b"0\r\n"),
    (rb"EXISTS A:\SYSTEM.FLO 1", b"0\r\n"),
    (rb"EXISTS A:\RDONLY.FLO 0", b"1\r\n"),
    (rb"EXISTS A:\PLAIN.FLO 0", b"1\r\n"),
    (rb"EXISTS A:\HIDDIR 1", b"0\r\n"),
    (rb"EXISTS A:\SYSDIR 1", b"0\r\n"),
    (rb"EXISTS A:\DIR 1", b"1\r\n"),
    (rb"EXISTS A:\DIR 0", b"0\r\n"),
    # An entry of that name exists, reported or not: nothing is replaced.
    (rb"CREATE A:\HIDDEN.FLO", b"0\r\n"),
    (rb"CREATE A:\SYSTEM.FLO", b"0\r\n"),
    (rb"CREATE A:\RDONLY.FLO", b"0\r\n"),
    (rb"CREATE A:\PLAIN.FLO", b"0\r\n"),
    (rb"READ A:\HIDDEN.FLO 250", b"T:hidden\\0a\r\nF:\r\nF:\r\n"),
]

FULL = b"mail to send\r\n\x1a\xff"


class HostFolder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        s = cls.session = backtest_session(cls)
        s.write(r"T\FILE.TXT", b"some text")
        s.write(r"T\FULL.FLO", FULL)
        s.mkdir(r"T\DIR")
        cls.reads = []
        for i, case in enumerate(READS):
            s.write(r"R\%d.TXT" % i, case.data)
            cls.reads.append(s.run(rb"READ C:\R\%d.TXT %d" % (i, case.capacity), program=PROGRAM))
        cls.operations = [s.run(command, program=PROGRAM) for command, _ in OPERATIONS]
        cls.exits = [s.run(b"EXIT %d" % code, program=PROGRAM) for code, _ in EXITS]
        cls.startups = [s.run(tail, program=PROGRAM, before=before, after=after)
                        for tail, before, after, _ in STARTUPS]
        # Typed in lower case, without drive and extension, from elsewhere.
        cls.typed = s.run(b"ARGS", cwd=rb"C:\T", program=rb"\sub\backtest")
        s.execute()

    def test_read_text_line(self):
        for case, run in zip(READS, self.reads):
            with self.subTest(case.name):
                self.assertEqual(run.output, b"".join(shown(call) for call in case.calls))
                self.assertEqual(run.code, 0)

    def test_operations(self):
        for (command, expected), run in zip(OPERATIONS, self.operations):
            with self.subTest(command=command):
                self.assertEqual(run.output, expected)
                self.assertEqual(run.code, 0)

    def test_exit_code_low_8_bits(self):
        for (code, seen), run in zip(EXITS, self.exits):
            with self.subTest(code=code):
                self.assertEqual(run.code, seen)
                self.assertEqual(run.output, b"")

    def test_startup(self):
        for (tail, before, _, expected), run in zip(STARTUPS, self.startups):
            with self.subTest(tail=tail[:20], before=before):
                self.assertEqual(run.output, expected)
                self.assertEqual(run.code, 0)

    def test_program_path_is_full(self):
        self.assertEqual(self.typed.output, b"2\r\n[C:\\SUB\\BACKTEST.COM]\r\n[ARGS]\r\n")

    def test_entries_afterwards(self):
        s = self.session
        self.assertEqual(s.tree("T"), ["DIR\\", "FILE.TXT", "FULL.FLO", "NEW.FLO", "NEWDIR\\"])
        self.assertEqual(s.read(r"T\NEW.FLO"), b"")
        self.assertEqual(s.read(r"T\FULL.FLO"), FULL)
        self.assertEqual(s.read(r"T\FILE.TXT"), b"some text")
        self.assertFalse(os.path.exists(s.host("NOPE")))


class Attributes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        s = cls.session = backtest_session(cls)
        s.floppy("A", dirs=IMAGE_DIRS, files=IMAGE_FILES, attributes=IMAGE_ATTRIBUTES)
        cls.listing = s.image_list("A")
        cls.runs = [s.run(command, program=PROGRAM) for command, _ in IMAGE_OPERATIONS]
        s.execute()

    def test_operations(self):
        for (command, expected), run in zip(IMAGE_OPERATIONS, self.runs):
            with self.subTest(command=command):
                self.assertEqual(run.output, expected)
                self.assertEqual(run.code, 0)

    def test_image_unchanged(self):
        self.assertEqual(self.session.image_list("A"), self.listing)
        for name, data in IMAGE_FILES.items():
            with self.subTest(name=name):
                self.assertEqual(self.session.image_read("A", name), data)


if __name__ == "__main__":
    unittest.main()
