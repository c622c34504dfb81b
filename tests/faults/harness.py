"""Shared pieces of the fault tests on the real programs.

- snapshot(): a tree as names, kinds, modes, DOS attributes and bytes, to
  prove that a failed run changed nothing;
- start_runs(): many quorlix2 runs released at one moment, each on its own
  pseudo-terminal, optionally as an unprivileged user (root ignores Unix
  permissions, so a read-only folder binds only someone else);
- FaultSession: a DOSBox session that can also mount read-only drives: a
  host folder as a CD-ROM and an ISO 9660 image, whose hidden flag DOSBox
  reports (its FAT images take a second directory beside a hidden one).

The expected texts and the DOSBox session come from the end-to-end harnesses;
the OS/2 harness's run_program starts one run at a time as root, so the
runs here have a starter of their own.
"""

import errno
import fcntl
import os
import select
import signal
import subprocess
import sys
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "os2"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "dos"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import dosbox  # noqa: E402

NOBODY = 65534
RUN_TIMEOUT = 60   # seconds for a whole batch of runs; only bounds a hang
ATTRIBUTE = "user.DOSATTRIB"


def snapshot(top):
    """Every entry below top: {relative path: (kind, mode, DOS attributes,
    bytes)}. Links are not followed."""
    found = {}
    for folder, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            try:
                marks = os.getxattr(path, ATTRIBUTE, follow_symlinks=False)
            except OSError:
                marks = None
            if os.path.isdir(path) and not os.path.islink(path):
                entry = ("dir", info.st_mode, marks, None)
            else:
                with open(path, "rb") as f:
                    entry = ("file", info.st_mode, marks, f.read())
            found[os.path.relpath(path, top)] = entry
    return found


def mark(path, value):
    """Sets the DOS attributes the stand-in keeps, as text like 0x2 (the
    quotes keep setfattr from taking 0x2 as a hexadecimal byte string)."""
    subprocess.run(["setfattr", "-n", ATTRIBUTE, "-v", '"%s"' % value, path],
                   check=True, timeout=30)


class Result:
    def __init__(self, screen, output, code):
        self.screen, self.output, self.code = screen, output, code

    def __repr__(self):
        return "Result(code=%r, screen=%r)" % (self.code, self.screen[-160:])


def _terminal():
    master, slave = os.openpty()
    attributes = termios.tcgetattr(slave)
    attributes[1] &= ~termios.OPOST   # the bytes arrive as written
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    return master, slave


def start_runs(program, folder, runs, env, uid=None):
    """Starts every run of runs ((argv0, words) pairs, words as bytes) in
    folder, holds each child at a pipe until all exist, then lets them go
    together. Returns one Result per run, in order: what reached its
    terminal, what it wrote to standard output and error, its exit code
    (negative: the signal that ended it)."""
    gate_out, gate_in = os.pipe()
    scratch = folder.rstrip("/") + ".outputs"   # beside it: the folder is under test
    os.makedirs(scratch, exist_ok=True)
    children = []
    try:
        for index, (argv0, words) in enumerate(runs):
            master, slave = _terminal()
            output_path = os.path.join(scratch, "run%d" % index)
            output = os.open(output_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            pid = os.fork()
            if pid == 0:   # the child: plain system calls up to the exec
                try:
                    os.close(gate_in)
                    os.setsid()
                    fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                    os.set_inheritable(slave, True)   # the terminal stays while it runs
                    null = os.open(os.devnull, os.O_RDONLY)
                    os.dup2(null, 0)
                    os.dup2(output, 1)
                    os.dup2(output, 2)
                    if uid is not None:
                        os.setgroups([])
                        os.setgid(uid)
                        os.setuid(uid)
                    os.chdir(folder)
                    os.read(gate_out, 1)
                    os.execve(program, [argv0] + list(words), env)
                finally:
                    os._exit(127)
            os.close(slave)
            os.close(output)
            children.append([pid, master, output_path, b"", None])
        os.close(gate_out)
        gate_out = None
        os.write(gate_in, b"x" * len(children))
        os.close(gate_in)
        gate_in = None
        _collect(children)
    finally:
        for fd in (gate_out, gate_in):
            if fd is not None:
                os.close(fd)
        for child in children:
            if child[4] is None:   # not ended in time: stop it, by its id
                os.kill(child[0], signal.SIGKILL)
                os.waitpid(child[0], 0)
            if child[1] is not None:
                os.close(child[1])
    results = []
    for pid, master, output_path, screen, code in children:
        with open(output_path, "rb") as f:
            results.append(Result(screen, f.read(), code))
    return results


def _collect(children):
    deadline = time.monotonic() + RUN_TIMEOUT
    open_masters = {child[1]: child for child in children}
    while open_masters and time.monotonic() < deadline:
        ready, _, _ = select.select(list(open_masters), [], [],
                                    max(0.0, deadline - time.monotonic()))
        for master in ready:
            try:
                data = os.read(master, 65536)
            except OSError as error:   # EIO: the run and its terminal are gone
                if error.errno != errno.EIO:
                    raise
                data = b""
            if data:
                open_masters[master][3] += data
            else:
                del open_masters[master]
    for child in children:
        # A run whose terminal closed is about to end; a few seconds more.
        while child[4] is None and time.monotonic() < deadline + 5:
            pid, status = os.waitpid(child[0], os.WNOHANG)
            if pid:
                child[4] = os.waitstatus_to_exitcode(status)
            else:
                time.sleep(0.01)
        if child[4] is None:
            raise AssertionError("run %d did not end" % children.index(child))


def standin_env(drives):
    """The environment of a quorlix2 run: the stand-in's drive settings
    only ({letter: host folder})."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("QUORLIX_STANDIN_")}
    for letter, folder in drives.items():
        env["QUORLIX_STANDIN_DRIVE_" + letter.upper()] = folder
    return env


class FaultSession(dosbox.Session):
    """A Session with read-only drives, mounted by the batch file before
    the first run (DOSBox's MOUNT and IMGMOUNT are programs on Z:)."""

    def __init__(self):
        super().__init__()
        self.mounts = []

    def cdrom(self, letter):
        """A host folder mounted as a CD-ROM drive: DOSBox refuses every
        write to it, also root's. Returns the folder, to be filled first."""
        folder = os.path.join(self.root, "cdrom%s" % letter.lower())
        os.makedirs(folder, exist_ok=True)
        self.mounts.append(b"MOUNT %s %s -t cdrom" % (letter.encode(), folder.encode()))
        return folder

    def iso(self, letter, source, hidden=()):
        """An ISO 9660 image of the host folder source, with the hidden flag
        on each host path in hidden, mounted as drive letter."""
        image = os.path.join(self.root, "drive%s.iso" % letter.lower())
        command = ["genisoimage", "-quiet", "-o", image]
        for path in hidden:
            command += ["-hidden", path]
        subprocess.run(command + [source], check=True, timeout=60,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.mounts.append(b"IMGMOUNT %s %s -t iso" % (letter.encode(), image.encode()))
        return image

    def execute(self):
        if self.runs and self.mounts:
            self.runs[0].before = self.mounts + self.runs[0].before
        return super().execute()


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()
