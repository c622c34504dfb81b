"""What the build hands the tests: the programs it made and a scratch
folder. CTest names them in environment variables; run by hand, a test
finds them in the build tree build/ at the top of the source tree."""

import os
import shutil
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def program(variable, default):
    """The absolute path of a built file: the one in the environment
    variable, else default relative to the top of the tree."""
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


def emulator(processor, program):
    """The full path of the emulator that runs program, the Unix program
    built for processor (None: the build machine's own, run as it is).
    Raises unittest.SkipTest where the program was not built (its cross
    compiler is missing) or its emulator is not installed."""
    if processor not in EMULATORS:
        return None
    if not program or not os.path.isfile(program):
        raise unittest.SkipTest("quorlix-%s was not built: its cross compiler is missing"
                                % processor)
    found = shutil.which(EMULATORS[processor])
    if not found:
        raise unittest.SkipTest("%s is missing (Debian package qemu-user-static)"
                                % EMULATORS[processor])
    return found


def under(emulator, program, argv0, words):
    """(program, argv0, words) for an execve that starts program under the
    emulator with argv0 and words: QEMU's -0 hands argv0 over, so that the
    program sees the name it was started by. Unchanged where emulator is
    None; argv0 None is the program's path."""
    if argv0 is None:
        argv0 = program
    if emulator is None:
        return program, argv0, list(words)
    return emulator, emulator, [b"-0", argv0, program] + list(words)
