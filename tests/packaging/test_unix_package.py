#!/usr/bin/env python3
"""The Unix release archive as a sysop gets it.

Checks its layout (one folder, fixed owners, modes and dates, the program
as built, Unix text, the licence and the history, the guide for Unix),
that it is made the same way twice, and the manual page (lint by mandoc
and groff; every message and exit code shown); then unpacks it and does
what the manual page tells a sysop to do: install, configure, poll, the
crontab line and the script example, with the paths moved into a scratch
folder.

CTest gives the archive in QUORLIX_TGZ, the program it must hold in
QUORLIX and the folder of the Unix texts it is made from in
QUORLIX_UNIX_TEXTS. The archive of another processor's program
(QUORLIX_PROCESSOR names that processor, as the archive's name does: a
name of platform/linux/processors.txt) is checked for its layout (the test class
Layout, named as the argument); where that program was not built
(QUORLIX_TGZ empty), the test ends with 77, skipped.
"""

import calendar
import os
import platform
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest

from harness import built, texts

PROGRAM = built.program("QUORLIX", "build/quorlix")
ARCHIVE = built.program("QUORLIX_TGZ", "build/quorlix-%s-%s-%s.tar.gz" % (
    texts.VERSION, platform.system().lower(), platform.machine()))
SOURCE = built.TOP
TEXTS = built.program("QUORLIX_UNIX_TEXTS", "build/packaging/unix/texts")
SKIP = built.SKIP
RUN_TIMEOUT = 30

# The date the release's entries carry.
RELEASE_DATE = "2026-12-22"
TOP = "quorlix-" + texts.VERSION
FILES = {"quorlix": 0o755, "quorlix.1": 0o644, "quorlix.txt": 0o644, "sample.ctl": 0o644,
         "LICENSE": 0o644, "HISTORY": 0o644}


def unix(text):
    """A text of the programs as the Unix program writes it, as text."""
    return texts.unix(text).decode("ascii")


BANNER = unix(texts.BANNER)

# What the Unix program writes, templates as they stand: every message but
# the DOS processor check and the DOS stubs of the other programs, its
# --version line, and the status line of each flavour.
MESSAGES = [texts.BANNER, texts.USAGE, texts.VERSION_LINE, texts.ILLEGAL_ADDRESS,
            texts.NO_CONFIG, texts.UNKNOWN_DOMAIN, texts.NO_DIRECTORY, texts.ALREADY_THERE,
            texts.NOT_CREATED, texts.CREATED] + [texts.STATUS.replace(b"%s", flavour, 1)
                                                 for flavour in texts.FLAVOURS]
# Its exit codes: 255 is only the processor check's and the stubs'.
EXIT_CODES = set(texts.EXIT_CODES) - {255}


def members():
    with tarfile.open(ARCHIVE) as tar:
        return {info.name: (info, tar.extractfile(info).read() if info.isfile() else None)
                for info in tar.getmembers()}


def manual():
    return members()[TOP + "/quorlix.1"][1].decode("ascii")


def plain(roff):
    """The manual page's source with the font changes and escapes taken out."""
    text = re.sub(r"\\f[BIRP]", "", roff)
    return text.replace("\\-", "-").replace("\\&", "").replace("\\(aq", "'").replace("\\e", "\\")


def blocks(roff):
    """The no-fill examples of the manual page (.nf to .fi), as text lines."""
    return [plain(b).strip("\n").split("\n") for b in re.findall(r"^\.nf\n(.*?)^\.fi$", roff,
                                                                   re.M | re.S)]


def section(roff, name):
    return roff.split(".SH " + name + "\n", 1)[1].split("\n.SH ", 1)[0]


