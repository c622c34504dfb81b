"""What the build hands the tests: the programs and other files it made, a
scratch folder per suite and a fresh folder per case. CTest names them in
environment variables; run by hand, a test finds them in the build tree
build/ at the top of the source tree."""

import itertools
import os
import pwd
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

from harness import terminal
from harness.processors import PROCESSORS

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

_numbers = itertools.count(1)


# CTest's SKIP_RETURN_CODE of the Python tests: the exit code of a test
# that could not run (or not all of it) for want of what it needs.
SKIP = 77


def run_tests(argv=None, verbosity=2):
    """Runs the test script's unittest cases (argv: its command line, by
    default sys.argv) and ends the process as CTest reads it: 1 where a case
    failed, SKIP where one was skipped, else 0."""
    result = unittest.main(argv=argv, verbosity=verbosity, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIP if result.skipped else 0)


def program(variable, default):
    """The absolute path of a file the build hands the test (a program, an
    archive, a boot floppy): the one in the environment variable, else
    default relative to the top of the tree."""
    return os.path.abspath(os.environ.get(variable) or os.path.join(TOP, default))


def scratch(variable, default):
    """An empty folder for the test's own files, made afresh: the one in the
    environment variable, else default relative to the top of the tree.
    CTest places it in the build tree, whose file system keeps the user
    extended attributes of the stand-in (tmpfs may not)."""
    folder = program(variable, default)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def outbound_owner(test):
    """(uid, gid) of the unprivileged user an outbound belongs to beside a
    run as root: binkd's ftn where Debian's binkd package made it, else
    nobody. Skips test where the tests do not run as root or there is no
    such user."""
    if os.geteuid() != 0:
        raise unittest.SkipTest("needs root")
    for name in ("ftn", "nobody"):
        try:
            entry = pwd.getpwnam(name)
        except KeyError:
            continue
        return entry.pw_uid, entry.pw_gid
    raise unittest.SkipTest("needs an unprivileged user (ftn or nobody)")


def case_folder(test, scratch=None):
    """A fresh empty folder for one case, as a Path. Below scratch (a
    suite's folder from scratch()) when given: numbered in the order made
    and kept after the run, for a look at what a failed case left. Without
    one, in the system's temporary folder, open to every user (mode 0755,
    for a run as another user: the build tree may lie in a folder only root
    can enter) and removed when test (the unittest.TestCase) ends."""
    if scratch is not None:
        folder = Path(scratch) / ("case%03d" % next(_numbers))
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        return folder
    folder = Path(tempfile.mkdtemp(prefix="quorlix-case-"))
    folder.chmod(0o755)
    test.addCleanup(shutil.rmtree, folder, True)
    return folder


def install(program, path):
    """The built program as the file path (its folders made): a hard link
    where the file system allows it, else a copy. The OS/2 and Unix
    programs read QUORLIX.CTL beside their own file, so a run needs the file
    itself in its folder, not just a name for it."""
    os.makedirs(os.path.dirname(os.fspath(path)), exist_ok=True)
    try:
        os.link(program, path)
    except OSError:
        shutil.copy2(program, path)


def emulator(processor, program):
    """The command prefix (harness.terminal) that runs program, the Unix
    program built for processor: the QEMU user-mode emulator of the
    processor table (Debian's qemu-user-static, started directly: no
    binfmt registration is needed), told to hand the program the argv[0]
    of each start, so that it sees the name it was started by, and
    emulating the oldest processor the program is for (the table's cpu);
    () for the build machine's own program, run as it is. Raises
    unittest.SkipTest where the program was not built (its cross compiler
    is missing) or its emulator is not installed."""
    entry = PROCESSORS.get(processor)
    if not entry or not entry.emulator:
        return ()
    if not program or not os.path.isfile(program):
        raise unittest.SkipTest("quorlix-%s was not built: its cross compiler is missing"
                                % processor)
    found = shutil.which(entry.emulator)
    if not found:
        raise unittest.SkipTest("%s is missing (Debian package qemu-user-static)"
                                % entry.emulator)
    return (found, "-cpu", entry.cpu, "-0", terminal.ARGV0)
