"""binkd, the mailer, run by the tests: one process in a session of its own,
its log read as it grows, stopped with everything it forked.

Every wait is bounded, and every binkd started is stopped by its pid.
"""

import os
import shutil
import signal
import socket
import subprocess
import time
from pathlib import Path

# Debian puts binkd in /usr/sbin, which a user's PATH may lack.
BINKD = shutil.which("binkd", path=os.environ.get("PATH", "") + ":/usr/sbin")
START_TIMEOUT = 15   # until a server listens
CALL_TIMEOUT = 60    # until a client has called and quit; it takes well under a second
STOP_TIMEOUT = 10    # from SIGTERM to SIGKILL


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def read_text(path):
    try:
        return Path(path).read_text(encoding="latin-1")
    except FileNotFoundError:
        return ""


class Binkd:
    """One binkd process in a session of its own, its output in a file."""

    def __init__(self, folder, name, options, config, user=None):
        """user: a (uid, gid) to run as instead of the test's own user."""
        self.name = name
        self.log = folder / (name + ".log")
        self.output = folder / (name + ".out")
        cfg = folder / (name + ".cfg")
        cfg.write_text(config + "log %s\n" % self.log)
        as_user = {}
        if user is not None:
            as_user = dict(user=user[0], group=user[1], extra_groups=[])
        with open(self.output, "wb") as out:
            self.process = subprocess.Popen([BINKD] + options + [str(cfg)], cwd=folder,
                                            stdin=subprocess.DEVNULL, stdout=out,
                                            stderr=subprocess.STDOUT, start_new_session=True,
                                            **as_user)

    def text(self):
        return read_text(self.log)

    def report(self):
        return "--- %s log:\n%s--- %s output:\n%s" % (self.name, self.text()[-3000:], self.name,
                                                       read_text(self.output)[-1000:])

    def wait_for(self, line, timeout):
        """True once line shows in the log; False at the deadline or when the
        process ended without it."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if line in self.text():
                return True
            if self.ended(0):
                return line in self.text()
            time.sleep(0.05)
        return line in self.text()

    def ended(self, timeout):
        """True once the process has ended, within timeout. It is left
        unreaped, so that its pid still names its group."""
        deadline = time.monotonic() + timeout
        while True:
            if self.process.returncode is not None or os.waitid(
                    os.P_PID, self.process.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT):
                return True
            if time.monotonic() >= deadline:
                return False
            time.sleep(0.05)

    def stop(self):
        """Terminates, then kills, the process and what it forked (binkd
        forks one per session), all in the group that its pid names; the
        process is reaped last, so that no other process can have taken that
        id in between."""
        if self.process.returncode is not None:
            return
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.process.pid, sig)
            except ProcessLookupError:
                pass
            if sig == signal.SIGTERM:
                self.ended(STOP_TIMEOUT)
        self.process.wait(timeout=STOP_TIMEOUT)
