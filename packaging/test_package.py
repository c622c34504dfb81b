"""The release archive as a sysop gets it.

    test_package.py <QUORLX02.ZIP> <source tree> <build tree>

Checks the names and texts a DOS or OS/2 system and a BBS file area need
(upper-case 8.3 names, CR LF text, FILE_ID.DIZ's 10 x 45 box, a guide of at
most 79 columns that shows every message and exit code), then unpacks the
archive into a DOSBox drive and does what the guide tells a sysop to do:
copy SAMPLE.CTL to QUORLIX.CTL beside the program, poll, run the guide's own
POLLNODE.BAT, and check the guide's worked examples against what the program
really does.
"""

import dataclasses
import os
import re
import sys
import unittest
import zipfile

from harness import texts, tree
from harness.dosbox import Session

ARCHIVE = SOURCE = BUILD = None

PROGRAMS = ["BIN/QUORLIX.COM", "BIN/QUORLIX2.EXE"]
# Each text of the archive and where the source tree keeps it.
TEXTS = {
    "FILE_ID.DIZ": "packaging/FILE_ID.DIZ",
    "APPINFO/QUORLIX.LSM": "packaging/QUORLIX.LSM",
    "BIN/SAMPLE.CTL": "docs/SAMPLE.CTL",
    "DOC/QUORLIX/QUORLIX.TXT": "docs/QUORLIX.TXT",
}

# What DOS takes in a short name without quarrel, upper case only.
SHORT_NAME = re.compile(r"^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$")


@dataclasses.dataclass
class Member:
    info: zipfile.ZipInfo
    data: bytes


def members():
    """{name: Member} of the archive."""
    with zipfile.ZipFile(ARCHIVE) as z:
        return {info.filename: Member(info, z.read(info)) for info in z.infolist()}


def lines_of(data):
    """The lines of a CR LF text, without their line ends."""
    return data.decode("ascii").split("\r\n")[:-1]


def guide_blocks(guide, first):
    """The indented examples of the guide that begin with the line first,
    up to a line :END, dedented."""
    blocks, block = [], None
    for line in guide:
        if line == "  " + first:
            block = []
        if block is not None:
            block.append(line[2:])
            if line == "  :END":
                blocks.append(block)
                block = None
    return blocks


class Layout(unittest.TestCase):
    def test_names_and_entries(self):
        entries = members()
        self.assertEqual(sorted(entries), sorted(PROGRAMS + list(TEXTS)))
        for name, member in entries.items():
            info = member.info
            for part in name.split("/"):
                self.assertRegex(part, SHORT_NAME, name)
            # Made under MS-DOS, stored or deflated, no ZIP64: what
            # PKUNZIP 2.04g and the unpackers of BBS software read.
            self.assertEqual(info.create_system, 0, name)
            self.assertIn(info.compress_type, (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED), name)
            self.assertLessEqual(info.extract_version, 20, name)
        # QUORLX02.ZIP for v0.02: the version's last two digits.
        digits = texts.VERSION.replace(".", "")
        self.assertEqual(os.path.basename(ARCHIVE), "QUORLX%s.ZIP" % digits[-2:])

    def test_programs_are_the_built_ones(self):
        entries = members()
        for name in PROGRAMS:
            with open(os.path.join(BUILD, os.path.basename(name)), "rb") as f:
                self.assertEqual(entries[name].data, f.read(), name)

    def test_texts_are_dos_text(self):
        entries = members()
        for name, kept in TEXTS.items():
            data = entries[name].data
            self.assertTrue(data.endswith(b"\r\n"), name)
            self.assertNotRegex(data, rb"\r(?!\n)|(?<!\r)\n", name + ": a line end that is not CR LF")
            self.assertRegex(data, rb"^[\x20-\x7e\r\n]*$", name + ": only printable ASCII, no TABs")
            for number, line in enumerate(lines_of(data), 1):
                self.assertLessEqual(len(line), 79, "%s line %d" % (name, number))
            with open(os.path.join(SOURCE, kept), "rb") as f:
                self.assertEqual(data, f.read(), name + " differs from " + kept)


class Descriptions(unittest.TestCase):
    def test_file_id_diz(self):
        lines = lines_of(members()["FILE_ID.DIZ"].data)
        self.assertLessEqual(len(lines), 10)
        for line in lines:
            self.assertLessEqual(len(line), 45, line)
        self.assertRegex(lines[0], r"^Quorlix v%s\b" % re.escape(texts.VERSION))

    def test_lsm_entry(self):
        lines = lines_of(members()["APPINFO/QUORLIX.LSM"].data)
        self.assertEqual((lines[0], lines[-1]), ("Begin3", "End"))
        fields = {}
        for line in lines[1:-1]:
            key, _, value = line.partition(":")
            self.assertRegex(key, r"^[A-Z][a-z-]+$", line)
            fields[key] = value.strip()
        for key in ["Title", "Version", "Entered-date", "Description", "Keywords",
                    "Author", "Primary-site", "Copying-policy"]:
            self.assertTrue(fields.get(key), key + " is missing or empty")
        self.assertEqual(fields["Title"], "Quorlix")
        self.assertEqual(fields["Version"], texts.VERSION)
        self.assertEqual(fields["Author"], "The Quorlix developers")
        self.assertRegex(fields["Entered-date"], r"^\d{4}-\d\d-\d\d$")


