"""Runs DOS programs under DOSBox 0.74, many runs in one session, with the
one configuration every DOS test uses.

A Session owns a temporary folder. Its drive C: is a host folder the tests
fill (program, QUORLIX.CTL, outbound trees) and read back afterwards; drive
D: is the harness's own (the batch files and each run's output and exit
code), so nothing of the harness shows in the tree under test. Entries with
DOS attributes, which DOSBox does not keep on host folders, live on images:
a FAT floppy made with mkfs.fat and marked with mattrib (hidden, system and
read-only files; DOSBox writes to such images unreliably, so a run on one
must end before it writes) and an ISO 9660 image (hidden directories, which
DOSBox reports there). A host folder mounted as a CD-ROM is a drive that
refuses every write, also root's.

    with Session() as session:
        session.install(com_file, r"SUB\\QUORLIX.COM")
        run = session.run(rb"POLL crash 1:2/3")
        session.execute()
        run.code, run.output      # exact exit code, exact bytes (CR LF kept)
"""

import contextlib
import dataclasses
import os
import shutil
import subprocess
import tempfile
import time
from typing import List, Optional

from harness import errorlevel, tree

# A program that waits for a key never lets DOSBox end: every session is
# bounded, and then killed.
SESSION_TIMEOUT = 60
TOOL_TIMEOUT = 30

PROGRAM = rb"C:\SUB\QUORLIX.COM"

_CONFIGURATION = """\
[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
disney=false
[midi]
mpu401=none
[dos]
keyboardlayout=none
[autoexec]
{mounts}
D:\\RUN.BAT
"""


def configuration(mounts):
    """The configuration of a headless session that makes the given mounts
    (DOSBox commands, text) and runs D:\\RUN.BAT."""
    return _CONFIGURATION.format(mounts="\n".join(mounts))


@dataclasses.dataclass
class Finished:
    """A DOSBox session that has ended: its own output and how long it ran."""
    stdout: bytes
    stderr: bytes
    seconds: float
    killed: bool   # it outlived its bound


