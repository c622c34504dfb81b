"""The release archive as a sysop gets it.

Checks the names and texts a DOS or OS/2 system and a BBS file area need
(upper-case 8.3 names, CR LF text, FILE_ID.DIZ's 10 x 45 box, a guide of at
most 79 columns that shows every message and exit code, the licence and the
history), then unpacks the archive into a DOSBox drive and does what the
guide tells a sysop to do: its quick start (copy SAMPLE.CTL to QUORLIX.CTL
beside the program, poll), its own POLLNODE.BAT and MAILER.BAT, and its
worked examples, each checked against what the program really does.

CTest gives the archive in QUORLIX_ARCHIVE and the programs it must hold in
QUORLIX_COM, QUORLIX2_EXE and QUORLIXW_EXE.
"""

import dataclasses
import os
import re
import unittest
import zipfile

from harness import built, texts, tree
from harness.dosbox import Session
from harness.guide import batch as guide_batch

ARCHIVE = built.program("QUORLIX_ARCHIVE",
                        "build/QUORLX%s.ZIP" % texts.VERSION.replace(".", "")[-2:])
SOURCE = built.TOP

# Each program of the archive and the file the build made.
BUILT = {
    "BIN/QUORLIX.COM": built.program("QUORLIX_COM", "build/QUORLIX.COM"),
    "BIN/QUORLIX2.EXE": built.program("QUORLIX2_EXE", "build/QUORLIX2.EXE"),
    "BIN/QUORLIXW.EXE": built.program("QUORLIXW_EXE", "build/QUORLIXW.EXE"),
}
PROGRAMS = list(BUILT)
# Each text of the archive and where the source tree keeps it.
TEXTS = {
    "FILE_ID.DIZ": "packaging/FILE_ID.DIZ",
    "APPINFO/QUORLIX.LSM": "packaging/QUORLIX.LSM",
    "BIN/SAMPLE.CTL": "docs/SAMPLE.CTL",
    "DOC/QUORLIX/QUORLIX.TXT": "docs/QUORLIX.TXT",
    "DOC/QUORLIX/HISTORY.TXT": "packaging/HISTORY.TXT",
    "DOC/QUORLIX/LICENSE.TXT": "LICENSE",
}
# Kept with LF in the tree, as a licence at the top of a tree is; the
# archive's copy has CR LF.
UNIX_TEXTS = {"LICENSE"}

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


# The date the release's texts carry.
RELEASE_DATE = "2026-12-22"


def guide_section(guide, title):
    """The lines of the numbered section with this title, up to the next."""
    heading = re.compile(r"^\d+\. ")
    start = [i for i, line in enumerate(guide) if heading.match(line) and
             line.split(" ", 1)[1] == title and guide[i + 1].startswith("---")][0]
    end = next((i for i in range(start + 2, len(guide)) if heading.match(guide[i])), len(guide))
    return guide[start:end]


# The screen a sysop sees first.
FIRST_SCREEN = 24


def quick_start(guide):
    """The quick start on the guide's first screen: the unpack command, the
    commands to type (each on a line of its own, indented by 7), the entry
    line to check in QUORLIX.CTL, the poll, what it says and its exit code."""
    screen = guide[:FIRST_SCREEN]
    typed = [line.strip() for line in screen if line.startswith(" " * 7) and line[7] != " "]
    text = " ".join(line.strip() for line in screen)
    said = re.search(r'It says "([^"]+)" and ends with exit code (\d+)', text)
    return dict(text=text, unpack=typed[0], commands=typed[1:3], entry=typed[3], poll=typed[4],
                said=said.group(1).encode("ascii"), code=int(said.group(2)))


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
            with open(BUILT[name], "rb") as f:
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
                source = f.read()
                if kept in UNIX_TEXTS:
                    source = source.replace(b"\n", b"\r\n")
                source = source.replace(b"@QUORLIX_VERSION@", texts.VERSION.encode())
                source = source.replace(b"@QUORLIX_RELEASE_DATE@", RELEASE_DATE.encode())
                self.assertEqual(data, source, name + " differs from " + kept)