class Guide(unittest.TestCase):
    def setUp(self):
        entries = members()
        self.guide = lines_of(entries["DOC/QUORLIX/QUORLIX.TXT"].data)
        self.sample = lines_of(entries["BIN/SAMPLE.CTL"].data)

    def test_shows_every_message(self):
        text = "\n".join(self.guide)
        statuses = [texts.STATUS_START + flavour + b" (" for flavour in texts.FLAVOURS]
        for message in list(texts.MESSAGES) + statuses:
            for line in message.decode("latin-1").split("\r\n"):
                for piece in re.split(r"%[sd]", line):
                    if piece.strip():
                        self.assertTrue(piece.strip() in text, "not in the guide: %r" % piece)

    def test_lists_every_exit_code(self):
        codes = set(texts.EXIT_CODES)
        start = self.guide.index("11. Exit codes")
        end = self.guide.index("12. Batch files for DOS (COMMAND.COM)")
        listed = {int(m.group(1)) for line in self.guide[start:end]
                  for m in [re.match(r"^ +(\d+)  \S", line)] if m}
        self.assertEqual(listed, codes)

    def test_batch_examples_test_the_highest_code_first(self):
        examples = guide_blocks(self.guide, "@ECHO OFF")
        self.assertEqual(len(examples), 2)   # COMMAND.COM and CMD.EXE
        for example in examples:
            levels = [int(n) for line in example
                      for n in re.findall(r"^IF ERRORLEVEL (\d+) GOTO", line)]
            self.assertEqual(levels, [255, 99, 98, 97, 3, 2, 1])

    def test_shows_the_sample_configuration(self):
        start = self.guide.index("The sample configuration, BIN\\SAMPLE.CTL, reads:") + 2
        shown = [line[2:] for line in self.guide[start:start + len(self.sample)]]
        self.assertEqual(shown, self.sample)


def guide_after(guide, heading):
    """The block of lines after the line heading (empty lines between them
    skipped), up to the next empty line."""
    start = guide.index(heading) + 1
    while not guide[start]:
        start += 1
    return guide[start:guide.index("", start)]


def guide_examples(guide):
    """The guide's worked examples as (command tail, exit code, bytes the
    output must match): the address table, the outbound table and the
    name examples, all meant for the sample configuration."""
    examples = []
    for line in guide_after(guide, "  Address               Zone  Net  Node  Point  Domain"):
        address, zone, net, node, point, domain = line.split()[:6]
        zone = "0" if zone == "(none)" else zone
        domain = "" if domain == "(none)" else domain
        examples.append(("POLL HOLD " + address, 0, re.escape(
            "Command/Flavour : Poll / Hold (%s:%s/%s.%s@%s)\r\n" % (zone, net, node, point, domain))))
    for line in guide_after(guide, "  Address               Outbound directory"):
        address, outbound = line.split()[:2]
        if outbound == "none:":
            examples.append(("POLL NORMAL " + address, 97, re.escape("ERROR!!\r\n")))
        else:
            examples.append(("POLL NORMAL " + address, 0,
                             r"(pollfile|\(file) %s\\[0-9a-f]{8}\.FLO( already exists\))?\r\n"
                             % re.escape(outbound)))
    names = guide_after(guide, "Examples with the sample configuration:")
    for command, path in zip(names[::2], names[1::2]):
        tail = command.strip()[len("QUORLIX "):]
        examples.append((tail, 0, r"(pollfile %s|file %s already exists\))\r\n"
                         % (re.escape(path.strip()), re.escape(path.strip()))))
    return [(tail.encode("ascii"), code, pattern.encode("ascii"))
            for tail, code, pattern in examples]


def host_tree(top):
    """{DOS name: a file's size or None for a directory} of the tree below top."""
    return {name: None if entry.directory else len(entry.data)
            for name, entry in tree.dos_names(top).items()}