def start(folder, mounts, timeout=SESSION_TIMEOUT):
    """Runs one DOSBox session: the mounts (DOSBox commands, text; one of
    them mounts drive D:), then D:\\RUN.BAT (see write_batch()). folder
    holds the configuration and is the session's home."""
    conf = os.path.join(folder, "dosbox.conf")
    with open(conf, "w") as f:
        f.write(configuration(mounts))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=folder)
    started = time.perf_counter()
    process = subprocess.Popen(["dosbox", "-conf", conf], cwd=folder, env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    killed = False
    try:
        stdout, stderr = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        stdout, stderr = process.communicate()
        killed = True
    return Finished(stdout, stderr, time.perf_counter() - started, killed)


def write_batch(d_folder, batch):
    """Writes RUN.BAT (batch: lines, bytes, between @ECHO OFF and EXIT) and
    the exit-code batch CODE.BAT into the host folder of drive D:."""
    with open(os.path.join(d_folder, "CODE.BAT"), "wb") as f:
        f.write(errorlevel.batch())
    with open(os.path.join(d_folder, "RUN.BAT"), "wb") as f:
        f.write(b"\r\n".join([b"@ECHO OFF"] + list(batch) + [b"EXIT"]) + b"\r\n")


@dataclasses.dataclass
class Run:
    """One run of a program in a session; code and output are filled in by
    execute()."""
    index: int
    command: bytes
    cwd: bytes
    before: List[bytes]
    after: List[bytes]
    code: Optional[int] = None      # exit code as the batch file saw it
    output: Optional[bytes] = None  # bytes written to the redirected output

    def lines(self, number):
        """The batch lines of this run, its results in files numbered number."""
        return ([self.cwd[:2], b"CD " + (self.cwd[2:] or b"\\")] + self.before
                + [self.command + b" > D:\\OUT%d.TXT" % number,
                   b"CALL D:\\CODE.BAT D:\\CODE%d.TXT" % number]
                + self.after)

    def collect(self, d_folder, number):
        """Takes the results the batch lines left in the host folder of D:."""
        out = os.path.join(d_folder, "OUT%d.TXT" % number)
        if os.path.exists(out):
            with open(out, "rb") as f:
                self.output = f.read()
        self.code = errorlevel.read(os.path.join(d_folder, "CODE%d.TXT" % number))


# Sessions whose execute() is recorded instead of run; see recording().
_recorded = None


class Session:
    def __init__(self, c=None):
        """c: the host folder of drive C: (made where missing); by default
        one in the session's own temporary folder."""
        self.root = tempfile.mkdtemp(prefix="quorlix-dos-")
        self.c = os.fspath(c) if c is not None else os.path.join(self.root, "c")
        self.d = os.path.join(self.root, "d")
        os.makedirs(self.c, exist_ok=True)
        os.makedirs(self.d)
        self.runs = []
        self.steps = []      # runs and plain batch lines, in order
        self.images = {}     # drive letter: floppy image
        self.mounts = {}     # further drives: letter, its DOSBox mount command (text)
        self.finished = None

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    # -- drive C: ---------------------------------------------------------

    def host(self, dos_path):
        """The host path of a C: path; each component is looked up without
        regard to case, as DOS names are (DOSBox creates them upper case)."""
        path = dos_path.decode("latin-1") if isinstance(dos_path, bytes) else dos_path
        if path[:2].upper() == "C:":
            path = path[2:]
        current = self.c
        for part in [p for p in path.split("\\") if p]:
            match = part
            if os.path.isdir(current):
                for entry in os.listdir(current):
                    if entry.upper() == part.upper():
                        match = entry
                        break
            current = os.path.join(current, match)
        return current

    def write(self, dos_path, data=b""):
        """Creates a file on C: (and its folders) with the given bytes."""
        path = self.host(dos_path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def mkdir(self, dos_path):
        os.makedirs(self.host(dos_path), exist_ok=True)

    def install(self, com_file, dos_path=r"SUB\QUORLIX.COM"):
        with open(com_file, "rb") as f:
            self.write(dos_path, f.read())

    def read(self, dos_path):
        with open(self.host(dos_path), "rb") as f:
            return f.read()

    def tree(self, dos_path=""):
        """Every entry below a C: folder, as upper-case DOS paths relative to
        it (directories end in a backslash), sorted."""
        return sorted(tree.dos_names(self.host(dos_path) if dos_path else self.c))

    # -- drives on images and read-only folders ---------------------------

    def floppy(self, letter, dirs=(), files=None, attributes=None):
        """A 1.44 MB FAT image mounted as drive letter: dirs and files (DOS
        paths relative to its root, files as {path: bytes}) and mattrib
        flags per path (such as "+h", "+s", "+r")."""
        image = os.path.join(self.root, "drive%s.img" % letter.lower())
        _tool(["mkfs.fat", "-C", image, "1440"])
        for d in dirs:
            _tool(["mmd", "-i", image, "::" + d.replace("\\", "/")])
        for name, data in (files or {}).items():
            source = os.path.join(self.root, "upload.tmp")
            with open(source, "wb") as f:
                f.write(data)
            _tool(["mcopy", "-i", image, source, "::" + name.replace("\\", "/")])
        for name, flags in (attributes or {}).items():
            _tool(["mattrib", "-i", image] + flags.split() + ["::" + name.replace("\\", "/")])
        self.images[letter.upper()] = image
        self.mounts[letter.upper()] = 'imgmount %s "%s" -t floppy' % (letter.lower(), image)
        return image

    def image_read(self, letter, dos_path):
        """A file's bytes from a floppy image, read back with mtools."""
        return _tool(["mtype", "-i", self.images[letter.upper()],
                      "::" + dos_path.replace("\\", "/")])

    def image_list(self, letter, dos_path=""):
        """mdir's listing of a folder of a floppy image, hidden entries
        included."""
        listing = _tool(["mdir", "-a", "-b", "-i", self.images[letter.upper()],
                         "::" + dos_path.replace("\\", "/")])
        return sorted(line.strip().decode("latin-1").upper()
                      for line in listing.splitlines() if line.strip())

    def folder(self, letter, folder):
        """A host folder of the test's own (folder) mounted as drive letter."""
        self.mounts[letter.upper()] = 'mount %s "%s"' % (letter.lower(), folder)

    def cdrom(self, letter):
        """A host folder mounted as a CD-ROM drive: DOSBox refuses every
        write to it, also root's. Returns the folder, to be filled first."""
        folder = os.path.join(self.root, "cdrom%s" % letter.lower())
        os.makedirs(folder, exist_ok=True)
        self.mounts[letter.upper()] = 'mount %s "%s" -t cdrom' % (letter.lower(), folder)
        return folder

    def iso(self, letter, source, hidden=()):
        """An ISO 9660 image of the host folder source, with the hidden flag
        on each host path in hidden, mounted as drive letter. DOSBox reports
        the flag there (its FAT images let a second directory be made beside
        a hidden one)."""
        image = os.path.join(self.root, "drive%s.iso" % letter.lower())
        command = ["genisoimage", "-quiet", "-o", image]
        for path in hidden:
            command += ["-hidden", path]
        _tool(command + [source])
        self.mounts[letter.upper()] = 'imgmount %s "%s" -t iso' % (letter.lower(), image)
        return image

    # -- runs -------------------------------------------------------------

    def run(self, arguments, cwd=b"C:\\", program=PROGRAM, before=(), after=()):
        """Adds a run of program with the command tail arguments (bytes, as
        typed after the name), started in the DOS folder cwd. before and
        after are batch lines around it (such as SET commands)."""
        command = program + (b" " + arguments if arguments else b"")
        run = Run(len(self.runs), command, cwd, list(before), list(after))
        self.runs.append(run)
        self.steps.append(run)
        return run

    def commands(self, *lines):
        """Adds batch lines (bytes) to be run at this point, between runs."""
        self.steps.extend(lines)

    def batch(self, number=0):
        """The batch lines of every step, the runs' results in files
        numbered from number on."""
        lines = []
        for step in self.steps:
            if isinstance(step, Run):
                lines += step.lines(number + step.index)
            else:
                lines.append(step)
        return lines

    def execute(self):
        """Runs every step in one DOSBox session and fills in the results.
        A run that left no exit code (the session was killed or never got
        there) makes it fail."""
        if _recorded is not None:
            _recorded.append(self)
            return self.runs
        write_batch(self.d, self.batch())
        mounts = (['mount c "%s"' % self.c, 'mount d "%s"' % self.d] + list(self.mounts.values())
                  + ["c:"])
        self.finished = start(self.root, mounts)
        for run in self.runs:
            run.collect(self.d, run.index)
        missing = [run for run in self.runs if run.code is None]
        if missing:
            raise RuntimeError("DOSBox left no exit code for %d of %d runs, first %r%s; "
                               "its log ends: %s" % (
                                   len(missing), len(self.runs), missing[0],
                                   " (killed at its bound)" if self.finished.killed else "",
                                   self.finished.stderr[-500:].decode("latin-1")))
        return self.runs


@contextlib.contextmanager
def recording():
    """Within, Session.execute() starts no DOSBox: it adds its session to
    the list this yields, for run_in_one_session()."""
    global _recorded
    outer, _recorded = _recorded, []
    try:
        yield _recorded
    finally:
        _recorded = outer


def run_in_one_session(sessions):
    """Runs the steps of every session in one DOSBox session, each with its
    own drive C: and further drives, and fills in their runs' results.
    Returns the Finished session."""
    folder = tempfile.mkdtemp(prefix="quorlix-dos-all-")
    try:
        d = os.path.join(folder, "d")
        os.makedirs(d)
        lines, numbered, number = [], [], 0
        for session in sessions:
            # DOSBox's MOUNT and IMGMOUNT are programs on Z:, on the path.
            lines += [b"D:", b"MOUNT -U C", b'MOUNT C "%s"' % session.c.encode()]
            lines += [mount.encode() for mount in session.mounts.values()]
            lines += session.batch(number)
            lines.append(b"D:")
            lines += [b"MOUNT -U %s" % letter.encode() for letter in session.mounts]
            numbered += [(run, number + run.index) for run in session.runs]
            number += len(session.runs)
        write_batch(d, lines)
        finished = start(folder, ['mount d "%s"' % d, "d:"], timeout=SESSION_TIMEOUT * 5)
        for run, n in numbered:
            run.collect(d, n)
        return finished
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def execute_together(sessions):
    """Runs the steps of every session in one DOSBox session, as
    run_in_one_session(); within recording(), adds the sessions to its list
    instead."""
    if _recorded is not None:
        _recorded.extend(sessions)
        return None
    return run_in_one_session(sessions)


def empty_session():
    """One DOSBox session that runs nothing; Finished."""
    return run_in_one_session([])


def _tool(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, timeout=TOOL_TIMEOUT,
                            env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (command[0], result.stderr.decode("latin-1")))
    return result.stdout
