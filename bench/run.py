"""What a run of Quorlix costs, each figure beside its reference measured in
the same run. A benchmark, not a test: it asserts nothing about time; it
marks each aim as met or missed.

    bench/run [--build build] [--samples 300] [--skip-dosbox]

(bench/run starts this with the tests' harness on the search path.)

Every program is started directly (posix_spawn, in a session of its own
with no terminal, standard input and output on /dev/null, as cron starts a
job) and timed from the spawn to its reaping. The programs compared run in
turn, once each per round, round after round (interleaved); a ratio is the
median of the ratios of the runs of one round (paired). The references:

- `true`, the smallest process the system starts;
- minimal, a program without a C library that makes the calls a poll needs
  and no more (open, read and close the configuration, make the directories,
  create the flow file, write one line, exit: bench/minimal.cpp), which this
  benchmark builds for each processor with the compiler and flags of
  quorlix-<processor>; over a configuration of many lines it is the bare
  read loop over the same file;
- minimal-calls, the same program making the further calls quorlix makes
  (signals blocked, a readlink of its name, two writes where one does, an
  fstat and two stats): quorlix against it shows what those calls do not
  explain (no aim);
- `binkd -n -P`, the mailer asked to make the same poll;
- `touch` of the flow file, with the outbound there.

What it measures, as root and as a user (ftn, or nobody where there is no
ftn; a user only where it is not run as root), for a new poll (no outbound
yet) and an existing one (the flow file there):

- the sizes of QUORLIX.COM (aim 4,096 bytes) and QUORLIXW.EXE (8,192), and
  of quorlix and quorlix-<processor>;
- a node poll by quorlix (aim: at most x1.05 minimal), by quorlix over
  static glibc, and by quorlix2 on the stand-in, beside the references;
- a node poll by quorlix-<processor> for each other processor of
  platform/linux/processors.txt against minimal-<processor>, both under
  the same QEMU (aim: at most x1.15);
- a poll with a QUORLIX.CTL of the entry and 10,000 comment lines against
  the one-line file (aim: at most x1.5), and of 100,000 comment lines
  against minimal's bare read loop over the same file (aim: at most x1.5),
  by quorlix and quorlix2; the DOS program, which reads in 4 KB blocks,
  under DOSBox beside them;
- a quorlix2 poll of a point whose directory holds 100,000 files against one
  whose directory holds 10 (aim: at most x1.5);
- the system calls of a node poll and of a point poll (both directories
  new) by quorlix, as root and as the user (strace), in order, the
  benchmark's folder shown as $BENCH (aim for the
  node poll as a user: execve, at most 12 calls, exit);
- one DOSBox session running every run of the DOS end-to-end suites
  (tests/e2e/dos), each suite on its own drive C:, against an empty
  session, and the time per run; the suites' own checks are then run on
  its results.
"""

import argparse
import glob
import importlib.util
import json
import os
import pwd
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import traceback
import unittest

from harness import dosbox, standin
from harness.processors import PROCESSORS as TABLE

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOS_TESTS = os.path.join(ROOT, "tests", "e2e", "dos")
# A comment line as a sysop may keep many of them: 65 bytes.
COMMENT = b"; a comment line of the kind sysops write, some sixty-five bytes\r\n"
POLL = [b"POLL", b"crash", b"1:105/42"]
POINT_POLL = [b"POLL", b"crash", b"1:105/42.1"]
NODE_FLOW = "0069002a.clo"                  # quorlix's name for POLL's flow file
POINT_DIR, POINT_FLOW = "0069002a.pnt", "00000001.clo"
POINT_FILES = (10, 100000)


def os2_name(name):
    """name as quorlix2 makes it: the hexadecimal digits as they are, the
    extension in capitals. A name in another case is found too, but only
    by a look through the whole directory, which a run never pays for the
    files it made itself."""
    stem, extension = name.rsplit(".", 1)
    return stem + "." + extension.upper()


