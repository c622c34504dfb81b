"""A mailer's part in the tests that need no real one: it takes the flow
file away once it has called the node, as binkd does after a session.

    with mailer.taking(path) as taken:
        ...                      # runs that poll the node meanwhile
    taken[0]                     # how many flow files it removed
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


@contextlib.contextmanager
def taking(path):
    """While the block runs, another process removes the file at path
    whenever it is there. Yields a list that holds, after the block, how
    many files it removed."""
    taker = subprocess.Popen([sys.executable, "-c", _TAKER, str(path)], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE)
    taken = []
    try:
        yield taken
    finally:
        out, _ = taker.communicate(b"", timeout=120)   # closing its input stops it
        taken.append(int(out or 0))