class Layout(unittest.TestCase):
    def test_names_owners_modes_dates(self):
        entries = members()
        self.assertEqual(sorted(entries), [TOP] + sorted(TOP + "/" + n for n in FILES))
        released = calendar.timegm(time.strptime(RELEASE_DATE + " 00:02", "%Y-%m-%d %H:%M"))
        for name, (info, _) in entries.items():
            mode = 0o755 if info.isdir() else FILES[name.split("/", 1)[1]]
            self.assertTrue(info.isdir() or info.isfile(), name)
            self.assertEqual((info.mode, info.uid, info.gid, info.uname, info.gname),
                             (mode, 0, 0, "root", "root"), name)
            self.assertEqual(info.mtime, released, name)
        processor = os.environ.get("QUORLIX_PROCESSOR")
        system = ("linux", processor) if processor else (platform.system().lower(),
                                                         platform.machine())
        self.assertEqual(os.path.basename(ARCHIVE), "quorlix-%s-%s-%s.tar.gz" % (
            (texts.VERSION,) + system))

    def test_program_is_the_built_one(self):
        with open(PROGRAM, "rb") as f:
            self.assertEqual(members()[TOP + "/quorlix"][1], f.read())

    def test_texts_are_unix_text(self):
        entries = members()
        for name in ("quorlix.1", "quorlix.txt", "sample.ctl", "LICENSE", "HISTORY"):
            data = entries[TOP + "/" + name][1]
            self.assertTrue(data.endswith(b"\n"), name)
            self.assertNotIn(b"\r", data, name)
            self.assertNotIn(b"@QUORLIX_", data, name)
        for name, source in (("LICENSE", "LICENSE"), ("HISTORY", "packaging/HISTORY.TXT")):
            with open(os.path.join(SOURCE, source), "rb") as f:
                self.assertEqual(entries[TOP + "/" + name][1], f.read().replace(b"\r\n", b"\n"))
        for number, line in enumerate(entries[TOP + "/sample.ctl"][1].split(b"\n"), 1):
            self.assertLessEqual(len(line), 79, "sample.ctl line %d" % number)

    def test_guide_for_unix(self):
        """It starts with the Unix quick start and quotes the sample.ctl
        beside it; the rest is the guide."""
        entries = members()
        guide = entries[TOP + "/quorlix.txt"][1].decode("ascii").split("\n")
        quick_start = next(i for i, line in enumerate(guide) if line.startswith("Quick start"))
        self.assertTrue(guide[quick_start].startswith("Quick start (Unix"), guide[quick_start])
        quote = guide.index("The sample configuration, sample.ctl, reads:") + 2
        sample = entries[TOP + "/sample.ctl"][1].decode("ascii").rstrip("\n").split("\n")
        # It installs the package and shows the entry the package's
        # configuration keeps, the sample's first.
        first_entry = next(line for line in sample if line and line[0] not in " ;%:")
        quick = guide[quick_start:guide.index("Contents")]
        self.assertIn("       dpkg -i quorlix_0.02-2_amd64.deb", quick)
        self.assertIn("       " + first_entry, quick)
        self.assertEqual(guide[quote:quote + len(sample) + 1],
                         [("  " + line).rstrip() for line in sample] + [""])
        with open(os.path.join(SOURCE, "docs", "QUORLIX.TXT"), "rb") as f:
            dos = f.read().decode("ascii").split("\r\n")
        self.assertEqual(guide[guide.index("Contents"):quote - 2],
                         dos[dos.index("Contents"):dos.index("The sample configuration, "
                                                             "BIN\\SAMPLE.CTL, reads:")])

    def test_made_the_same_way_twice(self):
        again = os.path.join(built.case_folder(self), "again.tar.gz")
        subprocess.run([sys.executable, os.path.join(SOURCE, "packaging", "unix", "package.py"),
                        "--output", again, "--version", texts.VERSION, "--date", RELEASE_DATE,
                        "--program", PROGRAM, "--texts", TEXTS], check=True, timeout=60)
        with open(ARCHIVE, "rb") as a, open(again, "rb") as b:
            self.assertEqual(a.read(), b.read())


class ManualPage(unittest.TestCase):
    def test_lint(self):
        ran = False
        with tempfile.NamedTemporaryFile("w", suffix=".1") as page:
            page.write(manual())
            page.flush()
            for command in (["mandoc", "-T", "lint", "-W", "warning", page.name],
                            ["groff", "-man", "-ww", "-z", page.name]):
                if shutil.which(command[0]):
                    ran = True
                    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                          timeout=60)
                    self.assertEqual((done.returncode, done.stdout.decode()), (0, ""), command[0])
        if not ran:
            self.skipTest("neither mandoc nor groff is installed")

    def test_shows_every_message(self):
        text = plain(manual())
        for message in MESSAGES:
            for line in unix(message).split("\n"):
                line = line.replace("(%d:%d/%d.%d@%s)", "(zone:net/node.point@DOMAIN)")
                line = line.replace("%s", "path")
                if line.strip():
                    self.assertTrue(line.strip() in text,
                                    "not in the manual page: %r" % line.strip())

    def test_lists_every_exit_code(self):
        listed = {int(n) for n in re.findall(r"^\.TP\n\.B (\d+)$", section(manual(), "EXIT STATUS"),
                                             re.M)}
        self.assertEqual(listed, EXIT_CODES)

    def test_sections(self):
        names = re.findall(r"^\.SH (.*)$", manual(), re.M)
        self.assertEqual(names, ["NAME", "SYNOPSIS", "DESCRIPTION", "ARGUMENTS", "OPTIONS",
                                 "CONFIGURATION FILE", "NAMES MADE", "OUTPUT", "EXIT STATUS",
                                 "FILES", "EXAMPLES", "SEE ALSO"])


# The status line of the manual page's first poll.
FIRST_POLL = texts.status(b"Crash", 2, 280, 1, 0)


