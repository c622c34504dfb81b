#!/usr/bin/env python3
"""The signed apt repository, as a sysop adds it and installs and upgrades
from it.

    test_apt.py --packages <folder of dpkg_build.py> --work <folder>

A key made here signs the repository that apt_repository.py makes of the
packages. A scratch root gets it added as the guide shows: the key in
/etc/apt/keyrings/quorlix.gpg and /etc/apt/sources.list.d/quorlix.sources
(deb822, Signed-By that key). This machine's apt-get, with its folders in
the scratch root (APT_CONFIG) and dpkg --root, then verifies the signature
in apt-get update, installs quorlix, whose program polls there, and takes
a package of the next version with apt-get upgrade, keeping the edited
configuration. A repository signed by another key is refused. Each apt-get
runs in a mount namespace where the scratch root's keyrings lie at
/etc/apt/keyrings, the path the .sources file names. Skipped where a tool
is missing or the test is not root.
"""

import os
import shutil
import sys
import unittest

from debian_root import make_root, poll, run, test_main
from harness import built
from harness.processors import PROCESSORS

# Every architecture of the processor table.
ARCHITECTURES = [p.debian for p in PROCESSORS.values()]

ARGS = None
# The tool that makes the repository.
APT_REPOSITORY = os.path.join(built.TOP, "packaging", "debian", "apt_repository.py")
VERSION = "0.02-2"
NEXT = "0.02-3"

SOURCES = """\
Types: deb
URIs: file:{repository}
Suites: stable
Components: main
Signed-By: /etc/apt/keyrings/quorlix.gpg
"""

# apt's folders in the scratch root; its methods and dpkg this machine's.
APT_CONFIG = """\
Dir "{root}/";
Dir::State::status "{root}/var/lib/dpkg/status";
Dir::Bin::dpkg "/usr/bin/dpkg";
Dir::Bin::Methods "/usr/lib/apt/methods";
DPkg::Options {{ "--root={root}"; "--force-unsafe-io"; }};
Debug::NoLocking "true";
APT::Sandbox::User "root";
"""


def gpg(*words, **options):
    return run(["gpg", "--batch", "--quiet"] + list(words), check=True, **options).stdout


def native_architecture():
    return run(["dpkg", "--print-architecture"], check=True).stdout.decode().strip()