class Descriptions(unittest.TestCase):
    def test_file_id_diz(self):
        lines = lines_of(members()["FILE_ID.DIZ"].data)
        self.assertLessEqual(len(lines), 10)
        for line in lines:
            self.assertLessEqual(len(line), 45, line)
        self.assertRegex(lines[0], r"^Quorlix v%s\b" % re.escape(texts.VERSION))
        self.assert_names_every_program(" ".join(lines))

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
        self.assertEqual(fields["Entered-date"], RELEASE_DATE)
        self.assertEqual(fields["Copying-policy"], "MIT")
        self.assert_names_every_program(fields["Platforms"])

    def assert_names_every_program(self, text):
        for program in PROGRAMS:
            self.assertIn(os.path.basename(program), text)

    def test_licence(self):
        text = members()["DOC/QUORLIX/LICENSE.TXT"].data.decode("ascii")
        self.assertTrue(text.startswith("MIT License\r\n\r\n"
                                        "Copyright (c) 2026 The Quorlix developers\r\n"), text)
        self.assertIn("THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY", text)

    def test_history_begins_with_this_release(self):
        lines = [line for line in lines_of(members()["DOC/QUORLIX/HISTORY.TXT"].data)
                 if re.match(r"^v\d", line)]
        self.assertEqual(lines[0], "v%s, %s" % (texts.VERSION, RELEASE_DATE))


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
                for piece in re.split(r"%0?\d*[sdx]", line):
                    if piece.strip():
                        self.assertTrue(piece.strip() in text, "not in the guide: %r" % piece)

    def test_lists_every_exit_code(self):
        codes = set(texts.EXIT_CODES)
        listed = {int(m.group(1)) for line in guide_section(self.guide, "Exit codes")
                  for m in [re.match(r"^ +(\d+)  \S", line)] if m}
        self.assertEqual(listed, codes)

    def test_batch_examples_test_the_highest_code_first(self):
        # 255 included for every program: QUORLIXW.EXE's DOS stub ends with it too.
        for name in ["POLLNODE.BAT", "POLLNODE.CMD", "POLLW.CMD"]:
            levels = [int(n) for line in guide_batch(self.guide, name)
                      for n in re.findall(r"^IF ERRORLEVEL (\d+) GOTO", line)]
            self.assertEqual(levels, [255, 99, 98, 97, 3, 2, 1], name)

    def test_quick_start_on_the_first_screen(self):
        start = quick_start(self.guide)
        self.assertEqual(start["unpack"], "PKUNZIP -d %s C:\\QUORLIX\\" % os.path.basename(ARCHIVE))
        self.assertEqual(start["commands"], ["CD C:\\QUORLIX\\BIN", "COPY SAMPLE.CTL QUORLIX.CTL"])
        # The entry shown is the sample's own, so the poll works unedited.
        self.assertIn(start["entry"], self.sample)
        self.assertIn("removes the poll file", start["text"])

    def test_lists_the_archive(self):
        listed = {line.split()[0] for line in guide_section(self.guide, "The programs and the package")
                  if line.startswith("  ") and line.strip()}
        for name in members():
            self.assertIn(name.replace("/", "\\"), listed)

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
        examples.append(("POLL HOLD " + address, 0, re.escape(texts.status_text(
            ("Hold (%s:%s/%s.%s@%s)" % (zone, net, node, point, domain)).encode("ascii")))))
    for line in guide_after(guide, "  Address               Outbound directory"):
        address, outbound = line.split()[:2]
        if outbound == "none:":
            examples.append(("POLL NORMAL " + address, 97, re.escape(texts.UNKNOWN_DOMAIN)))
        else:
            examples.append(("POLL NORMAL " + address, 0, made_or_there(
                re.escape(outbound.encode("ascii")) + rb"\\[0-9a-f]{8}\.FLO")))
    names = guide_after(guide, "Examples with the sample configuration:")
    for command, path in zip(names[::2], names[1::2]):
        tail = command.strip()[len("QUORLIX "):]
        examples.append((tail, 0, made_or_there(re.escape(path.strip().encode("ascii")))))
    return [(tail.encode("ascii"), code, pattern) for tail, code, pattern in examples]


def message_pattern(template, path):
    """A pattern of a message of one path (texts' template) for the path
    pattern given."""
    return re.escape(template).replace(b"%s", path)


def made_or_there(path):
    """A pattern of the poll file's message, created or already there, for
    the path pattern given."""
    return b"(%s|%s)" % (message_pattern(texts.CREATED, path),
                         message_pattern(texts.ALREADY_THERE, path))


# A stand-in for the mailer of MAILER.BAT, as BT.COM: its first run makes
# D:\BTRAN and ends with errorlevel 40, as the poll event makes a mailer
# do; a later run finds that file, makes D:\BTEND and ends with 0.
MAILER_STUB = bytes([
    0xBA, 0x1D, 0x01,      # mov dx, first
    0xB8, 0x00, 0x3D,      # mov ax, 3D00h     open it
    0xCD, 0x21,            # int 21h
    0xB3, 0x28,            # mov bl, 40
    0x72, 0x05,            # jc make           not there: the first run
    0xBA, 0x26, 0x01,      # mov dx, later
    0xB3, 0x00,            # mov bl, 0
    0x31, 0xC9,            # make: xor cx, cx
    0xB4, 0x3C,            # mov ah, 3Ch       create [dx]
    0xCD, 0x21,            # int 21h
    0x88, 0xD8,            # mov al, bl
    0xB4, 0x4C,            # mov ah, 4Ch       exit al
    0xCD, 0x21,            # int 21h
]) + b"D:\\BTRAN\0" + b"D:\\BTEND\0"     # first at 11Dh, later at 126h


def host_tree(top):
    """{DOS name: a file's size or None for a directory} of the tree below top."""
    return {name: None if entry.directory else len(entry.data)
            for name, entry in tree.dos_names(top).items()}