class UnderDos(unittest.TestCase):
    """Unpacked into C:\\QUORLIX, set up as the guide says, run from C:\\."""

    # (command tail, exit code, the line after the status line)
    POLLS = [
        (b"POLL CRASH 2:280/1", 0,
         b"Successfully created pollfile C:\\MAIL\\OUTBOUND\\01180001.CLO"),
        (b"POLL CRASH 2:280/1", 0,
         b"Done ... (file C:\\MAIL\\OUTBOUND\\01180001.CLO already exists)"),
        (b"poll hold 21:1/100.3@othernet", 0,
         b"Successfully created pollfile C:\\MAIL\\OTHERNET.015\\00010064.PNT\\00000003.HLO"),
        (b"POLL CRASH 5:5/5@deltanet", 97, b"ERROR!!"),
    ]

    # The guide's POLLNODE.BAT: (argument, what it says)
    POLLNODE = [
        (b"2:280/2.1", b"Poll for 2:280/2.1 is in the outbound."),
        (b"1:20", b"1:20 is no valid node address."),
        (b"5:5/5@deltanet", b"The domain of 5:5/5@deltanet is not in QUORLIX.CTL."),
        (b"", b"Usage: POLLNODE zone:net/node[.point][@domain]"),
    ]

    @classmethod
    def setUpClass(cls):
        s = cls.session = Session()
        cls.addClassCleanup(s.close)
        with zipfile.ZipFile(ARCHIVE) as z:
            z.extractall(s.host("QUORLIX"))
            guide = lines_of(z.read("DOC/QUORLIX/QUORLIX.TXT"))
        # DOSBox's shell loses the redirection of a whole batch file as soon
        # as a command in it redirects its own output, so each ECHO of the
        # example says its piece into the file the case names instead.
        pollnode = [line + " >> %SAID%" if line.startswith("ECHO ") else line
                    for line in guide_blocks(guide, "@ECHO OFF")[0]]
        with open(os.path.join(s.d, "POLLNODE.BAT"), "wb") as f:
            f.write("\r\n".join(pollnode + [""]).encode("ascii"))
        cls.examples = guide_examples(guide)

        s.commands(b"MD C:\\MAIL",
                   b"COPY C:\\QUORLIX\\BIN\\SAMPLE.CTL C:\\QUORLIX\\BIN\\QUORLIX.CTL > NUL",
                   b"SET PATH=C:\\QUORLIX\\BIN;Z:\\")
        cls.poll_runs = [s.run(tail, program=b"QUORLIX") for tail, _, _ in cls.POLLS]
        cls.example_runs = [s.run(tail, program=b"QUORLIX") for tail, _, _ in cls.examples]
        # Started under DOS by mistake, the OS/2 program only says so.
        cls.os2_run = s.run(b"POLL CRASH 2:280/9", program=b"QUORLIX2")
        for i, (argument, _) in enumerate(cls.POLLNODE):
            s.commands(b"SET SAID=D:\\NODE%d.TXT" % i, b"CALL D:\\POLLNODE.BAT %s" % argument)
        s.execute()
        cls.c, cls.d = s.c, s.d

    def read(self, *path):
        with open(os.path.join(*path), "rb") as f:
            return f.read()

    def test_polls_with_the_sample_configuration(self):
        for (tail, code, line), run in zip(self.POLLS, self.poll_runs):
            with self.subTest(tail=tail):
                output = run.output
                self.assertEqual(run.code, code)
                self.assertTrue(output.startswith(b"\r\n\r\nQuorlix v%s " % texts.VERSION.encode()))
                rest = output.partition(b"Command/Flavour : Poll / ")[2]
                self.assertTrue(rest.split(b"\r\n", 1)[1].startswith(line + b"\r\n"), output)

    def test_guide_examples(self):
        for (tail, code, pattern), run in zip(self.examples, self.example_runs):
            with self.subTest(tail=tail):
                self.assertEqual(run.code, code)
                self.assertRegex(run.output, pattern)

    def test_os2_program_under_dos(self):
        self.assertEqual(self.os2_run.output, texts.NEEDS_OS2)
        self.assertEqual(self.os2_run.code, 255)

    def test_guide_batch_file(self):
        for i, (argument, said) in enumerate(self.POLLNODE):
            with self.subTest(argument=argument):
                self.assertEqual(self.read(self.d, "NODE%d.TXT" % i), said + b"\r\n")
        log = self.read(self.c, "QUORLIX", "POLL.LOG")
        self.assertIn(b"Successfully created pollfile "
                      b"C:\\MAIL\\OUTBOUND\\01180002.PNT\\00000001.CLO\r\n", log)
        self.assertIn(b"Illegal address detected!\r\n", log)

    def test_outbound_made(self):
        # Exactly the poll files the runs reported, empty, and the
        # directories that hold them; nothing else.
        outputs = [self.read(self.d, name) for name in os.listdir(self.d) if name.endswith(".TXT")]
        outputs.append(self.read(self.c, "QUORLIX", "POLL.LOG"))
        reported = {path.decode("ascii").upper() for output in outputs
                    for path in re.findall(rb"Successfully created pollfile C:\\MAIL\\(\S+)\r\n", output)}
        expected = {path: 0 for path in reported}
        for path in reported:
            parts = path.split("\\")
            for n in range(1, len(parts)):
                expected["\\".join(parts[:n]) + "\\"] = None
        self.assertIn("OUTBOUND\\01180001.CLO", expected)
        self.assertIn("OTHERNET.015\\00010064.PNT\\00000003.HLO", expected)
        self.assertEqual(host_tree(os.path.join(self.c, "MAIL")), expected)
        self.assertEqual(self.read(self.c, "QUORLIX", "BIN", "QUORLIX.CTL"),
                         self.read(self.c, "QUORLIX", "BIN", "SAMPLE.CTL"))


if __name__ == "__main__":
    ARCHIVE, SOURCE, BUILD = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
