#!/usr/bin/env python3
"""The Debian packages as a sysop gets them.

    test_deb.py --source <source tree> --texts <folder of unix_texts.py>
                --work <scratch folder>
                --package <architecture> <package> <program> [--package ...]

For every package: its entries against the layout (names, modes, owners,
dates, link targets), its control fields, its program and texts, lintian
--fail-on error,warning with a reason for every override, and the same
bytes when built again. The package of this machine's architecture is then
installed with dpkg --root into a scratch root, where the installed
program makes a poll through /etc/quorlix/quorlix.ctl (run inside that
root, with its own /proc, by unshare); a changed configuration survives
installing again, and dpkg --purge leaves nothing. What cannot run here
(lintian missing, not root) reports itself skipped.
"""

import argparse
import gzip
import io
import os
import shutil
import struct
import subprocess
import sys
import tarfile
import unittest

from harness import texts

ARGS = None
SKIP = 77
TIMEOUT = 120

VERSION = "0.02-1"
# 2026-12-22 00:02 UTC, the release date at the version's time.
RELEASED = 1797897720
# The ELF machine of each architecture's program.
MACHINES = {"amd64": 62, "arm64": 183, "armhf": 40, "i386": 3, "riscv64": 243}

# Every entry of the package: directory, file with its mode, or link with
# its target.
FOLDERS = [".", "./etc", "./etc/quorlix", "./usr", "./usr/bin", "./usr/lib", "./usr/lib/quorlix",
           "./usr/share", "./usr/share/doc", "./usr/share/doc/quorlix", "./usr/share/lintian",
           "./usr/share/lintian/overrides", "./usr/share/man", "./usr/share/man/man1"]
FILES = {
    "./usr/lib/quorlix/quorlix": 0o755,
    "./etc/quorlix/quorlix.ctl": 0o644,
    "./usr/share/man/man1/quorlix.1.gz": 0o644,
    "./usr/share/doc/quorlix/copyright": 0o644,
    "./usr/share/doc/quorlix/changelog.Debian.gz": 0o644,
    "./usr/share/doc/quorlix/changelog.gz": 0o644,
    "./usr/share/doc/quorlix/quorlix.txt.gz": 0o644,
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


def run(command, timeout=TIMEOUT, **options):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=timeout, **options)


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


class EveryPackage(unittest.TestCase):
    def each(self, check):
        """check(architecture, package, program) for every package."""
        for architecture, deb, program in ARGS.package:
            with self.subTest(architecture):
                check(architecture, deb, program)

    def test_layout(self):
        def check(architecture, deb, _):
            self.assertEqual(os.path.basename(deb), "quorlix_%s_%s.deb" % (VERSION, architecture))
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
        def check(architecture, deb, _):
            fields = control(deb)
            expected = {"Package": "quorlix", "Version": VERSION, "Architecture": architecture,
                        "Section": "net", "Priority": "optional", "Enhances": "binkd",
                        "Maintainer": "The Quorlix developers <quorlix@example.org>"}
            self.assertEqual({name: fields.get(name) for name in expected}, expected)
            self.assertEqual(set(fields) - set(expected), {"Installed-Size", "Description"})
            synopsis = fields["Description"]
            self.assertTrue(0 < len(synopsis) <= 60 and synopsis[0].islower(), synopsis)
            size = sum(len(data) for _, data in contents(deb).values() if data is not None)
            self.assertTrue(size / 1024 < int(fields["Installed-Size"]) < size / 1024 + 30,
                            fields["Installed-Size"])
            listed = run(["dpkg-deb", "--ctrl-tarfile", deb], check=True).stdout
            with tarfile.open(fileobj=io.BytesIO(listed)) as tar:
                conffiles = tar.extractfile("./conffiles").read()
            self.assertEqual(conffiles, b"/etc/quorlix/quorlix.ctl\n")
        self.each(check)

    def test_program_and_texts(self):
        def check(architecture, deb, program):
            entries = contents(deb)
            installed = entries["./usr/lib/quorlix/quorlix"][1]
            with open(program, "rb") as f:
                self.assertEqual(installed, f.read())
            self.assertEqual(installed[:4], b"\x7fELF")
            self.assertEqual(struct.unpack_from("<H", installed, 18)[0], MACHINES[architecture])
            for name, source in GZIPPED.items():
                data = entries[name][1]
                # gzip -9n: no name (FLG 0), no time, the best compression.
                self.assertEqual((data[3], data[4:8], data[8]), (0, b"\0\0\0\0", 2), name)
                self.assertEqual(gzip.decompress(data), text(source), name)
            configuration = entries["./etc/quorlix/quorlix.ctl"][1]
            self.assertEqual(entry_lines(configuration), [CONFIGURATION_ENTRY])
            changelog = gzip.decompress(entries["./usr/share/doc/quorlix/changelog.Debian.gz"][1])
            self.assertTrue(changelog.startswith(b"quorlix (%s) " % VERSION.encode()))
            self.assertIn(b"  Tue, 22 Dec 2026 00:02:00 +0000\n", changelog)
        self.each(check)

    def test_copyright_is_the_licence(self):
        licence = text("LICENSE").decode("ascii")
        self.assertTrue(licence.startswith("MIT License\n\nCopyright (c) 2026 The Quorlix "
                                           "developers\n\nPermission "))

        def check(architecture, deb, _):
            copyright = contents(deb)["./usr/share/doc/quorlix/copyright"][1].decode("ascii")
            header, files = copyright.split("\n\n")
            self.assertEqual(header.split("\n")[0],
                             "Format: https://www.debian.org/doc/packaging-manuals/"
                             "copyright-format/1.0/")
            lines = files.rstrip("\n").split("\n")
            self.assertEqual(lines[:3], ["Files: *", "Copyright: 2026 The Quorlix developers",
                                         "License: Expat"])
            body = "\n".join("" if line == " ." else line[1:] for line in lines[3:])
            self.assertTrue(licence.endswith("\n\n" + body + "\n"))
        self.each(check)

    def test_lintian(self):
        if not shutil.which("lintian"):
            self.skipTest("lintian is not installed")
        done = run(["lintian", "--fail-on", "error,warning"] + [deb for _, deb, _ in ARGS.package],
                   timeout=600)
        said = done.stdout.decode()
        self.assertEqual(done.returncode, 0, said + done.stderr.decode())
        self.assertFalse([line for line in said.split("\n") if line[:2] in ("E:", "W:")], said)

        def check(architecture, deb, _):
            overrides = contents(deb)["./usr/share/lintian/overrides/quorlix"][1].decode()
            lines = overrides.rstrip("\n").split("\n")
            for i, line in enumerate(lines):
                if not line.startswith("#"):
                    self.assertTrue(i > 0 and lines[i - 1].startswith("# ")
                                    and (i < 2 or not lines[i - 2].startswith("#")),
                                    "no one-line reason for %r" % line)
        self.each(check)

    def test_made_the_same_way_twice(self):
        script = os.path.join(ARGS.source, "packaging", "debian", "deb.py")

        def check(architecture, deb, program):
            again = os.path.join(ARGS.work, "again-" + architecture)
            shutil.rmtree(again, ignore_errors=True)
            os.makedirs(again)
            output = os.path.join(again, os.path.basename(deb))
            run([sys.executable, script, "--program", program, "--architecture", architecture,
                 "--texts", ARGS.texts, "--version", texts.VERSION, "--date", "2026-12-22",
                 "--tree", os.path.join(again, "tree"), "--output", output], check=True)
            with open(deb, "rb") as a, open(output, "rb") as b:
                self.assertEqual(a.read(), b.read())
        self.each(check)


