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

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

ARCHIVE = SOURCE = BUILD = None

PROGRAMS = ["BIN/QUORLIX.COM", "BIN/QUORLIX2.EXE", "BIN/QUORLIXW.EXE"]
# Each text of the archive and where the source tree keeps it.
TEXTS = {
    "FILE_ID.DIZ": "packaging/FILE_ID.DIZ",
    "APPINFO/QUORLIX.LSM": "packaging/QUORLIX.LSM",
    "BIN/SAMPLE.CTL": "docs/SAMPLE.CTL",
    "DOC/QUORLIX/QUORLIX.TXT": "docs/QUORLIX.TXT",
}

# What DOS takes in a short name without quarrel, upper case only.
SHORT_NAME = re.compile(r"^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$")

# A program that waits for a key never lets DOSBox end.
DOSBOX_TIMEOUT = 60

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests", "e2e", "dos"))
import dosbox  # noqa: E402


def members():
    with zipfile.ZipFile(ARCHIVE) as z:
        return {info.filename: (info, z.read(info)) for info in z.infolist()}


def lines_of(data):
    """The lines of a CR LF text, without their line ends."""
    return data.decode("ascii").split("\r\n")[:-1]


def messages():
    """Every text of core/messages.h, adjacent literals joined, escapes
    resolved, keyed by macro name."""
    with open(os.path.join(SOURCE, "core", "messages.h"), encoding="ascii") as f:
        source = f.read().replace("\\\n", " ")
    found = {}
    for name, body in re.findall(r"#define\s+(MSG_\w+)\s+((?:\"(?:[^\"\\]|\\.)*\"\s*)+)", source):
        text = "".join(re.findall(r"\"((?:[^\"\\]|\\.)*)\"", body))
        found[name] = text.replace("\\r", "\r").replace("\\n", "\n").replace("\\\\", "\\")
    return found, source


def version():
    banner = messages()[0]["MSG_BANNER"]
    return re.search(r"Quorlix v(\d+\.\d+) ", banner).group(1)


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
        for name, (info, _) in entries.items():
            for part in name.split("/"):
                self.assertRegex(part, SHORT_NAME, name)
            # Made under MS-DOS, stored or deflated, no ZIP64: what
            # PKUNZIP 2.04g and the unpackers of BBS software read.
            self.assertEqual(info.create_system, 0, name)
            self.assertIn(info.compress_type, (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED), name)
            self.assertLessEqual(info.extract_version, 20, name)
        # QUORLX02.ZIP for v0.02: the version's last two digits.
        digits = version().replace(".", "")
        self.assertEqual(os.path.basename(ARCHIVE), "QUORLX%s.ZIP" % digits[-2:])

    def test_programs_are_the_built_ones(self):
        entries = members()
        for name in PROGRAMS:
            with open(os.path.join(BUILD, os.path.basename(name)), "rb") as f:
                self.assertEqual(entries[name][1], f.read(), name)

    def test_texts_are_dos_text(self):
        entries = members()
        for name, kept in TEXTS.items():
            data = entries[name][1]
            self.assertTrue(data.endswith(b"\r\n"), name)
            self.assertNotRegex(data, rb"\r(?!\n)|(?<!\r)\n", name + ": a line end that is not CR LF")
            self.assertRegex(data, rb"^[\x20-\x7e\r\n]*$", name + ": only printable ASCII, no TABs")
            for number, line in enumerate(lines_of(data), 1):
                self.assertLessEqual(len(line), 79, "%s line %d" % (name, number))
            with open(os.path.join(SOURCE, kept), "rb") as f:
                self.assertEqual(data, f.read(), name + " differs from " + kept)


class Descriptions(unittest.TestCase):
    def test_file_id_diz(self):
        lines = lines_of(members()["FILE_ID.DIZ"][1])
        self.assertLessEqual(len(lines), 10)
        for line in lines:
            self.assertLessEqual(len(line), 45, line)
        self.assertRegex(lines[0], r"^Quorlix v%s\b" % re.escape(version()))

    def test_lsm_entry(self):
        lines = lines_of(members()["APPINFO/QUORLIX.LSM"][1])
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
        self.assertEqual(fields["Version"], version())
        self.assertEqual(fields["Author"], "The Quorlix developers")
        self.assertRegex(fields["Entered-date"], r"^\d{4}-\d\d-\d\d$")


class Guide(unittest.TestCase):
    def setUp(self):
        entries = members()
        self.guide = lines_of(entries["DOC/QUORLIX/QUORLIX.TXT"][1])
        self.sample = lines_of(entries["BIN/SAMPLE.CTL"][1])

    def test_shows_every_message(self):
        text = "\n".join(self.guide)
        found, _ = messages()
        extra = ["Quorlix needs an 80386 or later processor.\r\n",
                 "QUORLIX2.EXE needs OS/2; under DOS use QUORLIX.COM.\r\n"]
        for message in list(found.values()) + extra:
            for line in message.split("\r\n"):
                for piece in re.split(r"%0?\d*[sdx]", line):
                    if piece.strip():
                        self.assertTrue(piece.strip() in text, "not in the guide: %r" % piece)

    def test_lists_every_exit_code(self):
        _, source = messages()
        codes = {int(n) for n in re.findall(r"exit\w+\s*=\s*(\d+)", source)} | {255}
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


