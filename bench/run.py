"""What a run of Quorlix costs, each figure beside its reference measured in
the same run. A benchmark, not a test: it asserts nothing about time.

    bench/run [--build build] [--samples 300]

(bench/run starts this with the tests' harness on the search path.)

- size of QUORLIX.COM against the aim of 4,096 bytes, and of QUORLIXW.EXE
  against 8,192 bytes;
- time of one quorlix2 poll (the flow file created) against `true`, the
  smallest process the system starts: medians of interleaved runs, each on
  a pseudo-terminal of its own, from its release to its end, and their
  ratio;
- system calls of one quorlix2 poll (strace), split into file operations,
  console writes (one per character shown, against the bytes shown) and
  the rest (loader, memory, exit), against those of `true`;
- time of one quorlix2 poll of a point whose directory holds 100,000 files
  against one whose directory holds 10, medians of interleaved runs, their
  ratio (the aim: at most x1.50), and the file operations of each (strace),
  the directory reads (getdents64) among them;
- size of quorlix, the Unix program without a C library, and of the same
  program for the other processors (quorlix-aarch64, -armhf, -i386,
  -riscv64) where the build made them; only the build machine's is timed;
- time of one quorlix poll against `true`, and of the same program linked
  statically with glibc (quorlix_libc), medians of interleaved runs (all
  three in turn), and their ratios to `true`; each started by posix_spawn
  with its output on /dev/null, as cron's shell starts a job (a terminal
  of its own, as quorlix2 needs, would cost more than the run itself);
- system calls of one quorlix poll (strace), by name, against those of
  `true`;
- time of a quorlix and of a quorlix2 poll with a QUORLIX.CTL of one entry
  and 10,000 comment lines against the same poll with the one-line file,
  medians of interleaved runs, and their ratio (the aim: within 1.5); and
  the read calls quorlix makes for each file (strace);
- one DOSBox session running every run of the DOS end-to-end suites
  (tests/e2e/dos), each suite on its own drive C:, against an empty
  session, and the time per run; the suites' own checks are then run on
  its results.
"""

import argparse
import dataclasses
import glob
import importlib.util
import os
import re
import shutil
import statistics
import tempfile
import time
import unittest

from harness import dosbox, standin, terminal

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOS_TESTS = os.path.join(ROOT, "tests", "e2e", "dos")
CONFIG = b"alphanet C:\\MAIL\\OUT\r\n"
# A QUORLIX.CTL as a sysop may keep one: the entry, then 10,000 comment
# lines of 65 bytes (650 KB), all of which are read.
COMMENTS = b"; a comment line of the kind sysops write, some sixty-five bytes\r\n" * 10000
POLL = [b"POLL", b"crash", b"1:105/42"]
POINT_POLL = [b"POLL", b"crash", b"1:105/42.1"]   # OUT/0069002a.PNT/00000001.CLO
POINT_FILES = (10, 100000)


class Folder:
    """A program folder prog/ with quorlix2 and QUORLIX.CTL, and c/ as
    drive C:."""

    def __init__(self, program, config=CONFIG):
        self.root = tempfile.mkdtemp(prefix="quorlix-bench-")
        os.makedirs(os.path.join(self.root, "prog"))
        os.makedirs(os.path.join(self.root, "c", "MAIL"))
        self.program = os.path.join(self.root, "prog", "quorlix2")
        shutil.copy(program, self.program)
        with open(os.path.join(self.root, "prog", "QUORLIX.CTL"), "wb") as f:
            f.write(config)
        self.env = standin.environment({"C": os.path.join(self.root, "c")})
        self.outbound = os.path.join(self.root, "c", "MAIL", "OUT")

    def run(self, program, words, argv0):
        """program on a pseudo-terminal of its own in the folder."""
        return terminal.run(program, words, self.root, self.env, argv0=argv0)

    def fresh(self):
        shutil.rmtree(self.outbound, ignore_errors=True)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


class PointFolder(Folder):
    """A Folder whose outbound holds the point directory of POINT_POLL with
    files of other names in it; each run finds both directories there."""

    def __init__(self, program, files):
        super().__init__(program)
        self.point = os.path.join(self.outbound, "0069002a.PNT")
        os.makedirs(self.point)
        for number in range(files):
            with open(os.path.join(self.point, "%08x.PKT" % number), "wb"):
                pass

    def fresh(self):
        try:
            os.unlink(os.path.join(self.point, "00000001.CLO"))
        except FileNotFoundError:
            pass