class UnderDos(unittest.TestCase):
    """Unpacked into C:\\QUORLIX, set up as the guide says, run from C:\\."""

    # (command tail, exit code, what follows the status line); the quick
    # start has made the first poll.
    POLLS = [
        (b"POLL CRASH 2:280/1", 0, texts.already_there(b"C:\\MAIL\\OUTBOUND\\01180001.CLO")),
        (b"poll hold 21:1/100.3@othernet", 0,
         texts.created(b"C:\\MAIL\\OTHERNET\\00010064.PNT\\00000003.HLO")),
        (b"POLL CRASH 5:5/5@deltanet", 97, texts.UNKNOWN_DOMAIN),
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
                    for line in guide_batch(guide, "POLLNODE.BAT")]
        for name, lines in [("POLLNODE.BAT", pollnode),
                            ("MAILER.BAT", guide_batch(guide, "MAILER.BAT"))]:
            with open(os.path.join(s.d, name), "wb") as f:
                f.write("\r\n".join(lines + [""]).encode("ascii"))
        with open(os.path.join(s.d, "BT.COM"), "wb") as f:
            f.write(MAILER_STUB)
        cls.examples = guide_examples(guide)
        cls.quick = quick_start(guide)

        # The quick start as typed, on a system whose mailer has C:\MAIL:
        # its CD and COPY, then its poll in the folder the CD went to.
        cd, copy = [line.encode("ascii") for line in cls.quick["commands"]]
        program, _, tail = cls.quick["poll"].encode("ascii").partition(b" ")
        s.commands(b"MD C:\\MAIL", b"C:", cd, copy)
        cls.quick_run = s.run(tail, cwd=cd.partition(b" ")[2], program=program)
        s.commands(b"SET PATH=C:\\QUORLIX\\BIN;Z:\\")
        cls.poll_runs = [s.run(tail, program=b"QUORLIX") for tail, _, _ in cls.POLLS]
        cls.example_runs = [s.run(tail, program=b"QUORLIX") for tail, _, _ in cls.examples]
        # Started under DOS by mistake, the OS/2 program only says so.
        cls.os2_run = s.run(b"POLL CRASH 2:280/9", program=b"QUORLIX2")
        for i, (argument, _) in enumerate(cls.POLLNODE):
            s.commands(b"SET SAID=D:\\NODE%d.TXT" % i, b"CALL D:\\POLLNODE.BAT %s" % argument)
        # MAILER.BAT from D:, where it finds POLLNODE.BAT and the mailer.
        s.commands(b"SET SAID=D:\\MAILER.TXT", b"D:", b"CALL MAILER.BAT", b"C:")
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
                self.assertTrue(output.startswith(texts.BANNER))
                rest = output.partition(texts.STATUS_START)[2]
                self.assertTrue(rest.split(b"\r\n", 1)[1].startswith(line), output)

    def test_quick_start(self):
        self.assertEqual(self.quick_run.code, self.quick["code"])
        output = self.quick_run.output
        status = texts.status_text(b"Crash (2:280/1.0@)")
        self.assertIn(status + self.quick["said"] + b"\r\n", output)

    def test_guide_mailer_batch_file(self):
        # The stand-in mailer ran twice: its poll event, the polls, then the
        # mailer again, whose end ended the loop.
        self.assertEqual(self.read(self.d, "MAILER.TXT"),
                         b"Poll for 2:280/1 is in the outbound.\r\n"
                         b"Poll for 21:1/100@othernet is in the outbound.\r\n")
        for left in ("BTRAN", "BTEND"):
            self.assertTrue(os.path.exists(os.path.join(self.d, left)), left)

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
        self.assertIn(texts.created(b"C:\\MAIL\\OUTBOUND\\01180002.PNT\\00000001.CLO"), log)
        self.assertIn(texts.ILLEGAL_ADDRESS, log)

    def test_outbound_made(self):
        # Exactly the poll files the runs reported, empty, and the
        # directories that hold them; nothing else.
        outputs = [self.read(self.d, name) for name in os.listdir(self.d) if name.endswith(".TXT")]
        outputs.append(self.read(self.c, "QUORLIX", "POLL.LOG"))
        reported = {path.decode("ascii").upper() for output in outputs
                    for path in re.findall(message_pattern(texts.CREATED, rb"C:\\MAIL\\(\S+)"), output)}
        expected = {path: 0 for path in reported}
        for path in reported:
            parts = path.split("\\")
            for n in range(1, len(parts)):
                expected["\\".join(parts[:n]) + "\\"] = None
        self.assertIn("OUTBOUND\\01180001.CLO", expected)
        self.assertIn("OTHERNET\\00010064.PNT\\00000003.HLO", expected)
        self.assertEqual(host_tree(os.path.join(self.c, "MAIL")), expected)
        self.assertEqual(self.read(self.c, "QUORLIX", "BIN", "QUORLIX.CTL"),
                         self.read(self.c, "QUORLIX", "BIN", "SAMPLE.CTL"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