# The processors of platform/linux/processors.txt: the build machine's
# (run as it is) and the others, each under its QEMU emulator.
NATIVE = next(p.name for p in TABLE.values() if not p.emulator)
PROCESSORS = tuple(p.name for p in TABLE.values() if p.emulator)
EMULATORS = {p.name: p.emulator for p in TABLE.values() if p.emulator}
FREESTANDING = ["-ffreestanding", "-fno-pic", "-fno-pie", "-fno-exceptions", "-fno-rtti",
                "-fno-asynchronous-unwind-tables", "-fno-unwind-tables",
                "-fno-threadsafe-statics", "-fno-stack-protector", "-nostdlib", "-Os",
                "-ffunction-sections", "-fdata-sections"]
LINK = ["-static", "-nostdlib", "-no-pie", "-Wl,--gc-sections", "-Wl,--build-id=none",
        "-Wl,-z,noseparate-code", "-s"]
AIMS = {"quorlix": 1.05, "cross": 1.15, "comments": 1.5, "point": 1.5, "calls": 12}
CALL = re.compile(r"^(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(-?\d+|\?)")


def verdict(value, aim):
    said = "aim x%.2f: %s" % (aim, "met" if value <= aim else "MISSED")
    # A ratio that shows as the aim itself, two places after the point,
    # with a third, which tells on which side of it the ratio lies.
    if "%.2f" % value == "%.2f" % aim and value != aim:
        said += " (x%.3f)" % value
    return said


# -- the programs ------------------------------------------------------------

def cache_entry(build, name):
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith(name + ":"):
                    return line.split("=", 1)[1].strip()
    except FileNotFoundError:
        pass
    return None


def build_minimal(build, processor, folder, quorlix_calls=False):
    """minimal for processor in folder (minimal-calls with quorlix_calls: the
    same with quorlix's further calls), or None where its compiler is
    missing."""
    # The compiler as the build found it (its CMake cache entry), else as
    # the table names it; the flags the table's.
    row = TABLE[processor]
    entry = "QUORLIX_GXX" if processor == NATIVE else "QUORLIX_GXX_" + processor
    compiler = cache_entry(build, entry) or shutil.which(row.compiler)
    flags = row.flags
    if not compiler or not os.path.exists(compiler):
        return None
    libgcc = subprocess.run([compiler] + flags + ["-print-libgcc-file-name"], capture_output=True,
                            text=True).stdout.strip()
    program = os.path.join(folder, ("minimal-calls-" if quorlix_calls else "minimal-") + processor)
    layer = os.path.join(ROOT, "platform", "linux", "%s.h" % processor)
    calls = ["-DMINIMAL_WITH_QUORLIX_CALLS"] if quorlix_calls else []
    made = subprocess.run([compiler] + flags + FREESTANDING + calls + ["-I" + ROOT, "-include", layer] + LINK
                          + ["-o", program, os.path.join(ROOT, "bench", "minimal.cpp")]
                          + ([libgcc] if os.path.exists(libgcc) else []), capture_output=True, text=True)
    if made.returncode != 0:
        print("minimal-%s not built: %s" % (processor, made.stderr.strip()[:500]), file=sys.stderr)
        return None
    return program


def stage(build, folder):
    """{name: file} of every program measured, copied into folder (readable
    by every user): quorlix, quorlix_libc, quorlix2, quorlix-<processor>,
    minimal-<processor>; and {processor: emulator} of those QEMU runs."""
    found = {"quorlix": os.path.join(build, "quorlix"),
             "quorlix_libc": os.path.join(build, "platform", "posix", "quorlix_libc"),
             "quorlix2": os.path.join(build, "quorlix2")}
    for processor in PROCESSORS:
        found["quorlix-" + processor] = os.path.join(build, "quorlix-" + processor)
    programs = {}
    for name, path in found.items():
        if os.path.exists(path):
            programs[name] = os.path.join(folder, name)
            shutil.copy(path, programs[name])
    for processor in (NATIVE,) + PROCESSORS:
        made = build_minimal(build, processor, folder)
        if made:
            programs["minimal-" + processor] = made
        made = build_minimal(build, processor, folder, quorlix_calls=True)
        if made:
            programs["minimal-calls-" + processor] = made
    emulators = {p: shutil.which(e) for p, e in EMULATORS.items() if shutil.which(e)}
    os.chmod(folder, 0o755)
    for path in programs.values():
        os.chmod(path, 0o755)
    return programs, emulators


