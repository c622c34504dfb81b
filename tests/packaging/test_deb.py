#!/usr/bin/env python3
"""The Debian packages as dpkg-buildpackage made them and a sysop gets them.

    test_deb.py --source <source tree> --texts <folder of unix_texts.py>
                --packages <folder of dpkg_build.py> --work <scratch folder>
                --architecture <Debian architecture> [--architecture ...]

For every architecture's package: its entries against the layout (names,
modes, owners, dates, link targets), its control fields, its program (the
processor's, static, without a .comment section) and texts, and lintian
--pedantic -I clean on its .changes, with a reason for every override.
The source package and every package are the same bytes when built
again. The package of this machine's architecture is then installed with
dpkg --root into a scratch root, where the installed program makes a poll
through /etc/quorlix/quorlix.ctl (run inside that root, with its own
/proc, by unshare); a changed configuration survives installing again,
and dpkg --purge leaves nothing. What cannot run here (lintian or a cross
compiler missing, not root) reports itself skipped.
"""

import gzip
import io
import os
import shutil
import struct
import sys
import tarfile
import unittest

from debian_root import make_root, poll, run, test_main
from harness.processors import PROCESSORS

ARGS = None

VERSION = "0.02-2"
# Thu, 31 Dec 2026 04:00:00 +0000, the date of the changelog's newest entry:
# every entry's date in the packages.
RELEASED = 1798689600
# The ELF machine of each architecture's program, as the processor table
# gives it.
MACHINES = {p.debian: p.machine for p in PROCESSORS.values()}

# Every entry of the package: directory, file with its mode, or link with
# its target.
FOLDERS = [".", "./etc", "./etc/quorlix", "./usr", "./usr/bin", "./usr/lib", "./usr/lib/quorlix",
           "./usr/share", "./usr/share/doc", "./usr/share/doc/quorlix",
           "./usr/share/doc/quorlix/examples", "./usr/share/lintian",
           "./usr/share/lintian/overrides", "./usr/share/man", "./usr/share/man/man1"]
FILES = {
    "./usr/lib/quorlix/quorlix": 0o755,
    "./etc/quorlix/quorlix.ctl": 0o644,
    "./usr/share/man/man1/quorlix.1.gz": 0o644,
    "./usr/share/doc/quorlix/copyright": 0o644,
    "./usr/share/doc/quorlix/changelog.Debian.gz": 0o644,
    "./usr/share/doc/quorlix/changelog.gz": 0o644,
    "./usr/share/doc/quorlix/quorlix.txt.gz": 0o644,
    "./usr/share/doc/quorlix/examples/sample.ctl": 0o644,
    "./usr/share/lintian/overrides/quorlix": 0o644,
}
LINKS = {
    "./usr/bin/quorlix": "../lib/quorlix/quorlix",
    "./usr/lib/quorlix/quorlix.ctl": "/etc/quorlix/quorlix.ctl",
}
# The gzipped texts and the unix_texts.py file each holds.
GZIPPED = {
    "./usr/share/man/man1/quorlix.1.gz": "quorlix.1",
    "./usr/share/doc/quorlix/quorlix.txt.gz": "quorlix.txt",
    "./usr/share/doc/quorlix/changelog.gz": "HISTORY",
}
# The one entry line of the configuration installed: the outbound of
# Debian's binkd ("domain fidonet /var/spool/ftn/outb 2").
CONFIGURATION_ENTRY = ["fidonet", "/var/spool/ftn/outb", "2"]
# Its opening comment: what an update does with it under dpkg.
CONFIGURATION_HEAD = [
    b"; quorlix.ctl - configuration of quorlix v0.02 (Unix)",
    b"; quorlix reads it through the link quorlix.ctl beside its program file.",
    b"; It starts as the sample (sample.ctl, with the documentation) with its",
    b"; first entry active only.  Edit it here: an update keeps your changes.",
    b"; dpkg asks before it replaces a file you changed, and cmake --install",
    b"; never replaces it.  See quorlix(1).",
    b";",
]


def package(architecture):
    return os.path.join(ARGS.packages, "quorlix_%s_%s.deb" % (VERSION, architecture))


