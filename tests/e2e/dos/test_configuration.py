"""QUORLIX.COM under DOSBox: QUORLIX.CTL beside the program, the outbound
selection by zone and domain, and the exit codes 1 and 97; then the rows of
tests/cases/text_reader.txt that are read as a configuration, each as the
QUORLIX.CTL of a program of its own."""

import os
import unittest

from harness import built, tables
from harness.dosbox import Session
from harness.texts import BANNER, NO_CONFIG, UNKNOWN_DOMAIN, created, status

EXAMPLE = (b"; domain     outbound base\r\n"
           b"alphanet     C:\\MAIL\\OUTBOUND\r\n"
           b"% a comment line\r\n"
           b"BETANET      C:\\MAIL\\BETA\\\r\n"
           b": another comment line\r\n"
           b"gammanet     D:\\GAMMA\\OUT     text after the second field is ignored\r\n")

READ_AS_CONFIGURATION = tables.configuration_cases()


def comment_lines():
    """About 25 KB of comment lines holding every byte but the line ends and
    Ctrl-Z, NULs and bytes above 7Fh included, then one entry."""
    body = bytes(b for b in range(256) if b not in (0x0A, 0x0D, 0x1A))
    lines = [b";" + body[i % 200:][:200] for i in range(150)]
    return b"\n".join(lines) + b"\nalphanet C:\\MAIL\\JUNK\n"


CASES = [
    # (program, folder it runs in, command tail, expected after the banner, code)
    # Only the program's own folder counts, not the current one.
    (rb"C:\BARE\QUORLIX.COM", rb"C:\WORK", b"POLL c 1:2/3",
     status(b"Crash", 1, 2, 3, 0) + NO_CONFIG, 1),
    (rb"C:\SUB\QUORLIX.COM", b"C:\\", b"POLL c 5:1/1@deltanet",
     status(b"Crash", 5, 1, 1, 0, b"DELTANET") + UNKNOWN_DOMAIN, 97),
    # A secondary domain: its base with the zone extension.
    (rb"C:\SUB\QUORLIX.COM", b"C:\\", b"POLL crash 21:1/100.3@betanet",
     status(b"Crash", 21, 1, 100, 3, b"BETANET")
     + created(rb"C:\MAIL\BETA.015\00010064.PNT\00000003.CLO"), 0),
    (rb"C:\SUB\QUORLIX.COM", b"C:\\", b"POLL h 21:1/100@bet",
     status(b"Hold", 21, 1, 100, 0, b"BET") + created(rb"C:\MAIL\BETA.015\00010064.HLO"), 0),
    # A domain without a zone: its entry's base, as that entry's own zone.
    (rb"C:\SUB\QUORLIX.COM", b"C:\\", b"POLL d 1/2@bet",
     status(b"Direct", 0, 1, 2, 0, b"BET") + created(rb"C:\MAIL\BETA\00010002.DLO"), 0),
    # Typed without drive and extension from elsewhere: DOS still hands over
    # the full path, and QUORLIX.CTL is found beside the program.
    (rb"\SUB\quorlix", rb"C:\WORK", b"POLL n 1:1/3",
     status(b"Normal", 1, 1, 3, 0) + created(rb"C:\MAIL\OUTBOUND\00010003.FLO"), 0),
    (rb"C:\EMPTY\QUORLIX.COM", b"C:\\", b"POLL c 1:2/3",
     status(b"Crash", 1, 2, 3, 0) + UNKNOWN_DOMAIN, 97),
    (rb"C:\JUNK\QUORLIX.COM", b"C:\\", b"POLL c 1:2/3",
     status(b"Crash", 1, 2, 3, 0) + created(rb"C:\MAIL\JUNK\00020003.CLO"), 0),
]


class Configuration(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        s = cls.session = Session()
        cls.addClassCleanup(cls.session.close)
        com = built.program("QUORLIX_COM", "build/QUORLIX.COM")
        for folder in ("SUB", "BARE", "EMPTY", "JUNK"):
            s.install(com, folder + "\\QUORLIX.COM")
        s.write(r"SUB\QUORLIX.CTL", EXAMPLE)
        s.write(r"WORK\QUORLIX.CTL", EXAMPLE)
        s.write(r"EMPTY\QUORLIX.CTL", b"; nothing but comments\r\n\r\n")
        s.write(r"JUNK\QUORLIX.CTL", comment_lines())
        s.mkdir("MAIL")
        cls.runs = [s.run(tail, cwd=cwd, program=program)
                    for program, cwd, tail, _, _ in CASES]
        cls.polls = []
        for index, case in enumerate(READ_AS_CONFIGURATION):
            s.install(com, "R%02d\\QUORLIX.COM" % index)
            s.write("R%02d\\QUORLIX.CTL" % index, case.data)
            cls.polls += [(case, poll, s.run(b" ".join(poll.words),
                                             program=b"C:\\R%02d\\QUORLIX.COM" % index))
                          for poll in case.polls()]
        s.execute()

    def test_output_and_exit_code(self):
        for (program, cwd, tail, expected, code), run in zip(CASES, self.runs):
            with self.subTest(program=program, cwd=cwd, tail=tail):
                self.assertEqual(run.output, BANNER + expected)
                self.assertEqual(run.code, code)

    def test_outbound_tree(self):
        self.assertEqual(self.session.tree("MAIL"), [
            "BETA.015\\",
            "BETA.015\\00010064.HLO",
            "BETA.015\\00010064.PNT\\",
            "BETA.015\\00010064.PNT\\00000003.CLO",
            "BETA\\",
            "BETA\\00010002.DLO",
            "JUNK\\",
            "JUNK\\00020003.CLO",
            "OUTBOUND\\",
            "OUTBOUND\\00010003.FLO",
        ])

    def test_read_as_configuration(self):
        for case, poll, run in self.polls:
            with self.subTest(case.name, words=poll.words):
                self.assertEqual(run.output, BANNER + poll.screen)
                self.assertEqual(run.code, poll.code)
        self.assertFalse(os.path.exists(self.session.host("NO")))


if __name__ == "__main__":
    unittest.main()