class Installed(unittest.TestCase):
    """The package of this machine, installed with dpkg --root."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("dpkg installs as root only")
        native = run(["dpkg", "--print-architecture"], check=True).stdout.decode().strip()
        self.deb = next((deb for architecture, deb, _ in ARGS.package if architecture == native),
                        None)
        if not self.deb:
            self.skipTest("no package for %s" % native)
        self.root = os.path.join(ARGS.work, "root")
        shutil.rmtree(self.root, ignore_errors=True)
        for folder in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/spool/ftn/outb", "proc"):
            os.makedirs(os.path.join(self.root, folder))
        open(os.path.join(self.root, "var/lib/dpkg/status"), "w").close()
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

    def inside(self, *command):
        """A command run with the scratch root as /, and a /proc of its own."""
        if not shutil.which("unshare"):
            self.skipTest("unshare (util-linux) is not installed")
        done = run(["unshare", "--mount", "--pid", "--fork", "--mount-proc",
                    "--root=" + self.root] + list(command))
        if done.stderr.startswith(b"unshare: "):   # no namespaces for us here
            self.skipTest(done.stderr.decode().strip())
        return done

    def path(self, relative):
        return os.path.join(self.root, relative)

    def test_install_poll_purge(self):
        self.dpkg("--install", self.deb)
        self.assertEqual(self.dpkg("--verify", "quorlix"), "")
        conffiles = run(["dpkg-query", "--root=" + self.root, "--showformat=${Conffiles}",
                         "--show", "quorlix"], check=True).stdout.decode()
        self.assertEqual(conffiles.split()[0], "/etc/quorlix/quorlix.ctl")
        # The program through the link in /usr/bin, as cron names it.
        for address, flow in (("2:280/1", "var/spool/ftn/outb/01180001.clo"),
                              ("1:105/42", "var/spool/ftn/outb.001/0069002a.clo")):
            done = self.inside("/usr/bin/quorlix", "POLL", "crash", address)
            said = done.stdout.decode() + done.stderr.decode()
            self.assertEqual(done.returncode, 0, said)
            self.assertIn("Successfully created pollfile /%s\n" % flow, said)
            self.assertEqual(os.path.getsize(self.path(flow)), 0)
            os.remove(self.path(flow))   # as binkd does after the call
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


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("--source", "--texts", "--work"):
        parser.add_argument(option, required=True)
    parser.add_argument("--package", nargs=3, action="append", required=True,
                        metavar=("ARCHITECTURE", "PACKAGE", "PROGRAM"))
    ARGS, rest = parser.parse_known_args()
    os.makedirs(ARGS.work, exist_ok=True)
    result = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIP if result.skipped else 0)


if __name__ == "__main__":
    main()
