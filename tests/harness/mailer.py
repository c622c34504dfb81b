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

# Removes the file named by argv[1] over and over until its standard input
# closes or a minute has passed; then prints how many times it found one.
_TAKER = """
import os, select, sys, time
path, taken, end = sys.argv[1], 0, time.monotonic() + 60
while time.monotonic() < end and not select.select([sys.stdin], [], [], 0)[0]:
    try:
        os.unlink(path)
        taken += 1
    except FileNotFoundError:
        pass
print(taken)
"""


# Removes the directory named by argv[1], when it is there and empty, every
# millisecond until its standard input closes or a minute has passed; then
# prints how many times it removed one.
_CLEANER = """
import os, select, sys, time
path, removed, end = sys.argv[1], 0, time.monotonic() + 60
while time.monotonic() < end and not select.select([sys.stdin], [], [], 0.001)[0]:
    try:
        os.rmdir(path)
        removed += 1
    except OSError:
        pass
print(removed)
"""


@contextlib.contextmanager
def _running(script, path):
    process = subprocess.Popen([sys.executable, "-c", script, str(path)], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE)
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
    return _running(_TAKER, path)


def cleaning(path):
    """While the block runs, another process removes the directory at path
    whenever it is there and empty, every millisecond. Yields a list that
    holds, after the block, how many directories it removed."""
    return _running(_CLEANER, path)