def run_dosbox(c, d, batch):
    """Runs batch (lines) as D:\\RUN.BAT in one DOSBox session with the
    host folders c and d as drives C: and D:."""
    with open(os.path.join(d, "RUN.BAT"), "wb") as f:
        f.write(b"\r\n".join(batch + [b"EXIT"]) + b"\r\n")
    conf = os.path.join(os.path.dirname(d), "dosbox.conf")
    with open(conf, "w") as f:
        f.write(dosbox.configuration(['mount c "%s"' % c, 'mount d "%s"' % d]))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
               HOME=os.path.dirname(d))
    # DOSBox ends with 0 whatever the programs returned: the batch file
    # leaves the exit codes behind instead.
    subprocess.run(["dosbox", "-conf", conf], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=DOSBOX_TIMEOUT, check=False)


def exit_code_batch():
    # IF ERRORLEVEL n holds for every code of n or more: the last SET of the
    # rising chain leaves the exact code.
    lines = [b"@ECHO OFF", b"SET Q=none"]
    lines += [b"IF ERRORLEVEL %d SET Q=%d" % (n, n) for n in range(256)]
    lines.append(b"ECHO %Q%>%1")
    return b"\r\n".join(lines) + b"\r\n"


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
    found = {}
    for folder, dirs, files in os.walk(top):
        rel = os.path.relpath(folder, top)
        prefix = "" if rel == "." else rel.replace(os.sep, "\\").upper() + "\\"
        for name in dirs:
            found[prefix + name.upper() + "\\"] = None
        for name in files:
            found[prefix + name.upper()] = os.path.getsize(os.path.join(folder, name))
    return found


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
        cls.root = tempfile.mkdtemp(prefix="quorlix-pkg-")
        c, d = os.path.join(cls.root, "c"), os.path.join(cls.root, "d")
        os.makedirs(os.path.join(c, "QUORLIX"))
        os.makedirs(d)
        with zipfile.ZipFile(ARCHIVE) as z:
            z.extractall(os.path.join(c, "QUORLIX"))
            guide = lines_of(z.read("DOC/QUORLIX/QUORLIX.TXT"))
        # DOSBox's shell loses the redirection of a whole batch file as soon
        # as a command in it redirects its own output, so each ECHO of the
        # example says its piece into the file the case names instead.
        pollnode = [line + " >> %SAID%" if line.startswith("ECHO ") else line
                    for line in guide_blocks(guide, "@ECHO OFF")[0]]
        with open(os.path.join(d, "POLLNODE.BAT"), "wb") as f:
            f.write("\r\n".join(pollnode + [""]).encode("ascii"))
        with open(os.path.join(d, "RC.BAT"), "wb") as f:
            f.write(exit_code_batch())
        cls.examples = guide_examples(guide)

        batch = [b"@ECHO OFF",
                 b"MD C:\\MAIL",
                 b"COPY C:\\QUORLIX\\BIN\\SAMPLE.CTL C:\\QUORLIX\\BIN\\QUORLIX.CTL > NUL",
                 b"SET PATH=C:\\QUORLIX\\BIN;Z:\\",
                 b"C:",
                 b"CD \\"]
        for i, (tail, _, _) in enumerate(cls.POLLS):
            batch += [b"QUORLIX %s > D:\\OUT%d.TXT" % (tail, i),
                      b"CALL D:\\RC.BAT D:\\RC%d.TXT" % i]
        for i, (tail, _, _) in enumerate(cls.examples):
            batch += [b"QUORLIX %s > D:\\EX%d.TXT" % (tail, i),
                      b"CALL D:\\RC.BAT D:\\RCEX%d.TXT" % i]
        # Started under DOS by mistake, the OS/2 program only says so.
        batch += [b"QUORLIX2 POLL CRASH 2:280/9 > D:\\OS2.TXT",
                  b"CALL D:\\RC.BAT D:\\RCOS2.TXT"]
        for i, (argument, _) in enumerate(cls.POLLNODE):
            batch += [b"SET SAID=D:\\NODE%d.TXT" % i,
                      b"CALL D:\\POLLNODE.BAT %s" % argument]
        run_dosbox(c, d, batch)
        cls.c, cls.d = c, d

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def read(self, *path):
        with open(os.path.join(*path), "rb") as f:
            return f.read()

    def test_polls_with_the_sample_configuration(self):
        for i, (tail, code, line) in enumerate(self.POLLS):
            with self.subTest(tail=tail):
                output = self.read(self.d, "OUT%d.TXT" % i)
                self.assertEqual(self.read(self.d, "RC%d.TXT" % i), b"%d\r\n" % code)
                self.assertTrue(output.startswith(b"\r\n\r\nQuorlix v%s " % version().encode()))
                rest = output.partition(b"Command/Flavour : Poll / ")[2]
                self.assertTrue(rest.split(b"\r\n", 1)[1].startswith(line + b"\r\n"), output)

    def test_guide_examples(self):
        for i, (tail, code, pattern) in enumerate(self.examples):
            with self.subTest(tail=tail):
                self.assertEqual(self.read(self.d, "RCEX%d.TXT" % i), b"%d\r\n" % code)
                self.assertRegex(self.read(self.d, "EX%d.TXT" % i), pattern)

    def test_os2_program_under_dos(self):
        self.assertEqual(self.read(self.d, "OS2.TXT"),
                         b"QUORLIX2.EXE needs OS/2; under DOS use QUORLIX.COM.\r\n")
        self.assertEqual(self.read(self.d, "RCOS2.TXT"), b"255\r\n")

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
