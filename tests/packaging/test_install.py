#!/usr/bin/env python3
"""cmake --install as a sysop runs it.

    test_install.py <cmake> <build folder> <program> <folder of unix_texts.py>
                    <scratch folder>

Installs the build under a table of prefixes with DESTDIR and checks the
layout, the links and where the configuration goes; then installs into a
scratch prefix without DESTDIR, edits the configuration there as a sysop
does, polls with the installed program through its link in bin, installs
again and finds the edited configuration kept. Nothing needs root.
"""

import os
import shutil
import subprocess
import sys
import unittest

from harness import texts

CMAKE = BUILD = PROGRAM = TEXTS = WORK = None
TIMEOUT = 120

# prefix -> the folder the configuration goes to, as GNUInstallDirs has it.
PREFIXES = {
    "/usr/local": "/usr/local/etc/quorlix",
    "/usr": "/etc/quorlix",
    "/opt/quorlix": "/etc/opt/quorlix/quorlix",
}
# Below the prefix: file -> (mode, the unix_texts.py file it is; None: the
# program).
FILES = {
    "lib/quorlix/quorlix": (0o755, None),
    "share/man/man1/quorlix.1": (0o644, "quorlix.1"),
    "share/doc/quorlix/quorlix.txt": (0o644, "quorlix.txt"),
    "share/doc/quorlix/LICENSE": (0o644, "LICENSE"),
    "share/doc/quorlix/HISTORY": (0o644, "HISTORY"),
    "share/doc/quorlix/sample.ctl": (0o644, "sample.ctl"),
}


def read(path):
    with open(path, "rb") as f:
        return f.read()


def install(prefix, destdir=None):
    environment = dict(os.environ)
    environment.pop("DESTDIR", None)
    if destdir:
        environment["DESTDIR"] = destdir
    done = subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], env=environment,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT)
    if done.returncode != 0:
        raise AssertionError(done.stdout.decode())
    return done.stdout.decode()


def every_name(top):
    names = set()
    for folder, dirs, files in os.walk(top):
        names.update(os.path.relpath(os.path.join(folder, n), top) for n in dirs + files)
    return names


class Layout(unittest.TestCase):
    def test_under_each_prefix(self):
        for number, (prefix, configuration_dir) in enumerate(PREFIXES.items()):
            with self.subTest(prefix):
                destdir = os.path.join(WORK, "dest%d" % number)
                shutil.rmtree(destdir, ignore_errors=True)
                install(prefix, destdir)
                top = destdir + prefix
                for name, (mode, text) in FILES.items():
                    path = os.path.join(top, name)
                    self.assertEqual(os.stat(path).st_mode & 0o7777, mode, name)
                    source = os.path.join(TEXTS, text) if text else PROGRAM
                    self.assertEqual(read(path), read(source), name)
                configuration = configuration_dir + "/quorlix.ctl"
                self.assertEqual(os.readlink(os.path.join(top, "bin/quorlix")),
                                 "../lib/quorlix/quorlix")
                self.assertEqual(os.readlink(os.path.join(top, "lib/quorlix/quorlix.ctl")),
                                 configuration)
                self.assertEqual(read(destdir + configuration),
                                 read(os.path.join(TEXTS, "quorlix.ctl")))
                self.assertEqual(os.stat(destdir + configuration).st_mode & 0o7777, 0o644)
                # Nothing else anywhere under DESTDIR.
                expected = {os.path.join(prefix[1:], name) for name in FILES}
                expected |= {os.path.join(prefix[1:], "bin/quorlix"),
                             os.path.join(prefix[1:], "lib/quorlix/quorlix.ctl"),
                             configuration[1:]}
                self.assertEqual({n for n in every_name(destdir)
                                  if not os.path.isdir(os.path.join(destdir, n))}, expected)


class AsASysopDoes(unittest.TestCase):
    def test_poll_and_install_again(self):
        prefix = os.path.join(WORK, "prefix")
        shutil.rmtree(prefix, ignore_errors=True)
        outbound = os.path.join(WORK, "outb")
        shutil.rmtree(outbound, ignore_errors=True)
        os.makedirs(outbound)
        install(prefix)
        configuration = os.path.join(prefix, "etc/quorlix/quorlix.ctl")
        edited = "fidonet %s 2\n" % outbound
        with open(configuration, "w") as f:
            f.write(edited)
        done = subprocess.run([os.path.join(prefix, "bin/quorlix"), "POLL", "crash", "2:280/1"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              env={"PATH": "/usr/bin:/bin"}, timeout=TIMEOUT)
        flow = os.path.join(outbound, "01180001.clo")
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertIn(texts.unix(texts.created(flow.encode())), done.stdout)
        self.assertEqual(os.path.getsize(flow), 0)
        said = install(prefix)
        self.assertIn("-- Keeping: %s" % configuration, said)
        with open(configuration) as f:
            self.assertEqual(f.read(), edited)


def main():
    global CMAKE, BUILD, PROGRAM, TEXTS, WORK
    CMAKE, BUILD, PROGRAM, TEXTS, WORK = sys.argv[1:6]
    os.makedirs(WORK, exist_ok=True)
    result = unittest.main(argv=[sys.argv[0]] + sys.argv[6:], verbosity=2, exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
