"""What the Debian package tests share: a scratch root that they install
into with dpkg --root (or apt with its folders there) and run commands in
with unshare, the scratch root as /, with a /proc of its own; and the main
of each test script."""

import argparse
import os
import shutil
import subprocess
import sys

from harness import built, texts

TIMEOUT = 120


def run(command, timeout=TIMEOUT, **options):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=timeout, **options)


def make_root(test, root):
    """An empty root with dpkg's records and the spool of Debian's binkd;
    skips the test where it cannot install (not root)."""
    if os.geteuid() != 0:
        test.skipTest("dpkg installs as root only")
    shutil.rmtree(root, ignore_errors=True)
    for folder in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/spool/ftn/outb", "proc"):
        os.makedirs(os.path.join(root, folder))
    open(os.path.join(root, "var/lib/dpkg/status"), "w").close()


def inside(test, root, *command):
    """A command run with root as /, and a /proc of its own."""
    if not shutil.which("unshare"):
        test.skipTest("unshare (util-linux) is not installed")
    done = run(["unshare", "--mount", "--pid", "--fork", "--mount-proc", "--root=" + root]
               + list(command))
    if done.stderr.startswith(b"unshare: "):   # no namespaces for us here
        test.skipTest(done.stderr.decode().strip())
    return done


def poll(test, root):
    """The installed program, through the link in /usr/bin as cron names it,
    polls through /etc/quorlix/quorlix.ctl; the flow file is then removed,
    as binkd does after the call."""
    for address, flow in (("2:280/1", "var/spool/ftn/outb/01180001.clo"),
                          ("1:105/42", "var/spool/ftn/outb.001/0069002a.clo")):
        done = inside(test, root, "/usr/bin/quorlix", "POLL", "crash", address)
        said = done.stdout + done.stderr
        test.assertEqual(done.returncode, 0, said)
        test.assertIn(texts.unix(texts.created(b"/" + flow.encode())), said)
        test.assertEqual(os.path.getsize(os.path.join(root, flow)), 0)
        os.remove(os.path.join(root, flow))


def test_main(*options, many=()):
    """Runs the test script's unittest cases: its options (each taking one
    value; those in many repeated) parsed into its ARGS, a fresh --work
    folder, and exit code 77 (skipped) where a case was skipped."""
    parser = argparse.ArgumentParser()
    for option in options:
        parser.add_argument(option, required=True)
    for option in many:
        parser.add_argument(option, action="append", required=True)
    args, rest = parser.parse_known_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    sys.modules["__main__"].ARGS = args
    built.run_tests(argv=[sys.argv[0]] + rest)