# -- running them ------------------------------------------------------------

class Place:
    """A folder for one set of runs: unix/ holds the Unix programs with
    QUORLIX.CTL (its base out/), os2/ quorlix2 with its own (C:\\OUT, C: being
    the folder c/), binkd's configuration (its base bout/)."""

    def __init__(self, programs, comments=0):
        self.root = tempfile.mkdtemp(prefix="quorlix-bench-")
        os.chmod(self.root, 0o755)
        self.unix = os.path.join(self.root, "unix")
        self.os2 = os.path.join(self.root, "os2")
        for folder in (self.unix, self.os2, os.path.join(self.root, "c"), os.path.join(self.root, "in")):
            os.makedirs(folder)
        self.out = os.path.join(self.root, "out")
        self.os2_out = os.path.join(self.root, "c", "OUT")
        self.binkd_out = os.path.join(self.root, "bout")
        self.programs = {}
        for name, path in programs.items():
            if name.startswith("minimal"):
                self.programs[name] = path
            else:
                self.programs[name] = os.path.join(self.os2 if name == "quorlix2" else self.unix, name)
                shutil.copy(path, self.programs[name])
        lines = COMMENT * comments
        self.config = os.path.join(self.unix, "QUORLIX.CTL")
        with open(self.config, "wb") as f:
            f.write(b"alphanet %s\n" % self.out.encode() + lines)
        with open(os.path.join(self.os2, "QUORLIX.CTL"), "wb") as f:
            f.write(b"alphanet C:\\OUT\r\n" + lines)
        self.binkd_config = os.path.join(self.root, "binkd.cfg")
        with open(self.binkd_config, "w") as f:
            f.write("domain fidonet %s 1\naddress 1:2/3@fidonet\nsysname bench\nsysop bench\n"
                    "location bench\nnodeinfo 9600,TCP,BINKP\ninbound %s\ntemp-inbound %s\n"
                    % (self.binkd_out, os.path.join(self.root, "in"), os.path.join(self.root, "in")))
        self.env = standin.environment({"C": os.path.join(self.root, "c")})
        self.env["PATH"] = "/usr/bin:/bin:/usr/sbin"

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Subject:
    """One program of a comparison: what it runs and the outbound it polls
    in (outbound, flow)."""

    def __init__(self, name, argv, outbound, flow, codes=(0,), outbound_there=False):
        self.name, self.argv, self.outbound, self.flow = name, argv, outbound, flow
        self.codes = codes                    # the exit codes of a run that did its job
        self.outbound_there = outbound_there  # touch: makes no directory

    def prepare(self, existing):
        """The outbound as a new poll (no outbound) or an existing one (the
        flow file there) finds it."""
        if self.outbound is None:
            return
        if existing:
            os.makedirs(os.path.dirname(self.flow), exist_ok=True)
            if not os.path.exists(self.flow):
                open(self.flow, "wb").close()
        elif self.outbound_there:
            os.makedirs(self.outbound, exist_ok=True)
            if os.path.exists(self.flow):
                os.unlink(self.flow)
        else:
            shutil.rmtree(self.outbound, ignore_errors=True)


def spawned(argv, env, null):
    """Seconds from the spawn of argv to its reaping, and its exit code."""
    started = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env, setsid=True,
                         file_actions=[(os.POSIX_SPAWN_DUP2, null, fd) for fd in (0, 1, 2)])
    _, status = os.waitpid(pid, 0)
    return time.perf_counter() - started, os.waitstatus_to_exitcode(status)


