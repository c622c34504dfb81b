#!/usr/bin/env python3
"""The places outside the build that name the Linux processors by hand
name those of platform/linux/processors.txt, no more and no fewer:
debian/control's Architecture line (Debian's tools read it as it stands)
and the archive lists of docs/unix.md, the user's guide QUORLIX.TXT and
the manual page quorlix.1 (texts a sysop reads without the source tree).
"""

import os
import re
import sys
import unittest

from harness import built
from harness.processors import PROCESSORS


def read(name):
    with open(os.path.join(built.TOP, name), encoding="utf-8") as f:
        return f.read()


class Named(unittest.TestCase):
    def test_debian_control_has_every_architecture(self):
        lines = [line for line in read("debian/control").splitlines()
                 if line.startswith("Architecture:")]
        self.assertEqual(lines, ["Architecture: " + " ".join(p.debian for p in PROCESSORS.values())])

    def test_docs_name_every_archive(self):
        archive = {"docs/unix.md": r"quorlix-[0-9.]+-linux-([a-z0-9_]+)\.tar\.gz",
                   "docs/QUORLIX.TXT": r"quorlix-[0-9.]+-linux-([a-z0-9_]+)\.tar\.gz",
                   "packaging/unix/quorlix.1":
                       r"quorlix\\-@QUORLIX_VERSION@\\-linux\\-([a-z0-9_]+)\.tar\.gz"}
        for name, pattern in archive.items():
            with self.subTest(name):
                self.assertEqual(sorted(set(re.findall(pattern, read(name)))), sorted(PROCESSORS))

    def test_unix_guide_table_has_every_architecture(self):
        # | Debian architecture | for | package | archive |
        rows = [line.split("|")[1].strip() for line in read("docs/unix.md").splitlines()
                if re.match(r"\| [a-z0-9]+ \| .* \| `quorlix_", line)]
        self.assertEqual(rows, [p.debian for p in PROCESSORS.values()])


if __name__ == "__main__":
    sys.exit(unittest.main())
