"""The user's guide, docs/QUORLIX.TXT (CR LF text), as the tests read it:
its lines and the batch files it shows, which the tests run as shown."""

import os

from harness.built import TOP

PATH = os.path.join(TOP, "docs", "QUORLIX.TXT")


def read():
    """The lines of the guide in the source tree, without their line ends."""
    with open(PATH, "rb") as f:
        return f.read().decode("ascii").split("\r\n")[:-1]


def batch(guide, name):
    """The batch file of the guide (its lines) whose REM line names it,
    dedented, from its @ECHO OFF to its :END."""
    for start, line in enumerate(guide):
        if line == "  @ECHO OFF" and guide[start + 1].startswith("  REM %s - " % name):
            return [line[2:] for line in guide[start:guide.index("  :END", start) + 1]]
    raise AssertionError("the guide shows no %s" % name)