def point_poll_times(program, samples):
    """Median seconds of a point's poll by the size of its directory
    (POINT_FILES), the runs interleaved."""
    folders = {files: PointFolder(program, files) for files in POINT_FILES}
    times = {files: [] for files in POINT_FILES}
    try:
        for _ in range(samples):
            for files, folder in folders.items():
                folder.fresh()
                poll = folder.run(folder.program, POINT_POLL, b"prog/quorlix2")
                if poll.code != 0:
                    raise RuntimeError("quorlix2 ended with %d" % poll.code)
                times[files].append(poll.seconds)
    finally:
        for folder in folders.values():
            folder.close()
    return {files: statistics.median(values) for files, values in times.items()}


def poll_time(program, samples):
    folder = Folder(program)
    true = shutil.which("true")
    poll_times, true_times = [], []
    try:
        for _ in range(samples):
            folder.fresh()
            poll = folder.run(folder.program, POLL, b"prog/quorlix2")
            if poll.code != 0:
                raise RuntimeError("quorlix2 ended with %d" % poll.code)
            poll_times.append(poll.seconds)
            true_times.append(folder.run(true, [], true).seconds)
    finally:
        folder.close()
    return statistics.median(poll_times), statistics.median(true_times)


LOADER = re.compile(r'"(/etc/ld\.so|/lib|/usr/lib|/lib64)')
CALL = re.compile(r"^(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(-?\d+|\?)")


PATH_CALLS = ("mkdir", "mkdirat", "stat", "lstat", "newfstatat", "statx", "getxattr", "lgetxattr",
              "setxattr", "getcwd", "readlink", "access", "faccessat", "unlink", "rename", "chdir")


@dataclasses.dataclass
class SystemCalls:
    """The system calls of a run: file operations and the rest by name,
    and the writes to the console."""
    file: dict = dataclasses.field(default_factory=dict)
    console: int = 0
    other: dict = dataclasses.field(default_factory=dict)


@dataclasses.dataclass
class Traced:
    calls: SystemCalls
    shown: int    # bytes that reached the terminal
    code: int


@dataclasses.dataclass
class DosTable:
    empty: float    # seconds of a session that runs nothing
    whole: float    # seconds of the session of every run
    runs: int
    suites: int
    checks: int
    failed: int


def classify(trace):
    """The system calls in an strace -f log after the program's execve.
    Each descriptor is followed from its opening to its close: the
    loader's libraries, the screen, or a file of the run."""
    counts = SystemCalls()
    owner, started = {}, False   # descriptor: "file", "screen" or "loader"

    def count(kinds, name):
        kinds[name] = kinds.get(name, 0) + 1

    for line in trace.splitlines():
        match = CALL.match(line)
        if not match:
            continue
        name, args, result = match.groups()
        if name == "execve":
            started = True
        if not started:
            continue
        first = args.split(",")[0].strip()
        fd = int(first) if first.isdigit() else None
        value = int(result) if result.lstrip("-").isdigit() else -1
        if name in ("openat", "open"):
            kind = "screen" if "/dev/tty" in args else "loader" if LOADER.search(args) else "file"
            if value >= 0:
                owner[value] = kind
        elif name == "fcntl" and "F_DUPFD" in args and value >= 0:
            kind = owner.get(fd, "other")
            owner[value] = kind
        elif fd in owner:
            kind = owner[fd]
            if name == "close":
                del owner[fd]
        elif name in PATH_CALLS and not LOADER.search(args):
            kind = "file"
        else:
            kind = "other"
        if kind == "screen" and name == "write":
            counts.console += 1
        elif kind == "file":
            count(counts.file, name)
        else:   # the loader, memory, the screen's opening, the exit
            count(counts.other, name)
    return counts


def trace(folder, argv):
    """The system calls of one run of argv in folder (strace, which must
    be there)."""
    folder.fresh()
    log = os.path.join(folder.root, "trace.txt")
    strace = shutil.which("strace")
    traced = folder.run(strace, [b"-f", b"-o", log.encode()] + argv, strace)
    with open(log, encoding="latin-1") as f:
        return Traced(classify(f.read()), len(traced.screen), traced.code)


