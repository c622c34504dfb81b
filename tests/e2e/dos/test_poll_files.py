"""QUORLIX.COM under DOSBox: the outbound directories and the flow file on
real DOS file systems, with the exit codes 0, 2 and 3.

Most runs share one host folder as drive C:. Hidden, system and read-only
flow files need a FAT image (DOSBox keeps no attributes on host folders);
the runs on it all end before they would write, since DOSBox writes to
images unreliably.

Hidden and system directories are left to the back-end test of the
existence test: on an image DOSBox 0.74 lets function 39h make a second
directory beside a hidden one of the same name, where DOS refuses, so a run
under DOSBox cannot show the exit 2 that DOS gives.
"""

import unittest

from harness import built
from harness.dosbox import Session
from harness.texts import BANNER, already_there, created, no_directory, not_created, status

# Bases near the longest a configuration line can hold (249 characters with the
# domain and a blank). Even with the zone extension they stay within 253
# characters, so it is DOS that refuses them, as any name longer than the 80
# characters it takes in a path.
LONG_BASE = b"C:\\" + b"ABCDEFGH\\" * 26 + b"OUT"
LONG_POINT_BASE = b"C:\\" + b"ABCDEFGH\\" * 26 + b"OUTBOUND"

CONFIG = (b"alphanet C:\\MAIL\\OUT\\\r\n"
          b"betanet  C:\\MAIL\\OTHER\r\n"
          b"missnet  C:\\NOWHERE\\OUT\r\n"
          b"plainnet C:\\MAIL\\PLAIN\r\n"
          b"longnet  C:\\MAIL\\OUTBOUND2\r\n"
          b"extnet   C:\\MAIL\\OUT.BOX\r\n"
          b"deepnet  C:\\DEEP\\OUT\r\n"
          b"x " + LONG_BASE + b"\r\n")

KEPT = b"00010064.PNT\\00000003.CLO mail to send\r\n\x1a\xff"

# Eleven levels: the name of the outbound is 100 characters, more than DOS
# takes in a path, although every parent exists.
DEEP = b"C:\\" + b"\\".join(b"D%07d" % i for i in range(11))

CASES = [
    # (program folder, command tail, expected after banner and status line, code)
    # Created: a node, a point (outbound and point directory made on the way).
    (b"SUB", b"POLL n 1:105/42", created(rb"C:\MAIL\OUT\0069002a.FLO"), 0),
    (b"SUB", b"POLL c 1:105/42.7", created(rb"C:\MAIL\OUT\0069002a.PNT\00000007.CLO"), 0),
    # Already there: not opened, every byte kept.
    (b"SUB", b"POLL h 1:1/2", already_there(rb"C:\MAIL\OUT\00010002.HLO"), 0),
    # A secondary domain: the zone extension in lower-case hexadecimal.
    (b"SUB", b"POLL d 21:1/100.3@betanet",
     created(rb"C:\MAIL\OTHER.015\00010064.PNT\00000003.DLO"), 0),
    (b"SUB", b"POLL h 4095:1/1@betanet", created(rb"C:\MAIL\OTHER.fff\00010001.HLO"), 0),
    # The parent of the outbound directory is missing.
    (b"SUB", b"POLL c 3:1/1@missnet", no_directory(rb"C:\NOWHERE\OUT.003"), 2),
    # An ordinary file with the outbound directory's name passes the test;
    # what should go beneath it cannot be made.
    (b"SUB", b"POLL c 4:1/1.1@plainnet", no_directory(rb"C:\MAIL\PLAIN.004\00010001.PNT"), 2),
    (b"SUB", b"POLL c 4:1/2@plainnet", not_created(rb"C:\MAIL\PLAIN.004\00010002.CLO"), 3),
    # A directory with the flow file's name; a file with the point directory's.
    (b"SUB", b"POLL c 1:1/9", not_created(rb"C:\MAIL\OUT\00010009.CLO"), 3),
    (b"SUB", b"POLL c 1:1/8.1", not_created(rb"C:\MAIL\OUT\00010008.PNT\00000001.CLO"), 3),
    # Zone-extended names that are no 8.3 name: DOS would cut them and file
    # the poll under another zone's or domain's outbound. Refused.
    (b"SUB", b"POLL n 4096:65535/255@betanet", no_directory(rb"C:\MAIL\OTHER.1000"), 2),
    (b"SUB", b"POLL n -1:1/2@betanet", no_directory(rb"C:\MAIL\OTHER.ffff"), 2),
    (b"SUB", b"POLL n 21:1/1@longnet", no_directory(rb"C:\MAIL\OUTBOUND2.015"), 2),
    (b"SUB", b"POLL n 21:1/1@extnet", no_directory(rb"C:\MAIL\OUT.BOX.015"), 2),
    (b"SUB", b"POLL n 7:1/1@deepnet", created(rb"C:\DEEP\OUT.007\00010001.FLO"), 0),
    # The first domain's base gets no extension and is used as DOS takes it.
    (b"LONG", b"POLL c 1:1/1", created(rb"C:\MAIL\LONGNAME9\00010001.CLO"), 0),
    # A name longer than DOS takes in a path is refused by DOS itself.
    (b"DEEP", b"POLL c 1:1/1", no_directory(DEEP), 2),
    (b"SUB", b"POLL c 21:1/1@x", no_directory(LONG_BASE + b".015"), 2),
    (b"BIG", b"POLL c 1:1/1.1", no_directory(LONG_POINT_BASE), 2),
]

# (command tail, expected after banner and status line, code)
IMAGE_CASES = [
    # Not reported by the test, and not replaced by the creation either.
    (b"POLL n 1:1/2", not_created(rb"A:\OUT\00010002.FLO"), 3),
    (b"POLL n 1:1/3", not_created(rb"A:\OUT\00010003.FLO"), 3),
    # Read-only counts as there.
    (b"POLL n 1:1/4", already_there(rb"A:\OUT\00010004.FLO"), 0),
]

