"""What the build hands the tests: the programs and other files it made, a
scratch folder per suite and a fresh folder per case. CTest names them in
environment variables; run by hand, a test finds them in the build tree
build/ at the top of the source tree."""

import itertools
import os
import pwd
import shutil
import tempfile
import unittest
from pathlib import Path

from harness import terminal

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

_numbers = itertools.count(1)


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


# The QEMU user-mode emulator that runs the Unix program of each processor
# it is built for beside the build machine's own (Debian's qemu-user-static),
# started directly: no binfmt registration is needed.
EMULATORS = {"aarch64": "qemu-aarch64-static", "armhf": "qemu-arm-static",
             "i386": "qemu-i386-static", "riscv64": "qemu-riscv64-static"}
# The oldest processor each program's package is for, which the emulator
# then is: the ARM1176 of the first Raspberry Pi and the Zero (ARMv6 with
# VFP), the Cortex-A53 of the Raspberry Pi 3, the Pentium II (an i686,
# Debian's i386 baseline, with MMX) and QEMU's RV64GC.
CPUS = {"aarch64": "cortex-a53", "armhf": "arm1176", "i386": "pentium2", "riscv64": "rv64"}


def emulator(processor, program):
    """The command prefix (harness.terminal) that runs program, the Unix
    program built for processor: its emulator, told to hand the program
    the argv[0] of each start, so that it sees the name it was started by,
    and emulating the oldest processor the program is for (CPUS);
    () for the build machine's own program, run as it is. Raises
    unittest.SkipTest where the program was not built (its cross compiler
    is missing) or its emulator is not installed."""
    if processor not in EMULATORS:
        return ()
    if not program or not os.path.isfile(program):
        raise unittest.SkipTest("quorlix-%s was not built: its cross compiler is missing"
                                % processor)
    found = shutil.which(EMULATORS[processor])
    if not found:
        raise unittest.SkipTest("%s is missing (Debian package qemu-user-static)"
                                % EMULATORS[processor])
    return (found, "-cpu", CPUS[processor], "-0", terminal.ARGV0)