def system_calls(program):
    if not shutil.which("strace"):
        return None
    folder = Folder(program)
    try:
        return {label: trace(folder, argv)
                for label, argv in (("poll", [b"prog/quorlix2"] + POLL),
                                    ("true", [shutil.which("true").encode()]))}
    finally:
        folder.close()


def point_system_calls(program):
    """{files: Traced} of a point's poll by the size of its directory."""
    if not shutil.which("strace"):
        return None
    results = {}
    for files in POINT_FILES:
        folder = PointFolder(program, files)
        try:
            results[files] = trace(folder, [b"prog/quorlix2"] + POINT_POLL)
        finally:
            folder.close()
    return results


# -- quorlix, the Unix program ---------------------------------------------

class PosixFolder:
    """prog/ with a copy of each program and QUORLIX.CTL beside it; the
    outbound in mail/out."""

    def __init__(self, programs, comments=b""):
        self.root = tempfile.mkdtemp(prefix="quorlix-bench-posix-")
        os.makedirs(os.path.join(self.root, "prog"))
        os.makedirs(os.path.join(self.root, "mail"))
        self.argv = {}
        for name, program in programs.items():
            copy = os.path.join(self.root, "prog", name)
            shutil.copy(program, copy)
            self.argv[name] = [copy.encode()] + POLL
        with open(os.path.join(self.root, "prog", "QUORLIX.CTL"), "wb") as f:
            f.write(b"alphanet %s/mail/out\n" % self.root.encode() + comments)
        self.outbound = os.path.join(self.root, "mail", "out")
        self.env = {"PATH": "/usr/bin:/bin"}

    def fresh(self):
        shutil.rmtree(self.outbound, ignore_errors=True)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def spawned(argv, env, null):
    """Starts argv by posix_spawn, standard input and output on /dev/null,
    and waits for it (a blocking wait). Returns (seconds from the spawn to
    reaping, exit code)."""
    started = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env,
                         file_actions=[(os.POSIX_SPAWN_DUP2, null, fd) for fd in (0, 1, 2)])
    _, status = os.waitpid(pid, 0)
    return time.perf_counter() - started, os.waitstatus_to_exitcode(status)


def posix_poll_times(programs, samples):
    """Median seconds of a poll (the flow file created) by each program and
    of `true`, the runs interleaved."""
    folder = PosixFolder(programs)
    times = {name: [] for name in list(programs) + ["true"]}
    true = shutil.which("true").encode()
    null = os.open(os.devnull, os.O_RDWR)
    try:
        for _ in range(samples):
            for name in programs:
                folder.fresh()
                elapsed, code = spawned(folder.argv[name], folder.env, null)
                if code != 0:
                    raise RuntimeError("%s ended with %d" % (name, code))
                times[name].append(elapsed)
            times["true"].append(spawned([true], folder.env, null)[0])
    finally:
        os.close(null)
        folder.close()
    return {name: statistics.median(values) for name, values in times.items()}


def posix_system_calls(program):
    """{name: count} of the system calls of one quorlix poll and of `true`."""
    strace = shutil.which("strace")
    if not strace:
        return None
    folder = PosixFolder({"quorlix": program})
    try:
        counts = {}
        for label, argv in (("poll", folder.argv["quorlix"]), ("true", [shutil.which("true").encode()])):
            folder.fresh()
            log = os.path.join(folder.root, "trace.txt")
            null = os.open(os.devnull, os.O_RDWR)
            try:
                spawned([strace.encode(), b"-f", b"-o", log.encode()] + argv, folder.env, null)
            finally:
                os.close(null)
            found = {}
            with open(log, encoding="latin-1") as f:
                for line in f:
                    match = CALL.match(line)
                    if match:
                        found[match.group(1)] = found.get(match.group(1), 0) + 1
            counts[label] = found
        return counts
    finally:
        folder.close()


