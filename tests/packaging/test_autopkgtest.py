#!/usr/bin/env python3
"""The package's autopkgtest (debian/tests), run as Debian's CI runs it:
autopkgtest with its null runner, against the package installed.

    test_autopkgtest.py --packages <folder of dpkg_build.py> --work <folder>

The null runner installs the package and the tests' dependencies into the
system it runs on. Here that system is a copy-on-write copy of this
machine: an overlay over / in a mount namespace of its own (with its own
/proc, /tmp and /run, and a network namespace with only the loopback),
so that nothing is installed into this machine itself. The copy's apt
keeps only the package's own local repository that autopkgtest makes:
the tests' other dependency, binkd, is installed here already. Skipped
where autopkgtest, binkd, the package or namespaces are missing, or where
the test is not root.
"""

import os
import shutil
import subprocess
import unittest

from debian_root import test_main

ARGS = None
VERSION = "0.02-2"
TIMEOUT = 600

# Run inside the namespaces, as root: the overlay root R in the tmpfs $1,
# the package $2 and the source tree $3 copied in, autopkgtest run there.
SCRIPT = r'''
set -eu
mount --make-rprivate /
mount -t tmpfs tmpfs "$1"
mkdir "$1/upper" "$1/work" "$1/root"
R=$1/root
mount -t overlay overlay -o "lowerdir=/,upperdir=$1/upper,workdir=$1/work" "$R"
mountpoint -q "$R"
mount --rbind /dev "$R/dev"
mount -t proc proc "$R/proc"
mount -t tmpfs tmpfs "$R/tmp"
mount -t tmpfs tmpfs "$R/run"
ip link set lo up
rm -f "$R/etc/apt/sources.list" "$R"/etc/apt/sources.list.d/*
mkdir "$R/tmp/in"
cp "$2" "$R/tmp/in/"
cp -r "$3" "$R/tmp/in/source"
status=0
chroot "$R" autopkgtest --output-dir /tmp/out "/tmp/in/${2##*/}" /tmp/in/source -- null \
    || status=$?
cp "$R/tmp/out/summary" "$4"
exit $status
'''


class Autopkgtest(unittest.TestCase):
    def test_against_the_installed_package(self):
        if os.geteuid() != 0:
            self.skipTest("the overlay root needs root")
        for tool in ("autopkgtest", "unshare", "ip"):
            if not shutil.which(tool):
                self.skipTest("%s is not installed" % tool)
        if not shutil.which("binkd", path=os.environ.get("PATH", "") + ":/usr/sbin"):
            self.skipTest("binkd, a dependency of the tests, is not installed")
        native = subprocess.run(["dpkg", "--print-architecture"], stdout=subprocess.PIPE,
                                check=True).stdout.decode().strip()
        deb = os.path.join(ARGS.packages, "quorlix_%s_%s.deb" % (VERSION, native))
        if not os.path.exists(deb):
            self.skipTest("no package for this machine's architecture")
        source = os.path.join(ARGS.packages, "quorlix-0.02")
        overlay = os.path.join(ARGS.work, "overlay")
        summary = os.path.join(ARGS.work, "summary")
        os.makedirs(overlay)
        done = subprocess.run(["unshare", "--mount", "--pid", "--fork", "--net", "sh", "-c",
                               SCRIPT, "sh", overlay, deb, source, summary],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT)
        said = done.stdout.decode(errors="replace")
        if said.startswith("unshare: ") or "mount: " in said and not os.path.exists(summary):
            self.skipTest("no namespaces or overlay here: " + said.strip()[:200])
        self.assertEqual(done.returncode, 0, said[-6000:])
        with open(summary) as f:
            results = [line.split()[:2] for line in f if line.strip()]
        self.assertEqual(results, [["command-line", "PASS"], ["poll", "PASS"],
                                   ["binkd-calls", "PASS"]], said[-6000:])


if __name__ == "__main__":
    test_main("--packages", "--work")