class Repository(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("dpkg installs as root only")
        for tool in ("reprepro", "gpg", "apt-get", "unshare"):
            if not shutil.which(tool):
                raise unittest.SkipTest("%s is not installed" % tool)
        if not os.path.isdir("/etc/apt/keyrings"):
            raise unittest.SkipTest("this machine has no /etc/apt/keyrings to stand in for")
        cls.deb = os.path.join(ARGS.packages, "quorlix_%s_%s.deb" % (VERSION, native_architecture()))
        if not os.path.exists(cls.deb):
            raise unittest.SkipTest("no package for this machine's architecture")
        home = os.path.join(ARGS.work, "gnupg")
        os.makedirs(home, mode=0o700)
        os.environ["GNUPGHOME"] = home
        cls.keys = {}
        for name in ("test", "other"):
            user = "Quorlix %s key <%s@example.org>" % (name, name)
            gpg("--passphrase", "", "--pinentry-mode", "loopback", "--quick-generate-key",
                user, "ed25519", "sign", "never")
            listed = gpg("--with-colons", "--list-keys", user).decode()
            cls.keys[name] = next(line.split(":")[9] for line in listed.split("\n")
                                  if line.startswith("fpr:"))
        cls.repository = os.path.join(ARGS.work, "repository")
        cls.repository_script(["--packages", ARGS.packages, "--key", cls.keys["test"],
                               "--output", cls.repository])

    @classmethod
    def tearDownClass(cls):
        if "GNUPGHOME" in os.environ:
            run(["gpgconf", "--kill", "gpg-agent"])

    @staticmethod
    def repository_script(arguments):
        architectures = sum((["--architecture", a] for a in ARCHITECTURES), [])
        done = run([sys.executable, APT_REPOSITORY] + arguments + architectures)
        if done.returncode != 0:
            raise AssertionError(done.stdout.decode() + done.stderr.decode())

    def scratch_root(self, name, repository):
        """A scratch root with the repository added as the guide shows, and
        the test key's quorlix.gpg."""
        root = os.path.join(ARGS.work, name)
        make_root(self, root)
        for folder in ("etc/apt/keyrings", "etc/apt/sources.list.d", "etc/apt/apt.conf.d",
                       "etc/apt/preferences.d", "etc/apt/trusted.gpg.d",
                       "var/lib/apt/lists/partial", "var/cache/apt/archives/partial",
                       "var/log/apt"):
            os.makedirs(os.path.join(root, folder))
        shutil.copy(os.path.join(self.repository, "quorlix.gpg"),
                    os.path.join(root, "etc/apt/keyrings/quorlix.gpg"))
        with open(os.path.join(root, "etc/apt/sources.list.d/quorlix.sources"), "w") as f:
            f.write(SOURCES.format(repository=repository))
        with open(os.path.join(root, "apt.conf"), "w") as f:
            f.write(APT_CONFIG.format(root=root))
        return root

    def apt_get(self, root, *words):
        """apt-get with the scratch root's folders and keyrings."""
        done = run(["unshare", "--mount", "sh", "-c",
                    'mount --bind "$0/etc/apt/keyrings" /etc/apt/keyrings && '
                    'exec apt-get -y "$@"', root] + list(words), timeout=300,
                   env=dict(os.environ, APT_CONFIG=os.path.join(root, "apt.conf"),
                            DEBIAN_FRONTEND="noninteractive"))
        if done.stderr.startswith(b"unshare: "):
            self.skipTest(done.stderr.decode().strip())
        return done, done.stdout.decode() + done.stderr.decode()

    def installed_version(self, root):
        return run(["dpkg-query", "--root=" + root, "--showformat=${Version}", "--show",
                    "quorlix"], check=True).stdout.decode()

    def test_every_architecture_and_the_source(self):
        every = ARCHITECTURES
        built = [architecture for architecture in every if os.path.exists(os.path.join(
            ARGS.packages, "quorlix_%s_%s.deb" % (VERSION, architecture)))]
        listed = run(["reprepro", "--basedir", self.repository, "list", "stable"],
                     check=True).stdout.decode().split("\n")
        self.assertEqual(sorted(line for line in listed if line),
                         sorted("stable|main|%s: quorlix %s" % (architecture, VERSION)
                                for architecture in built + ["source"]))
        if built != every:
            self.skipTest("no package for %s (cross compilers missing)"
                          % ", ".join(sorted(set(every) - set(built))))

    def test_install_and_upgrade(self):
        root = self.scratch_root("root", self.repository)
        done, said = self.apt_get(root, "update")
        self.assertEqual(done.returncode, 0, said)
        self.assertNotIn("W:", said)
        self.assertNotIn("NO_PUBKEY", said)
        done, said = self.apt_get(root, "install", "quorlix")
        self.assertEqual(done.returncode, 0, said)
        self.assertEqual(self.installed_version(root), VERSION)
        poll(self, root)

        # The sysop's own entry, then the next version in the repository.
        configuration = os.path.join(root, "etc/quorlix/quorlix.ctl")
        with open(configuration, "a") as f:
            f.write("othernet /var/spool/ftn/othernet 21\n")
        with open(configuration, "rb") as f:
            edited = f.read()
        self.add_next_version()
        done, said = self.apt_get(root, "update")
        self.assertEqual(done.returncode, 0, said)
        done, said = self.apt_get(root, "upgrade")
        self.assertEqual(done.returncode, 0, said)
        self.assertEqual(self.installed_version(root), NEXT)
        with open(configuration, "rb") as f:
            self.assertEqual(f.read(), edited)
        poll(self, root)

    def add_next_version(self):
        """The package again as version NEXT, added to the repository."""
        tree = os.path.join(ARGS.work, "next")
        run(["dpkg-deb", "--raw-extract", self.deb, tree], check=True)
        control = os.path.join(tree, "DEBIAN", "control")
        with open(control) as f:
            fields = f.read().replace("Version: %s\n" % VERSION, "Version: %s\n" % NEXT)
        with open(control, "w") as f:
            f.write(fields)
        folder = os.path.join(ARGS.work, "next-packages")
        os.makedirs(folder)
        run(["dpkg-deb", "--root-owner-group", "--build", tree,
             os.path.join(folder, "quorlix_%s_%s.deb" % (NEXT, native_architecture()))],
            check=True)
        self.repository_script(["--packages", folder, "--key", self.keys["test"],
                                "--output", self.repository])

    def test_another_key_is_refused(self):
        """The same repository with its Release signed by another key than
        the one in /etc/apt/keyrings/quorlix.gpg."""
        forged = os.path.join(ARGS.work, "forged")
        shutil.copytree(self.repository, forged, symlinks=True)
        suite = os.path.join(forged, "dists", "stable")
        release = os.path.join(suite, "Release")
        for name in ("InRelease", "Release.gpg"):
            os.remove(os.path.join(suite, name))
        gpg("--local-user", self.keys["other"], "--clearsign", "--output",
            os.path.join(suite, "InRelease"), release)
        gpg("--local-user", self.keys["other"], "--armor", "--detach-sign", "--output",
            os.path.join(suite, "Release.gpg"), release)
        root = self.scratch_root("root-forged", forged)
        done, said = self.apt_get(root, "update")
        self.assertNotEqual(done.returncode, 0, said)
        self.assertIn("NO_PUBKEY", said)
        self.assertIn("is not signed", said)
        done, said = self.apt_get(root, "install", "quorlix")
        self.assertNotEqual(done.returncode, 0, said)
        self.assertFalse(os.path.exists(os.path.join(root, "usr/lib/quorlix/quorlix")))


if __name__ == "__main__":
    test_main("--packages", "--work")