def comment_cost(samples, posix, program2):
    """{name: (one, many)}: median seconds of a poll with the one-line
    QUORLIX.CTL and with the entry and 10,000 comment lines, the runs
    interleaved: by quorlix (started as cron starts it, where built) and by
    quorlix2 (on a pseudo-terminal)."""
    folders = {}
    null = os.open(os.devnull, os.O_RDWR)
    try:
        if posix:
            folders["quorlix"] = [PosixFolder({"quorlix": posix}, c) for c in (b"", COMMENTS)]
        folders["quorlix2"] = [Folder(program2, CONFIG + c) for c in (b"", COMMENTS)]
        times = {name: ([], []) for name in folders}
        for _ in range(samples):
            for name, pair in folders.items():
                for folder, found in zip(pair, times[name]):
                    folder.fresh()
                    if name == "quorlix":
                        elapsed, code = spawned(folder.argv["quorlix"], folder.env, null)
                    else:
                        run = folder.run(folder.program, POLL, b"prog/quorlix2")
                        elapsed, code = run.seconds, run.code
                    if code != 0:
                        raise RuntimeError("%s ended with %d" % (name, code))
                    found.append(elapsed)
        return {name: tuple(statistics.median(t) for t in pair) for name, pair in times.items()}
    finally:
        os.close(null)
        for pair in folders.values():
            for folder in pair:
                folder.close()


def posix_reads(program):
    """read(2) calls of a quorlix poll (strace) with the one-line QUORLIX.CTL
    and with the 10,000 comment lines, or None without strace."""
    strace = shutil.which("strace")
    if not strace:
        return None
    counts = []
    for comments in (b"", COMMENTS):
        folder = PosixFolder({"quorlix": program}, comments)
        try:
            log = os.path.join(folder.root, "trace.txt")
            null = os.open(os.devnull, os.O_RDWR)
            try:
                spawned([strace.encode(), b"-o", log.encode()] + folder.argv["quorlix"], folder.env, null)
            finally:
                os.close(null)
            with open(log, encoding="latin-1") as f:
                counts.append(sum(1 for line in f if line.startswith("read(")))
        finally:
            folder.close()
    return counts


# -- DOSBox ----------------------------------------------------------------

def collect_dos_suites():
    """Sets up every DOS end-to-end suite with sessions that record their
    runs instead of starting DOSBox. Returns the test classes and the
    recorded sessions, in order."""
    classes = []
    with dosbox.recording() as recorded:
        for path in sorted(glob.glob(os.path.join(DOS_TESTS, "test_*.py"))):
            name = os.path.splitext(os.path.basename(path))[0]
            found = importlib.util.spec_from_file_location("bench_" + name, path)
            module = importlib.util.module_from_spec(found)
            found.loader.exec_module(module)
            for value in vars(module).values():
                if (isinstance(value, type) and issubclass(value, unittest.TestCase)
                        and value.__module__ == module.__name__ and "setUpClass" in vars(value)):
                    value.setUpClass()
                    classes.append(value)
    return classes, recorded


