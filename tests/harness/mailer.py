"""A mailer's part in the tests that need no real one: it takes the flow
file away once it has called the node, as binkd does after a session; and
a cleaner's, which removes an empty point directory, as tossers and
cleanup scripts do.

    with mailer.taking(path) as taken, mailer.cleaning(directory) as cleaned:
        ...                      # runs that poll the node meanwhile
    taken[0], cleaned[0]         # how many flow files, directories it removed
"""

import contextlib
import subprocess
import sys

# Removes the entry named by argv[1] (a file with argv[2] "file", else an
# empty directory) whenever it is there, pausing argv[3] seconds between
# tries, until its standard input closes or a minute has passed; then
# prints how many times it removed one.
_REMOVER = """
import os, select, sys, time
path, pause, removed, end = sys.argv[1], float(sys.argv[3]), 0, time.monotonic() + 60
remove = os.unlink if sys.argv[2] == "file" else os.rmdir
while time.monotonic() < end and not select.select([sys.stdin], [], [], pause)[0]:
    try:
        remove(path)
        removed += 1
    except OSError:
        pass
print(removed)
"""


@contextlib.contextmanager
def _removing(path, kind, pause):
    process = subprocess.Popen([sys.executable, "-c", _REMOVER, str(path), kind, str(pause)],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    count = []
    try:
        yield count
    finally:
        out, _ = process.communicate(b"", timeout=120)   # closing its input stops it
        count.append(int(out or 0))


def taking(path):
    """While the block runs, another process removes the file at path
    whenever it is there. Yields a list that holds, after the block, how
    many files it removed."""
    return _removing(path, "file", 0)


def cleaning(path):
    """While the block runs, another process removes the directory at path
    whenever it is there and empty, every millisecond. Yields a list that
    holds, after the block, how many directories it removed."""
    return _removing(path, "directory", 0.001)