class AsTheManualSays(unittest.TestCase):
    """The examples of the archive's installation, cron and a script in the
    manual page, run with /opt, /usr/local, /var/log and /var/spool/ftn in a
    scratch folder, as cron runs a job; the package's /usr/bin/quorlix is
    the archive's link there."""

    def setUp(self):
        self.root = str(built.case_folder(self))
        for sub in ("opt", "bin", "log/binkd", "spool"):
            os.makedirs(os.path.join(self.root, sub))
        shutil.copy(ARCHIVE, self.root)
        self.roff = manual()

    def moved(self, line):
        for system, here in (("/opt", "opt"), ("/usr/local/bin", "bin"),
                             ("/usr/local/share", "share"), ("/usr/bin/quorlix", "bin/quorlix"),
                             ("/var/log", "log"), ("/var/spool/ftn", "spool")):
            line = line.replace(system, os.path.join(self.root, here))
        return line

    def shell(self, lines):
        env = {"PATH": "%s/bin:/usr/bin:/bin" % self.root, "HOME": self.root, "SHELL": "/bin/sh"}
        return subprocess.run(["/bin/sh", "-c", "\n".join(lines)], cwd=self.root, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, start_new_session=True,
                              timeout=RUN_TIMEOUT)

    def block(self, first):
        return next(b for b in blocks(self.roff) if b[0].startswith(first))

    def spool(self, relative):
        return os.path.join(self.root, "spool", relative)

    def install(self):
        """The installation example, with the sysop's edit of QUORLIX.CTL
        after the copy."""
        lines = [self.moved(line) for line in self.block("tar -xzf")]
        at = next(i for i, line in enumerate(lines) if line.startswith("cp sample.ctl")) + 1
        lines.insert(at, "sed -i 's|/var/spool/ftn|%s/spool|' QUORLIX.CTL" % self.root)
        return self.shell(lines)

    def test_install_and_poll(self):
        done = self.install()
        path = self.spool("outb/01180001.clo")
        self.assertEqual(done.stdout.decode(),
                         BANNER + unix(FIRST_POLL + texts.created(path.encode())))
        self.assertEqual(done.returncode, 0)
        self.assertEqual(os.path.getsize(path), 0)
        self.assertTrue(os.path.isfile(os.path.join(self.root, "share/man/man1/quorlix.1")))
        # The polls the manual page shows for its configuration.
        for address, relative in (("1:105/42", "outb.001/0069002a.clo"),
                                  ("21:1/100@othernet", "othernet/00010064.clo"),
                                  ("22:1/1@othernet", "othernet.016/00010001.clo"),
                                  ("2:280/1.5", "outb/01180001.pnt/00000005.clo")):
            with self.subTest(address):
                done = self.shell(["quorlix POLL crash " + address])
                self.assertEqual(done.returncode, 0, done.stdout)
                self.assertTrue(os.path.isfile(self.spool(relative)), relative)

    def test_crontab_lines(self):
        self.install()
        # The report to /dev/null: a poll there mails nothing, a failure
        # its messages.
        # The user's crontab and /etc/cron.d, whose line names the user
        # after the five time fields.
        for line, fields in ((self.block("30 2 * * * /usr")[0], 5),
                             (self.block("# /etc/cron.d/quorlix")[1], 6)):
            command = self.moved(line.split(None, fields)[fields])
            self.assertEqual(self.shell([command]).stdout, b"")
            done = self.shell([command.replace("2:280/1", "5:1/1@nonet")])
            self.assertEqual((done.returncode, done.stdout),
                             (97, unix(texts.UNKNOWN_DOMAIN).encode()))
        # Every message in the log.
        line = self.block("30 2 * * * (date")[0]
        command = self.moved(line.split(None, 5)[5])
        self.assertEqual(self.shell([command]).stdout, b"")
        with open(os.path.join(self.root, "log", "binkd", "quorlix.log")) as f:
            log = f.read()
        path = self.spool("outb/01180001.clo")
        said = BANNER + unix(FIRST_POLL + texts.already_there(path.encode()))
        self.assertTrue(log.endswith(said), log)
        self.assertEqual(len(log.split("\n")), 1 + len(BANNER.split("\n")) + 2)   # date first

    def test_script_example(self):
        self.install()
        script = [self.moved(line)
                  for line in self.block("/usr/bin/quorlix POLL crash 2:280/1 >>")]
        self.assertEqual(self.shell(script).stdout, b"")
        shutil.rmtree(self.spool(""))   # the outbound's parent gone
        self.assertEqual(self.shell(script).stdout, b"no poll made for 2:280/1\n")


def main():
    if os.environ.get("QUORLIX_PROCESSOR") and not os.environ.get("QUORLIX_TGZ"):
        print("skipped: the program was not built (its cross compiler is missing)")
        sys.exit(SKIP)
    built.run_tests()


if __name__ == "__main__":
    main()
