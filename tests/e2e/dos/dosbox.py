"""Runs DOS programs under DOSBox 0.74, many runs in one session.

A Session owns a temporary folder. Its drive C: is a host folder the tests
fill (program, QUORLIX.CTL, outbound trees) and read back afterwards; drive
D: is the harness's own (the batch files and each run's output and exit
code), so nothing of the harness shows in the tree under test. A floppy
image made with mkfs.fat and marked with mattrib can be mounted as A: for
entries with hidden, system or read-only attributes, which DOSBox does not
keep on host folders. DOSBox writes to such images unreliably, so a run on
an image must end before it writes.

    session = Session()
    session.install(com_file, r"SUB\\QUORLIX.COM")
    run = session.run(rb"POLL crash 1:2/3")
    session.execute()
    run.code, run.output      # exact exit code, exact bytes (CR LF kept)
"""

import os
import shutil
import subprocess
import tempfile

# A program that waits for a key never lets DOSBox end: every session is
# bounded, and then killed.
SESSION_TIMEOUT = 60
TOOL_TIMEOUT = 30

PROGRAM = rb"C:\SUB\QUORLIX.COM"

_CONF = """\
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
    (DOSBox commands) and runs D:\\RUN.BAT."""
    return _CONF.format(mounts="\n".join(mounts))


def built(variable, default):
    """A built program: the path in the environment variable (CTest sets
    it), else default relative to the top of the tree."""
    path = os.environ.get(variable)
    if path:
        return path
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))))
    return os.path.join(root, default)


def _exit_code_batch():
    # IF ERRORLEVEL n is true for every code >= n, so the last true line of
    # the rising chain leaves the exact code in Q.
    lines = [b"@ECHO OFF", b"SET Q=none"]
    lines += [b"IF ERRORLEVEL %d SET Q=%d" % (n, n) for n in range(256)]
    lines.append(b"ECHO %Q%>%1")
    return b"\r\n".join(lines) + b"\r\n"


class Run:
    """One run of a program in the session; filled in by execute()."""

    def __init__(self, index, command, cwd, before, after):
        self.index = index
        self.command = command
        self.cwd = cwd
        self.before = list(before)
        self.after = list(after)
        self.code = None      # exit code as the batch file saw it
        self.output = None    # bytes written to the redirected output

    def __repr__(self):
        return "Run(%r, cwd=%r, code=%r)" % (self.command, self.cwd, self.code)


class Session:
    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="quorlix-dos-")
        self.c = os.path.join(self.root, "c")
        self.d = os.path.join(self.root, "d")
        os.makedirs(self.c)
        os.makedirs(self.d)
        self.runs = []
        self.images = {}
        self.stdout = self.stderr = b""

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
        it (directories end in a backslash)."""
        top = self.host(dos_path) if dos_path else self.c
        found = []
        for folder, dirs, files in os.walk(top):
            rel = os.path.relpath(folder, top)
            prefix = "" if rel == "." else rel.replace(os.sep, "\\").upper() + "\\"
            found += [prefix + d.upper() + "\\" for d in dirs]
            found += [prefix + f.upper() for f in files]
        return sorted(found)

    # -- drive A: ---------------------------------------------------------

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
        return image

    def image_read(self, letter, dos_path):
        """A file's bytes from an image, read back with mtools."""
        return _tool(["mtype", "-i", self.images[letter.upper()],
                      "::" + dos_path.replace("\\", "/")])

    def image_list(self, letter, dos_path=""):
        """mdir's listing of a folder of an image, hidden entries included."""
        listing = _tool(["mdir", "-a", "-b", "-i", self.images[letter.upper()],
                         "::" + dos_path.replace("\\", "/")])
        return sorted(line.strip().decode("latin-1").upper()
                      for line in listing.splitlines() if line.strip())

    # -- runs -------------------------------------------------------------

    def run(self, arguments, cwd=b"C:\\", program=PROGRAM, before=(), after=()):
        """Adds a run of program with the command tail arguments (bytes, as
        typed after the name), started in the DOS folder cwd. before and
        after are batch lines around it (such as SET commands)."""
        command = program + (b" " + arguments if arguments else b"")
        run = Run(len(self.runs), command, cwd, before, after)
        self.runs.append(run)
        return run

    def execute(self):
        """Runs every added run in one DOSBox session and fills in the
        results. A run that left no exit code (the session was killed or
        never got there) keeps code None."""
        with open(os.path.join(self.d, "CODE.BAT"), "wb") as f:
            f.write(_exit_code_batch())
        lines = [b"@ECHO OFF"]
        for run in self.runs:
            lines.append(run.cwd[:2])
            lines.append(b"CD " + (run.cwd[2:] or b"\\"))
            lines += run.before
            lines.append(run.command + b" > D:\\OUT%d.TXT" % run.index)
            lines.append(b"CALL D:\\CODE.BAT D:\\CODE%d.TXT" % run.index)
            lines += run.after
        lines.append(b"EXIT")
        with open(os.path.join(self.d, "RUN.BAT"), "wb") as f:
            f.write(b"\r\n".join(lines) + b"\r\n")

        mounts = ["mount c \"%s\"" % self.c, "mount d \"%s\"" % self.d]
        for letter, image in sorted(self.images.items()):
            mounts.append("imgmount %s \"%s\" -t floppy" % (letter.lower(), image))
        mounts.append("c:")
        conf = os.path.join(self.root, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(configuration(mounts))

        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                   HOME=self.root)
        process = subprocess.Popen(["dosbox", "-conf", conf], cwd=self.root, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        try:
            self.stdout, self.stderr = process.communicate(timeout=SESSION_TIMEOUT)
        except subprocess.TimeoutExpired:
            process.kill()
            self.stdout, self.stderr = process.communicate()

        missing = []
        for run in self.runs:
            out = os.path.join(self.d, "OUT%d.TXT" % run.index)
            code = os.path.join(self.d, "CODE%d.TXT" % run.index)
            if os.path.exists(out):
                with open(out, "rb") as f:
                    run.output = f.read()
            if os.path.exists(code):
                with open(code, "rb") as f:
                    text = f.read().strip()
                run.code = int(text) if text.isdigit() else None
            if run.code is None:
                missing.append(run)
        if missing:
            raise RuntimeError("DOSBox left no exit code for %d of %d runs, first %r; "
                               "its log ends: %s" % (len(missing), len(self.runs), missing[0],
                                                     self.stderr[-500:].decode("latin-1")))
        return self.runs


def _tool(command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, timeout=TOOL_TIMEOUT,
                            env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (command[0], result.stderr.decode("latin-1")))
    return result.stdout