IMAGE_FILES = {
    r"OUT\00010002.FLO": KEPT,
    r"OUT\00010003.FLO": KEPT + b"system",
    r"OUT\00010004.FLO": KEPT + b"read-only",
}
IMAGE_ATTRIBUTES = {
    r"OUT\00010002.FLO": "+h",
    r"OUT\00010003.FLO": "+s",
    r"OUT\00010004.FLO": "+r",
}


def status_of(tail):
    """The status line of a run whose address is accepted."""
    words = tail.split()
    flavour = {b"n": b"Normal", b"c": b"Crash", b"h": b"Hold", b"d": b"Direct"}[words[1]]
    address, _, domain = words[2].partition(b"@")
    zone, _, rest = address.rpartition(b":")
    net, _, rest = rest.partition(b"/")
    node, _, point = rest.partition(b".")

    def wrap(text):
        value = int(text or 0) & 0xFFFF
        return value - 0x10000 if value & 0x8000 else value
    return status(flavour, wrap(zone), wrap(net), wrap(node), wrap(point), domain.upper())


class PollFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        s = cls.session = Session()
        cls.addClassCleanup(cls.session.close)
        com = built.program("QUORLIX_COM", "build/QUORLIX.COM")
        for folder in ("SUB", "LONG", "DEEP", "BIG"):
            s.install(com, folder + "\\QUORLIX.COM")
        s.write(r"SUB\QUORLIX.CTL", CONFIG)
        s.write(r"LONG\QUORLIX.CTL", b"alphanet C:\\MAIL\\LONGNAME9\r\n")
        s.write(r"DEEP\QUORLIX.CTL", b"alphanet " + DEEP + b"\r\n")
        s.write(r"BIG\QUORLIX.CTL", b"x " + LONG_POINT_BASE + b"\r\n")
        s.write(r"MAIL\OUT\00010002.HLO", KEPT)
        s.write(r"MAIL\PLAIN.004", b"an ordinary file")
        s.mkdir(r"MAIL\OUT\00010009.CLO")
        s.write(r"MAIL\OUT\00010008.PNT", b"")
        s.mkdir(r"DEEP")
        s.mkdir(DEEP[3:].rsplit(b"\\", 1)[0].decode())
        cls.before = set(s.tree())
        cls.runs = [s.run(tail, program=b"C:\\%s\\QUORLIX.COM" % folder)
                    for folder, tail, _, _ in CASES]
        s.execute()

    def test_output_and_exit_code(self):
        for (folder, tail, expected, code), run in zip(CASES, self.runs):
            with self.subTest(folder=folder, tail=tail):
                self.assertEqual(run.output, BANNER + status_of(tail) + expected)
                self.assertEqual(run.code, code)

    def test_what_was_made(self):
        made = sorted(set(self.session.tree()) - self.before)
        self.assertEqual(made, [
            "DEEP\\OUT.007\\",
            "DEEP\\OUT.007\\00010001.FLO",
            "MAIL\\LONGNAME\\",                 # DOS cut LONGNAME9
            "MAIL\\LONGNAME\\00010001.CLO",
            "MAIL\\OTHER.015\\",
            "MAIL\\OTHER.015\\00010064.PNT\\",
            "MAIL\\OTHER.015\\00010064.PNT\\00000003.DLO",
            "MAIL\\OTHER.FFF\\",
            "MAIL\\OTHER.FFF\\00010001.HLO",
            "MAIL\\OUT\\0069002A.FLO",
            "MAIL\\OUT\\0069002A.PNT\\",
            "MAIL\\OUT\\0069002A.PNT\\00000007.CLO",
        ])

    def test_created_flow_files_are_empty(self):
        for path in (r"MAIL\OUT\0069002A.FLO", r"MAIL\OUT\0069002A.PNT\00000007.CLO",
                     r"MAIL\OTHER.015\00010064.PNT\00000003.DLO"):
            with self.subTest(path=path):
                self.assertEqual(self.session.read(path), b"")

    def test_existing_flow_file_kept(self):
        self.assertEqual(self.session.read(r"MAIL\OUT\00010002.HLO"), KEPT)
        self.assertEqual(self.session.read(r"MAIL\PLAIN.004"), b"an ordinary file")


class HiddenEntries(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        s = cls.session = Session()
        cls.addClassCleanup(cls.session.close)
        s.install(built.program("QUORLIX_COM", "build/QUORLIX.COM"), r"IMG\QUORLIX.COM")
        s.write(r"IMG\QUORLIX.CTL", b"alphanet A:\\OUT\r\n")
        s.floppy("A", dirs=["OUT"],
                 files=IMAGE_FILES, attributes=IMAGE_ATTRIBUTES)
        cls.listing = {d: s.image_list("A", d) for d in ("", "OUT")}
        cls.runs = [s.run(tail, program=rb"C:\IMG\QUORLIX.COM") for tail, _, _ in IMAGE_CASES]
        s.execute()

    def test_output_and_exit_code(self):
        for (tail, expected, code), run in zip(IMAGE_CASES, self.runs):
            with self.subTest(tail=tail):
                self.assertEqual(run.output, BANNER + status_of(tail) + expected)
                self.assertEqual(run.code, code)

    def test_image_unchanged(self):
        for name, data in IMAGE_FILES.items():
            with self.subTest(name=name):
                self.assertEqual(self.session.image_read("A", name), data)
        for folder, listing in self.listing.items():
            self.assertEqual(self.session.image_list("A", folder), listing)


if __name__ == "__main__":
    unittest.main()
