"""Runs a program on a pseudo-terminal of its own, as a user's shell would.

quorlix2 writes to its screen, the controlling terminal, never to standard
output: each run gets a new session whose controlling terminal is a fresh
pseudo-terminal, set to pass the bytes as written (no CR before each LF).
What reaches the terminal, standard output and standard error are kept
apart, with the exit code.

    outcome = run(program, [b"POLL", b"c", b"1:2/3"], cwd=folder, env=env)
    outcome.screen, outcome.code

run_together() starts many runs, holds each at a pipe until all exist and
then lets them go at one moment. Every wait blocks (on the terminals and on
a process descriptor of each run) and is bounded; a run that outlives the
bound is stopped by its id.
"""

import dataclasses
import errno
import fcntl
import os
import resource
import select
import shutil
import signal
import tempfile
import termios
import time
from typing import List, Optional

RUN_TIMEOUT = 60   # seconds for a whole batch of runs; only bounds a hang
ARGV0 = object()   # in a prefix: the argv[0] of the start it runs


@dataclasses.dataclass
class Start:
    """One run to start: argv[0] as the program is told its name, and the
    words after it (bytes)."""
    argv0: bytes
    words: List[bytes]


@dataclasses.dataclass
class Outcome:
    screen: bytes            # what reached the terminal
    stdout: bytes
    stderr: bytes
    code: Optional[int]      # exit code; negative: the signal that ended it
    seconds: float           # from the release of the run to its end


@dataclasses.dataclass
class _Child:
    pid: int
    master: Optional[int]
    process: int             # a descriptor that becomes readable as the run ends
    stdout: object
    stderr: object
    screen: bytes = b""
    code: Optional[int] = None
    ended: float = 0.0


def _terminal():
    master, slave = os.openpty()
    attributes = termios.tcgetattr(slave)
    attributes[1] &= ~termios.OPOST   # the bytes arrive as written
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    return master, slave


def _encode(value):
    return os.fsencode(value) if not isinstance(value, bytes) else value


def _allow_descriptors(count):
    """Raises this process's limit of open descriptors to count where the
    hard limit allows: each run holds its terminal, its process descriptor
    and two capture files until all have ended."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft != resource.RLIM_INFINITY and soft < count:
        wanted = count if hard == resource.RLIM_INFINITY else min(count, hard)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, wanted), hard))


def run_together(program, cwd, starts, env, uid=None, terminal=True, timeout=RUN_TIMEOUT,
                 prefix=()):
    """Runs program once per Start of starts in the folder cwd with the
    environment env, all released at one moment. uid: the user (and group)
    to run as, for a run that root's rights would spoil. terminal=False: a
    new session without a terminal, whose screen output is lost. prefix: a
    command that starts the program (an emulator such as
    qemu-aarch64-static, with its options), run as prefix + [program] +
    words: the argv[0] the program is told is then the prefix's to hand
    over, and ARGV0 in the prefix stands for the start's own (QEMU's
    "-0", ARGV0). Returns one Outcome per start, in order."""
    program, cwd = _encode(program), _encode(cwd)
    if prefix:
        starter = shutil.which(prefix[0])
        if starter is None:
            raise FileNotFoundError("%s is not installed" % prefix[0])
        starts = [Start(start.argv0, [_encode(start.argv0 if p is ARGV0 else p)
                                      for p in prefix[1:]] + [program] + start.words)
                  for start in starts]
        program = _encode(starter)
    _allow_descriptors(4 * len(starts) + 64)
    gate_out, gate_in = os.pipe()
    children = []
    try:
        for start in starts:
            master, slave = _terminal() if terminal else (None, None)
            stdout, stderr = tempfile.TemporaryFile(), tempfile.TemporaryFile()
            pid = os.fork()
            if pid == 0:   # the child: plain system calls up to the exec
                try:
                    os.close(gate_in)
                    os.setsid()
                    if terminal:
                        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                        os.set_inheritable(slave, True)   # open until the run ends
                    null = os.open(os.devnull, os.O_RDONLY)
                    os.dup2(null, 0)
                    os.dup2(stdout.fileno(), 1)
                    os.dup2(stderr.fileno(), 2)
                    if uid is not None:
                        os.setgroups([])
                        os.setgid(uid)
                        os.setuid(uid)
                    os.chdir(cwd)
                    # Python ignores SIGPIPE; a program started as a shell
                    # starts it must get the default back.
                    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
                    os.read(gate_out, 1)
                    first = _encode(prefix[0]) if prefix else _encode(start.argv0)
                    os.execve(program, [first] + [_encode(w) for w in start.words], env)
                finally:
                    os._exit(127)
            if slave is not None:
                os.close(slave)
            children.append(_Child(pid, master, os.pidfd_open(pid), stdout, stderr))
        os.close(gate_out)
        gate_out = None
        released = time.perf_counter()
        os.write(gate_in, b"x" * len(children))
        os.close(gate_in)
        gate_in = None
        _wait(children, timeout)
    finally:
        for fd in (gate_out, gate_in):
            if fd is not None:
                os.close(fd)
        for child in children:
            if child.code is None:   # not ended in time: stop it, by its id
                os.kill(child.pid, signal.SIGKILL)
                os.waitpid(child.pid, 0)
            for fd in (child.master, child.process):
                if fd is not None:
                    os.close(fd)
    return [Outcome(child.screen, _take(child.stdout), _take(child.stderr), child.code,
                    child.ended - released) for child in children]


def _take(capture):
    """What a run wrote to a capture file; the file is closed."""
    with capture:
        capture.seek(0)
        return capture.read()


def _wait(children, timeout):
    """Reads every terminal to its end and reaps every run, blocking in
    select, until all are done or timeout has passed."""
    deadline = time.monotonic() + timeout
    masters = {c.master: c for c in children if c.master is not None}
    processes = {c.process: c for c in children}
    # poll, not select: a storm holds more descriptors than select can name.
    waiting = select.poll()
    for fd in list(masters) + list(processes):
        waiting.register(fd, select.POLLIN)
    while (masters or processes) and time.monotonic() < deadline:
        ready = [fd for fd, _ in waiting.poll(max(0.0, deadline - time.monotonic()) * 1000)]
        for fd in ready:
            waiting.unregister(fd)
            if fd in processes:
                child = processes.pop(fd)
                _, status = os.waitpid(child.pid, 0)
                child.ended = time.perf_counter()
                child.code = os.waitstatus_to_exitcode(status)
                continue
            try:
                data = os.read(fd, 65536)
            except OSError as error:   # EIO: the run and its terminal are gone
                if error.errno != errno.EIO:
                    raise
                data = b""
            if data:
                masters[fd].screen += data
                waiting.register(fd, select.POLLIN)
            else:
                del masters[fd]
    late = [index for index, child in enumerate(children) if child.code is None]
    if late:
        raise AssertionError("runs %s did not end within %d seconds" % (late, timeout))


def run(program, words, cwd, env, argv0=None, uid=None, terminal=True, timeout=RUN_TIMEOUT,
        prefix=()):
    """One run of program with the words after its name; argv0 defaults to
    the program's path. See run_together()."""
    start = Start(argv0 if argv0 is not None else program, list(words))
    return run_together(program, cwd, [start], env, uid=uid, terminal=terminal,
                        timeout=timeout, prefix=prefix)[0]