def in_turn(subjects, turn):
    """subjects in the order of round turn: each round in an order of its
    own, the same in every run of the benchmark, so that every subject
    follows each of the others about equally often. A run costs more the
    more the program before it left the caches cold (binkd or touch more
    than minimal); in one order, or in one order begun at another place,
    each subject would follow the same one nearly every round."""
    order = list(subjects)
    random.Random(turn).shuffle(order)
    return order


def timed(subjects, env, samples, existing=False):
    """{name: [seconds]}: every subject once per round, in turn."""
    times = {s.name: [] for s in subjects}
    null = os.open(os.devnull, os.O_RDWR)
    try:
        for turn in range(samples):
            for s in in_turn(subjects, turn):
                s.prepare(existing)
                elapsed, code = spawned(s.argv, env, null)
                if code not in s.codes:
                    raise RuntimeError("%s ended with %d" % (s.name, code))
                times[s.name].append(elapsed)
    finally:
        os.close(null)
    return times


def paired(times, name, reference):
    return statistics.median(a / b for a, b in zip(times[name], times[reference]))


def us(values):
    return "%.0f us" % (statistics.median(values) * 1e6)


def unix_subjects(place, names, emulator=None, minimal="minimal-x86_64"):
    """The Subjects of a node poll: quorlix programs of names, minimal, and
    (for the build machine's own) the references."""
    run = [emulator, "-0"] if emulator else []
    flow = os.path.join(place.out, NODE_FLOW)
    found = []
    for name in names:
        if name not in place.programs:
            continue
        if name == "quorlix2":
            found.append(Subject(name, [place.programs[name]] + POLL, place.os2_out,
                                 os.path.join(place.os2_out, os2_name(NODE_FLOW))))
        else:
            program = place.programs[name]
            found.append(Subject(name, run + ([program, program] if emulator else [program]) + POLL,
                                 place.out, flow))
    for reference in (minimal, minimal.replace("minimal-", "minimal-calls-")):
        if reference in place.programs:
            program = place.programs[reference]
            argv = run + ([program, program] if emulator else [program])
            found.append(Subject(reference, argv + [place.config, place.out, flow], place.out, flow))
    if emulator is None:
        true = shutil.which("true")
        found.append(Subject("true", [true], None, None))
        binkd = shutil.which("binkd", path=place.env["PATH"])
        if binkd:
            found.append(Subject("binkd -n -P", [binkd, "-n", "-P", "1:105/42", place.binkd_config],
                                 place.binkd_out, os.path.join(place.binkd_out, "0069002a.dlo"),
                                 codes=(0, 1)))
        found.append(Subject("touch", [shutil.which("touch"), flow], place.out, flow,
                             outbound_there=True))
    return [s for s in found if s.argv[0]]


# -- the measurements --------------------------------------------------------

