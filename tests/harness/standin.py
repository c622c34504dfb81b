"""What a quorlix2 run on the stand-in is given: its drives and the DOS
attributes of entries.

The stand-in maps drive letters to host folders by the environment
variables QUORLIX_STANDIN_DRIVE_<letter> and keeps DOS attributes in an
extended attribute (tree.DOS_ATTRIBUTES), which tmpfs may not keep.
"""

import os
import subprocess

from harness.tree import DOS_ATTRIBUTES

READ_ONLY, HIDDEN, SYSTEM = 0x1, 0x2, 0x4


def environment(drives):
    """The environment of a run: this process's, with the stand-in's drive
    settings replaced by drives ({letter: host folder})."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("QUORLIX_STANDIN_")}
    for letter, folder in drives.items():
        env["QUORLIX_STANDIN_DRIVE_" + letter.upper()] = str(folder)
    return env


def set_attributes(path, attributes):
    """Gives path the DOS attributes (READ_ONLY | HIDDEN | SYSTEM), with
    the Linux tool, as a user would. The value is text such as "0x2" in
    quotes, which keep setfattr from taking it for hexadecimal bytes."""
    subprocess.run(["setfattr", "-n", DOS_ATTRIBUTES, "-v", '"0x%x"' % attributes, str(path)],
                   check=True, timeout=30)