def whole_dos_table():
    classes, sessions = collect_dos_suites()
    try:
        empty = dosbox.empty_session().seconds
        whole = dosbox.run_in_one_session(sessions).seconds
        # The suites' own checks, on the results of this one session.
        suite = unittest.TestSuite()
        for cls in classes:
            cls.setUpClass = classmethod(lambda c: None)
            suite.addTests(unittest.defaultTestLoader.loadTestsFromTestCase(cls))
        with open(os.devnull, "w") as null:
            result = unittest.TextTestRunner(stream=null, verbosity=0).run(suite)
        return DosTable(empty, whole, sum(len(s.runs) for s in sessions), len(sessions),
                        result.testsRun, len(result.failures) + len(result.errors))
    finally:
        for session in sessions:
            session.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--samples", type=int, default=300)
    parser.add_argument("--skip-dosbox", action="store_true")
    args = parser.parse_args()
    com = os.path.join(args.build, "QUORLIX.COM")
    program = os.path.join(args.build, "quorlix2")

    rows = []
    size = os.path.getsize(com)
    rows.append(("QUORLIX.COM size", "%d bytes" % size, "aim 4096 bytes",
                 "%+d bytes" % (size - 4096)))
    size = os.path.getsize(os.path.join(args.build, "QUORLIXW.EXE"))
    rows.append(("QUORLIXW.EXE size", "%d bytes" % size, "aim 8192 bytes",
                 "%+d bytes" % (size - 8192)))

    poll, floor = poll_time(program, args.samples)
    rows.append(("quorlix2 poll, median of %d" % args.samples, "%.0f us" % (poll * 1e6),
                 "true: %.0f us" % (floor * 1e6), "x%.2f" % (poll / floor)))

    calls = system_calls(program)
    if calls:
        mine, theirs = calls["poll"].calls, calls["true"].calls
        rows.append(("system calls: file operations", str(sum(mine.file.values())),
                     "true: %d" % sum(theirs.file.values()),
                     " ".join("%s %d" % kv for kv in sorted(mine.file.items()))))
        rows.append(("system calls: console writes", str(mine.console),
                     "bytes shown: %d" % calls["poll"].shown, "exit %d" % calls["poll"].code))
        rows.append(("system calls: start-up, memory, exit", str(sum(mine.other.values())),
                     "true: %d" % sum(theirs.other.values()), ""))
    else:
        rows.append(("system calls", "strace missing", "", ""))

    small, large = POINT_FILES
    times = point_poll_times(program, args.samples)
    rows.append(("quorlix2 poll, point of %d files, median of %d" % (small, args.samples),
                 "%.0f us" % (times[small] * 1e6), "", ""))
    rows.append(("quorlix2 poll, point of {:,} files, median of {}".format(large, args.samples),
                 "%.0f us" % (times[large] * 1e6), "%d files: %.0f us" % (small, times[small] * 1e6),
                 "x%.2f (aim x1.50)" % (times[large] / times[small])))
    calls = point_system_calls(program)
    if calls:
        for files in POINT_FILES:
            mine = calls[files].calls.file
            rows.append(("system calls: file operations, point of {:,} files".format(files),
                         str(sum(mine.values())), "getdents64: %d" % mine.get("getdents64", 0),
                         "exit %d" % calls[files].code))

    posix = os.path.join(args.build, "quorlix")
    posix_libc = os.path.join(args.build, "platform", "posix", "quorlix_libc")
    if os.path.exists(posix):
        rows.append(("quorlix size", "%d bytes" % os.path.getsize(posix), "", "no C library"))
        for processor in ("aarch64", "armhf", "i386", "riscv64"):
            other = os.path.join(args.build, "quorlix-" + processor)
            if os.path.exists(other):
                rows.append(("quorlix-%s size" % processor, "%d bytes" % os.path.getsize(other),
                             "", "no C library"))
        programs = {"quorlix": posix}
        if os.path.exists(posix_libc):
            programs["quorlix_libc"] = posix_libc
        times = posix_poll_times(programs, args.samples)
        for name in programs:
            what = "quorlix poll" if name == "quorlix" else "quorlix poll, static glibc"
            rows.append(("%s, median of %d" % (what, args.samples), "%.0f us" % (times[name] * 1e6),
                         "true: %.0f us" % (times["true"] * 1e6),
                         "x%.2f" % (times[name] / times["true"])))
        calls = posix_system_calls(posix)
        if calls:
            rows.append(("quorlix system calls", str(sum(calls["poll"].values())),
                         "true: %d" % sum(calls["true"].values()),
                         " ".join("%s %d" % kv for kv in sorted(calls["poll"].items()))))

    has_posix = os.path.exists(posix)
    for name, (one, many) in comment_cost(args.samples, posix if has_posix else None, program).items():
        rows.append(("%s poll, 10,000 comment lines, median of %d" % (name, args.samples),
                     "%.0f us" % (many * 1e6), "one line: %.0f us" % (one * 1e6),
                     "x%.2f (aim x1.5)" % (many / one)))
    reads = posix_reads(posix) if has_posix else None
    if reads:
        rows.append(("quorlix reads, 10,000 comment lines", str(reads[1]),
                     "one line: %d" % reads[0], "read(2) calls, strace"))

    if not args.skip_dosbox:
        os.environ["QUORLIX_COM"] = com   # the suites' program
        dos = whole_dos_table()
        per_run = (dos.whole - dos.empty) / max(1, dos.runs)
        rows.append(("DOSBox: all DOS e2e runs, one session", "%.2f s" % dos.whole,
                     "empty session: %.2f s" % dos.empty,
                     "%d runs of %d suites; checks %d, failed %d" % (
                         dos.runs, dos.suites, dos.checks, dos.failed)))
        rows.append(("DOSBox: time per run", "%.1f ms" % (per_run * 1e3),
                     "(session - empty) / runs", ""))

    widths = [max(len(r[i]) for r in rows + [("what", "measured", "reference", "")]) for i in range(3)]
    header = ("what", "measured", "reference", "note")
    for row in [header] + rows:
        print("  ".join(cell.ljust(widths[i]) if i < 3 else cell for i, cell in enumerate(row)).rstrip())


if __name__ == "__main__":
    main()