def poll_rows(programs, emulators, samples, who):
    """Rows of the node polls, new and existing, by who."""
    rows = []
    place = Place(programs)
    try:
        for existing in (False, True):
            kind = "existing poll" if existing else "new poll"
            subjects = unix_subjects(place, ["quorlix", "quorlix_libc", "quorlix2"])
            times = timed(subjects, place.env, samples, existing)
            refs = [s.name for s in subjects if s.name not in ("quorlix", "quorlix_libc", "quorlix2")]
            for name in ("quorlix", "quorlix_libc", "quorlix2"):
                if name not in times:
                    continue
                label = {"quorlix_libc": "quorlix over static glibc"}.get(name, name)
                for ref in refs if name != "quorlix_libc" else [r for r in refs if r.startswith("minimal")]:
                    ratio = paired(times, name, ref)
                    aim = verdict(ratio, AIMS["quorlix"]) if name == "quorlix" and ref == "minimal-x86_64" else ""
                    rows.append(("%s, %s, %s" % (label, kind, who), us(times[name]),
                                 "%s: %s" % (ref.replace("-x86_64", ""), us(times[ref])),
                                 ("x%.2f %s" % (ratio, aim)).rstrip()))
            for processor, emulator in emulators.items():
                subjects = unix_subjects(place, ["quorlix-" + processor], emulator, "minimal-" + processor)
                if len(subjects) < 2:
                    continue
                times = timed(subjects, place.env, max(samples // 3, 10), existing)
                name = subjects[0].name
                for ref in [s.name for s in subjects[1:]]:
                    ratio = paired(times, name, ref)
                    aim = verdict(ratio, AIMS["cross"]) if ref == "minimal-" + processor else ""
                    rows.append(("%s under QEMU, %s, %s" % (name, kind, who), us(times[name]),
                                 "%s: %s" % (ref, us(times[ref])), ("x%.2f %s" % (ratio, aim)).rstrip()))
    finally:
        place.close()
    return rows


def comment_rows(programs, samples, who):
    """Rows of the polls over QUORLIX.CTL files of 0, 10,000 and 100,000
    comment lines."""
    places = {n: Place(programs, n) for n in (0, 10000, 100000)}
    rows = []
    try:
        subjects = []
        for lines, place in places.items():
            for s in unix_subjects(place, ["quorlix", "quorlix2"]):
                if s.name in ("quorlix", "quorlix2", "minimal-x86_64"):
                    s.name = "%s %d" % (s.name, lines)
                    subjects.append((s, place))
        times = {}
        null = os.open(os.devnull, os.O_RDWR)
        try:
            for s, _ in subjects:
                times[s.name] = []
            for turn in range(samples):
                for s, place in in_turn(subjects, turn):
                    s.prepare(False)
                    elapsed, code = spawned(s.argv, place.env, null)
                    if code != 0:
                        raise RuntimeError("%s ended with %d" % (s.name, code))
                    times[s.name].append(elapsed)
        finally:
            os.close(null)
        for name in ("quorlix", "quorlix2"):
            if name + " 0" not in times:
                continue
            ratio = paired(times, name + " 10000", name + " 0")
            rows.append(("%s, 10,000 comment lines, %s" % (name, who), us(times[name + " 10000"]),
                         "one line: %s" % us(times[name + " 0"]),
                         "x%.2f %s" % (ratio, verdict(ratio, AIMS["comments"]))))
            if "minimal-x86_64 100000" in times:
                ratio = paired(times, name + " 100000", "minimal-x86_64 100000")
                rows.append(("%s, 100,000 comment lines, %s" % (name, who), us(times[name + " 100000"]),
                             "read loop: %s" % us(times["minimal-x86_64 100000"]),
                             "x%.2f %s" % (ratio, verdict(ratio, AIMS["comments"]))))
        if "minimal-x86_64 100000" in times:
            rows.append(("bare read loop, 100,000 comment lines", us(times["minimal-x86_64 100000"]),
                         "one line: %s" % us(times["minimal-x86_64 0"]),
                         "x%.2f" % paired(times, "minimal-x86_64 100000", "minimal-x86_64 0")))
    finally:
        for place in places.values():
            place.close()
    return rows


def point_rows(programs, samples):
    """quorlix2's poll of a point whose directory holds 100,000 files
    against one whose directory holds 10."""
    if "quorlix2" not in programs:
        return []
    places, subjects = {}, []
    try:
        for files in POINT_FILES:
            place = places[files] = Place({"quorlix2": programs["quorlix2"]})
            point = os.path.join(place.os2_out, os2_name(POINT_DIR))
            os.makedirs(point)
            for number in range(files):
                open(os.path.join(point, "%08X.PKT" % number), "wb").close()
            subjects.append(Subject("%d files" % files, [place.programs["quorlix2"]] + POINT_POLL,
                                    None, None))
            subjects[-1].flow = os.path.join(point, os2_name(POINT_FLOW))
        times = {s.name: [] for s in subjects}
        null = os.open(os.devnull, os.O_RDWR)
        try:
            for turn in range(samples):
                for s, place in in_turn(list(zip(subjects, places.values())), turn):
                    if os.path.exists(s.flow):
                        os.unlink(s.flow)
                    elapsed, code = spawned(s.argv, place.env, null)
                    if code != 0:
                        raise RuntimeError("quorlix2 ended with %d" % code)
                    times[s.name].append(elapsed)
        finally:
            os.close(null)
        small, large = ("%d files" % n for n in POINT_FILES)
        ratio = paired(times, large, small)
        return [("quorlix2 poll, point of {:,} files".format(POINT_FILES[1]), us(times[large]),
                 "%s: %s" % (small, us(times[small])),
                 "x%.2f %s" % (ratio, verdict(ratio, AIMS["point"])))]
    finally:
        for place in places.values():
            place.close()


def traced(argv, env, folder):
    """The system calls of one run of argv after its execve: [name(args) = result]."""
    log = os.path.join(folder, "trace.txt")
    null = os.open(os.devnull, os.O_RDWR)
    try:
        spawned([shutil.which("strace"), "-o", log] + argv, env, null)
    finally:
        os.close(null)
    calls, started = [], False
    with open(log, encoding="latin-1") as f:
        for line in f:
            match = CALL.match(line)
            if match and (started or match.group(1) == "execve"):
                started = True
                calls.append(line.strip())
    return calls


def call_rows(programs, who):
    """Rows of the system calls by quorlix, in order, of a node poll into
    an outbound that is there (a run of every day: the aim is for this
    one), and of a node poll and a point poll that make everything new."""
    if not shutil.which("strace") or "quorlix" not in programs:
        return [("system calls", "strace missing", "", "")]
    rows, place = [], Place({"quorlix": programs["quorlix"]})
    polls = (("node poll (outbound there)", POLL, True), ("node poll (all new)", POLL, False),
             ("point poll (all new)", POINT_POLL, False))
    try:
        for label, words, outbound_there in polls:
            shutil.rmtree(place.out, ignore_errors=True)
            if outbound_there:
                os.mkdir(place.out)
            calls = traced([place.programs["quorlix"]] + words, place.env, place.root)
            between = [c for c in calls[1:] if not c.startswith(("exit(", "exit_group("))]
            note = ""
            if outbound_there and who != "root":
                note = "aim at most %d: %s" % (AIMS["calls"], "met" if len(between) <= AIMS["calls"] else "MISSED")
            rows.append(("quorlix system calls, %s, %s" % (label, who),
                         "%d between execve and exit" % len(between), "", note))
            rows += [("  " + c.replace(place.root, "$BENCH")[:100],) for c in calls]
    finally:
        place.close()
    return rows


def user_account():
    for name in ("ftn", "nobody"):
        try:
            return pwd.getpwnam(name)
        except KeyError:
            continue
    return None


def as_user(account, function, *args):
    """function(*args) in a child process running as account, its result
    (rows) handed back as JSON; where this process is no root, here as it is."""
    if os.geteuid() != 0:
        return function(*args)
    reader, writer = os.pipe()
    pid = os.fork()
    if pid == 0:
        code = 1
        try:
            os.close(reader)
            os.setgroups([])
            os.setgid(account.pw_gid)
            os.setuid(account.pw_uid)
            tempfile.tempdir = None
            with os.fdopen(writer, "w") as out:
                json.dump(function(*args), out)
            code = 0
        except BaseException:
            traceback.print_exc()
        finally:
            os._exit(code)
    os.close(writer)
    with os.fdopen(reader) as f:
        data = f.read()
    _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("the runs as %s failed" % account.pw_name)
    return [tuple(row) for row in json.loads(data)]


# -- DOSBox ------------------------------------------------------------------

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


def dos_rows(com):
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
        runs = sum(len(s.runs) for s in sessions)
        failed = len(result.failures) + len(result.errors)
    finally:
        for session in sessions:
            session.close()
    rows = [("DOSBox: all DOS e2e runs, one session", "%.2f s" % whole, "empty session: %.2f s" % empty,
             "%d runs of %d suites; checks %d, failed %d" % (runs, len(sessions), result.testsRun, failed)),
            ("DOSBox: time per run", "%.1f ms" % ((whole - empty) / max(1, runs) * 1e3),
             "(session - empty) / runs", "")]
    # The DOS program over comment lines: its 4 KB blocks, 10,000 lines.
    per_run, polls = {}, 20
    for lines in (0, 10000):
        with dosbox.Session() as session:
            session.install(com)
            session.write(r"SUB\QUORLIX.CTL", b"alphanet C:\\OUT\r\n" + COMMENT * lines)
            for _ in range(polls):
                session.run(b"POLL crash 1:105/42")
            per_run[lines] = (dosbox.run_in_one_session([session]).seconds - empty) / polls
            if any(run.code != 0 for run in session.runs):
                raise RuntimeError("QUORLIX.COM failed under DOSBox")
    rows.append(("QUORLIX.COM under DOSBox, 10,000 comment lines", "%.1f ms" % (per_run[10000] * 1e3),
                 "one line: %.1f ms" % (per_run[0] * 1e3),
                 "x%.2f (4 KB blocks: no aim)" % (per_run[10000] / per_run[0])))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--samples", type=int, default=300)
    parser.add_argument("--skip-dosbox", action="store_true")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    com = os.path.join(build, "QUORLIX.COM")

    rows = []
    size = os.path.getsize(com)
    rows.append(("QUORLIX.COM size", "%d bytes" % size, "aim 4096 bytes",
                 "%+d bytes: %s" % (size - 4096, "met" if size <= 4096 else "MISSED")))
    size = os.path.getsize(os.path.join(build, "QUORLIXW.EXE"))
    rows.append(("QUORLIXW.EXE size", "%d bytes" % size, "aim 8192 bytes",
                 "%+d bytes: %s" % (size - 8192, "met" if size <= 8192 else "MISSED")))
    for name in ["quorlix"] + ["quorlix-" + p for p in PROCESSORS]:
        if os.path.exists(os.path.join(build, name)):
            rows.append(("%s size" % name, "%d bytes" % os.path.getsize(os.path.join(build, name)),
                         "", "no C library"))

    staging = tempfile.mkdtemp(prefix="quorlix-bench-programs-")
    try:
        programs, emulators = stage(build, staging)
        account = user_account()
        who = account.pw_name if account and os.geteuid() == 0 else "user"
        if os.geteuid() == 0:
            rows += poll_rows(programs, emulators, args.samples, "root")
        if account or os.geteuid() != 0:
            rows += as_user(account, poll_rows, programs, emulators, args.samples, who)
            rows += as_user(account, comment_rows, programs, args.samples, who)
        rows += point_rows(programs, args.samples)
        if os.geteuid() == 0:
            rows += call_rows(programs, "root")
        if account or os.geteuid() != 0:
            rows += as_user(account, call_rows, programs, who)
    finally:
        shutil.rmtree(staging, ignore_errors=True)

    if not args.skip_dosbox:
        os.environ["QUORLIX_COM"] = com   # the suites' program
        rows += dos_rows(com)

    # A row of one cell (a system call) stands on its own line.
    header = ("what", "measured", "reference", "note")
    widths = [max(len(r[i]) for r in rows + [header] if len(r) > 1) for i in range(3)]
    for row in [header] + rows:
        print("  ".join(cell.ljust(widths[i]) if i < 3 else cell for i, cell in enumerate(row)).rstrip())


if __name__ == "__main__":
    main()