def contents(deb):
    """{name: (TarInfo, bytes of a file)} of the package's files."""
    data = run(["dpkg-deb", "--fsys-tarfile", deb], check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        return {info.name: (info, tar.extractfile(info).read() if info.isfile() else None)
                for info in tar.getmembers()}


def control(deb):
    fields = {}
    for line in run(["dpkg-deb", "--field", deb], check=True).stdout.decode().split("\n"):
        if line and not line.startswith(" "):
            name, value = line.split(":", 1)
            fields[name] = value.strip()
    return fields


def text(name):
    with open(os.path.join(ARGS.texts, name), "rb") as f:
        return f.read()


def entry_lines(configuration):
    return [line.split() for line in configuration.decode("ascii").split("\n")
            if line and line[0] not in " ;%:"]


def native_architecture():
    return run(["dpkg", "--print-architecture"], check=True).stdout.decode().strip()


class EveryPackage(unittest.TestCase):
    def each(self, check):
        """check(architecture, package) for every architecture's package."""
        for architecture in ARGS.architecture:
            with self.subTest(architecture):
                deb = package(architecture)
                if not os.path.exists(deb):
                    self.skipTest("no package for %s (its cross compiler is missing)"
                                  % architecture)
                check(architecture, deb)

    def test_layout(self):
        def check(architecture, deb):
            entries = contents(deb)
            self.assertEqual(sorted(entries), sorted(FOLDERS + list(FILES) + list(LINKS)))
            for name, (info, _) in entries.items():
                if name in LINKS:
                    self.assertEqual((info.issym(), info.linkname), (True, LINKS[name]), name)
                else:
                    self.assertEqual((info.isdir(), info.mode),
                                     (name in FOLDERS, FILES.get(name, 0o755)), name)
                self.assertEqual((info.uid, info.gid, info.uname, info.gname),
                                 (0, 0, "root", "root"), name)
                self.assertEqual(info.mtime, RELEASED, name)
        self.each(check)

    def test_control(self):
        def check(architecture, deb):
            fields = control(deb)
            expected = {"Package": "quorlix", "Version": VERSION, "Architecture": architecture,
                        "Section": "net", "Priority": "optional", "Enhances": "binkd",
                        "Maintainer": "The Quorlix developers <quorlix@example.org>"}
            self.assertEqual({name: fields.get(name) for name in expected}, expected)
            self.assertEqual(set(fields) - set(expected), {"Installed-Size", "Description"})
            synopsis = fields["Description"]
            self.assertTrue(0 < len(synopsis) <= 60 and synopsis[0].islower(), synopsis)
            listed = run(["dpkg-deb", "--ctrl-tarfile", deb], check=True).stdout
            with tarfile.open(fileobj=io.BytesIO(listed)) as tar:
                conffiles = tar.extractfile("./conffiles").read()
            self.assertEqual(conffiles, b"/etc/quorlix/quorlix.ctl\n")
        self.each(check)

    def test_program(self):
        def check(architecture, deb):
            program = contents(deb)["./usr/lib/quorlix/quorlix"][1]
            self.assertEqual(program[:4], b"\x7fELF")
            self.assertEqual(struct.unpack_from("<H", program, 18)[0], MACHINES[architecture])
            path = os.path.join(ARGS.work, "quorlix-" + architecture)
            with open(path, "wb") as f:
                f.write(program)
            headers = run(["readelf", "--wide", "--program-headers", "--section-headers", path],
                          check=True).stdout.decode()
            self.assertNotIn("INTERP", headers)      # static: no loader named
            self.assertNotIn(".comment", headers)
            self.assertNotIn(".note", headers)
        self.each(check)

    def test_texts(self):
        def check(architecture, deb):
            entries = contents(deb)
            for name, source in GZIPPED.items():
                data = entries[name][1]
                # gzip -9n: no name (FLG 0), no time, the best compression.
                self.assertEqual((data[3], data[4:8], data[8]), (0, b"\0\0\0\0", 2), name)
                self.assertEqual(gzip.decompress(data), text(source), name)
            self.assertEqual(entries["./usr/share/doc/quorlix/examples/sample.ctl"][1],
                             text("sample.ctl"))
            configuration = entries["./etc/quorlix/quorlix.ctl"][1]
            self.assertEqual(configuration, text("quorlix.ctl"))
            self.assertEqual(configuration.split(b"\n")[:len(CONFIGURATION_HEAD)],
                             CONFIGURATION_HEAD)
            self.assertEqual(entry_lines(configuration), [CONFIGURATION_ENTRY])
            changelog = gzip.decompress(entries["./usr/share/doc/quorlix/changelog.Debian.gz"][1])
            self.assertTrue(changelog.startswith(b"quorlix (%s) " % VERSION.encode()))
            self.assertIn(b"  Thu, 31 Dec 2026 04:00:00 +0000\n", changelog)
        self.each(check)

    def test_copyright_is_the_licence(self):
        licence = text("LICENSE").decode("ascii")
        self.assertTrue(licence.startswith("MIT License\n\nCopyright (c) 2026 The Quorlix "
                                           "developers\n\nPermission "))

        def check(architecture, deb):
            copyright = contents(deb)["./usr/share/doc/quorlix/copyright"][1].decode("ascii")
            header, files, licence_paragraph = copyright.rstrip("\n").split("\n\n")
            self.assertEqual(header.split("\n")[0],
                             "Format: https://www.debian.org/doc/packaging-manuals/"
                             "copyright-format/1.0/")
            self.assertEqual(files.split("\n"), ["Files: *",
                                                 "Copyright: 2026 The Quorlix developers",
                                                 "License: Expat"])
            lines = licence_paragraph.split("\n")
            self.assertEqual(lines[0], "License: Expat")
            body = "\n".join("" if line == " ." else line[1:] for line in lines[1:])
            self.assertTrue(licence.endswith("\n\n" + body + "\n"))
        self.each(check)


class Lintian(unittest.TestCase):
    def test_pedantic_clean(self):
        if not shutil.which("lintian"):
            self.skipTest("lintian is not installed")
        changes = [os.path.join(ARGS.packages, "quorlix_%s_%s.changes" % (VERSION, a))
                   for a in ARGS.architecture]
        changes = [c for c in changes if os.path.exists(c)]
        done = run(["lintian", "--pedantic", "-I", "--fail-on", "error,warning,info,pedantic"]
                   + changes, timeout=600)
        said = done.stdout.decode()
        self.assertEqual(done.returncode, 0, said + done.stderr.decode())
        self.assertFalse([line for line in said.split("\n") if line[:2] in ("E:", "W:", "I:",
                                                                             "P:")], said)
        for overrides in ("debian/quorlix.lintian-overrides", "debian/source/lintian-overrides"):
            with open(os.path.join(ARGS.source, overrides)) as f:
                lines = f.read().rstrip("\n").split("\n")
            for i, line in enumerate(lines):
                if not line.startswith("#"):
                    self.assertTrue(i > 0 and lines[i - 1].startswith("# ")
                                    and (i < 2 or not lines[i - 2].startswith("#")),
                                    "%s: no one-line reason for %r" % (overrides, line))


class Reproducible(unittest.TestCase):
    def test_made_the_same_way_twice(self):
        """Built again, without the build's tests, into another folder: the
        source package and every binary package are the same bytes."""
        again = os.path.join(ARGS.work, "again")
        architectures = sum((["--architecture", a] for a in ARGS.architecture), [])
        done = run([sys.executable, os.path.join(ARGS.source, "packaging", "debian", "dpkg_build.py"), "--source", ARGS.source,
                    "--work", again] + architectures, timeout=1200,
                   env=dict(os.environ, DEB_BUILD_OPTIONS="nocheck"))
        self.assertEqual(done.returncode, 0, done.stdout.decode() + done.stderr.decode())
        made = sorted(name for name in os.listdir(ARGS.packages)
                      if name.endswith((".deb", ".dsc", ".tar.xz")))
        self.assertIn("quorlix_%s.dsc" % VERSION, made)
        self.assertIn("quorlix_0.02.orig.tar.xz", made)
        for name in made:
            with self.subTest(name):
                with open(os.path.join(ARGS.packages, name), "rb") as a, \
                        open(os.path.join(again, name), "rb") as b:
                    self.assertTrue(a.read() == b.read(), name + " differs")


class Installed(unittest.TestCase):
    """The package of this machine, installed with dpkg --root."""

    def setUp(self):
        self.deb = package(native_architecture())
        if not os.path.exists(self.deb):
            self.skipTest("no package for this machine's architecture")
        self.root = os.path.join(ARGS.work, "root")
        make_root(self, self.root)
        self.before = self.tree()

    def tree(self):
        """Every name in the root but dpkg's own records."""
        names = set()
        for folder, dirs, files in os.walk(self.root):
            relative = os.path.relpath(folder, self.root)
            if relative.startswith("var/lib/dpkg"):
                continue
            names.update(os.path.join(relative, name) for name in dirs + files)
        return names

    def dpkg(self, *words):
        done = run(["dpkg", "--root=" + self.root, "--force-unsafe-io"] + list(words))
        self.assertEqual(done.returncode, 0, done.stdout.decode() + done.stderr.decode())
        return done.stdout.decode()

    def path(self, relative):
        return os.path.join(self.root, relative)

    def test_install_poll_purge(self):
        self.dpkg("--install", self.deb)
        self.assertEqual(self.dpkg("--verify", "quorlix"), "")
        conffiles = run(["dpkg-query", "--root=" + self.root, "--showformat=${Conffiles}",
                         "--show", "quorlix"], check=True).stdout.decode()
        self.assertEqual(conffiles.split()[0], "/etc/quorlix/quorlix.ctl")
        poll(self, self.root)
        self.dpkg("--purge", "quorlix")
        self.assertEqual(self.tree() - {"var/spool/ftn/outb.001"}, self.before)

    def test_man_quorlix(self):
        if not shutil.which("man"):
            self.skipTest("man (man-db) is not installed")
        self.dpkg("--install", self.deb)
        page = run(["man", "-M", self.path("usr/share/man"), "quorlix"],
                   env=dict(os.environ, MANPAGER="cat", MANWIDTH="80"), check=True).stdout
        self.assertIn(b"quorlix - request a poll in a Binkley Style Outbound", page)

    def test_changed_configuration_survives_installing_again(self):
        self.dpkg("--install", self.deb)
        with open(self.path("etc/quorlix/quorlix.ctl"), "a") as f:
            f.write("othernet /var/spool/ftn/othernet 21\n")
        with open(self.path("etc/quorlix/quorlix.ctl"), "rb") as f:
            changed = f.read()
        self.dpkg("--install", self.deb)
        with open(self.path("etc/quorlix/quorlix.ctl"), "rb") as f:
            self.assertEqual(f.read(), changed)
        self.dpkg("--remove", "quorlix")
        self.assertTrue(os.path.isfile(self.path("etc/quorlix/quorlix.ctl")))
        self.dpkg("--purge", "quorlix")
        self.assertEqual(self.tree(), self.before)


if __name__ == "__main__":
    test_main("--source", "--texts", "--packages", "--work", many=["--architecture"])
