#!/usr/bin/env python3
"""A real mailer acts on the polls the programs write: binkd on 127.0.0.1.

For each case a program (quorlix2, or QUORLIX.COM under DOSBox) writes one
poll into a fresh outbound. Then two binkd instances meet: B, a server only,
listens on a free port with the address the poll names; A, whose outbound is
the one the program wrote, runs once as a client that processes its polls and
quits (binkd -p). Crash, normal and direct polls make A call B, and the poll
of a node is removed after the good session; a hold poll makes no call and
stays.

binkd on Linux finds flow files whatever their case and calls a point whose
poll lies in our 0069002a.PNT; but for the session it builds the name of the
point directory itself, in lower case (0069002a.pnt, which it makes for its
busy flags), finds no poll there and leaves ours in place. On DOS and OS/2
names are case-insensitive, so the names stay as the format fixes them, and
the removal is checked for node polls only.

Every wait is bounded, and every binkd this starts is stopped by its pid.

Usage: test_binkd.py --quorlix2 build/quorlix2 --quorlix-com build/QUORLIX.COM
                     [unittest arguments, such as Quorlix2 or QuorlixCom]
"""

import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e" / "dos"))
import dosbox  # noqa: E402

ARGS = None
RUN_TIMEOUT = 30     # seconds for one program run; it takes milliseconds
START_TIMEOUT = 15   # until B listens
CALL_TIMEOUT = 60    # until A has called and quit; it takes well under a second
STOP_TIMEOUT = 10    # from SIGTERM to SIGKILL

A_ADDRESS = "2:5020/1@fidonet"


def case(name, flavour, address, flow_file, node):
    """flow_file: the poll below the folder that holds both outbound bases,
    as the program names it (looked up without regard to case, as DOSBox
    upper-cases it); node: binkd's name of the polled system."""
    return dict(name=name, words=["POLL", flavour, address], flow_file=flow_file, node=node,
                called=flavour != "hold", point="." in address)


CASES = [
    case("crash node", "crash", "2:105/42", r"OUT\0069002a.CLO", "2:105/42@fidonet"),
    case("normal node", "normal", "2:105/42", r"OUT\0069002a.FLO", "2:105/42@fidonet"),
    case("direct node, other domain", "direct", "21:1/100@othernet", r"OTHER.015\00010064.DLO",
         "21:1/100@othernet"),
    case("hold node", "hold", "2:105/42", r"OUT\0069002a.HLO", "2:105/42@fidonet"),
    case("crash point", "crash", "2:105/42.7", r"OUT\0069002a.PNT\00000007.CLO",
         "2:105/42.7@fidonet"),
    case("direct point, other domain", "direct", "21:1/100.3@othernet",
         r"OTHER.015\00010064.PNT\00000003.DLO", "21:1/100.3@othernet"),
    case("hold point", "hold", "2:105/42.7", r"OUT\0069002a.PNT\00000007.HLO",
         "2:105/42.7@fidonet"),
]


def configuration(top):
    """QUORLIX.CTL for bases below the DOS or OS/2 folder top."""
    return ("fidonet  %s\\OUT\r\nothernet %s\\OTHER\r\n" % (top, top)).encode()


def domains(top):
    """binkd's domain lines for the same bases, top being the host folder.
    binkd files its default zone of a domain without an extension, which
    Quorlix never does for a domain other than the first: othernet's default
    zone is one that no case polls."""
    return ("domain fidonet %s 2\ndomain othernet %s 99\n"
            % (Path(top) / "OUT", Path(top) / "OTHER"))


def lookup(top, relative):
    """The host path of a backslashed name below top, each component matched
    without regard to case; None if an entry is missing."""
    current = Path(top)
    for part in relative.split("\\"):
        matches = [e for e in os.listdir(current) if e.upper() == part.upper()] \
            if current.is_dir() else []
        if not matches:
            return None
        # Linux can hold both cases; the program's own spelling wins.
        current = current / (part if part in matches else matches[0])
    return current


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

    def __init__(self, folder, name, options, config):
        self.name = name
        self.log = folder / (name + ".log")
        self.output = folder / (name + ".out")
        cfg = folder / (name + ".cfg")
        cfg.write_text(config + "log %s\n" % self.log)
        with open(self.output, "wb") as out:
            self.process = subprocess.Popen([ARGS.binkd] + options + [str(cfg)], cwd=folder,
                                            stdin=subprocess.DEVNULL, stdout=out,
                                            stderr=subprocess.STDOUT, start_new_session=True)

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


def common(name, folder, top, address):
    return ('sysname "%s"\nsysop "%s"\nlocation "Test"\nnodeinfo 115200,TCP,BINKP\n'
            "loglevel 4\nconlog 0\naddress %s\n%s"
            "inbound %s\ninbound-nonsecure %s\n"
            % (name, name, address, domains(top), folder / "inbound", folder / "inbound"))


class MailerCase:
    """Runs binkd on the outbounds a program wrote; the test classes below
    write them, each with its program."""

    longMessage = False   # the logs tell more than the text searched in them

    def setUp(self):
        self.scratch = Path(tempfile.mkdtemp(prefix="quorlix-mailer-"))
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def test_binkd_calls_the_polled_node(self):
        # write_polls: per case, the host folder that holds both bases.
        tops = self.write_polls()
        for c, top in zip(CASES, tops):
            with self.subTest(c["name"]):
                self.mail_session(c, top)

    def mail_session(self, c, top):
        flow = lookup(top, c["flow_file"])
        self.assertIsNotNone(flow, "the program wrote no %s" % c["flow_file"])
        self.assertEqual(flow.read_bytes(), b"")
        folder = self.scratch / ("binkd-" + c["name"].replace(" ", "-").replace(",", ""))
        for side in ("a", "b"):
            (folder / side / "inbound").mkdir(parents=True)
        (folder / "b" / "outbound").mkdir()

        b = None
        for _ in range(3):   # the free port may be taken before B binds it
            port = free_port()
            b = Binkd(folder, "b", ["-s"],
                      common("B", folder / "b", folder / "b" / "outbound", c["node"]) +
                      "iport %d\nlisten 127.0.0.1\n" % port)
            self.addCleanup(b.stop)
            if b.wait_for("servmgr listen on 127.0.0.1:%d" % port, START_TIMEOUT):
                break
            b.stop()
        else:
            self.fail("B does not listen\n" + b.report())

        a = Binkd(folder, "a", ["-p"],
                  common("A", folder / "a", top, A_ADDRESS) +
                  "node %s 127.0.0.1:%d -\n" % (c["node"], port))
        self.addCleanup(a.stop)

        def reports():
            return a.report() + b.report()

        def shows(process, line):
            self.assertIn(line, process.text(),
                          "%s logged no %r\n%s" % (process.name, line, reports()))

        def lacks(process, line):
            self.assertNotIn(line, process.text(),
                             "%s logged %r\n%s" % (process.name, line, reports()))

        if not a.ended(CALL_TIMEOUT):
            self.fail("A did not quit\n" + reports())
        a.stop()
        self.assertEqual(a.process.returncode, 0,
                         "A ended with %d\n%s" % (a.process.returncode, reports()))

        if c["called"]:
            shows(a, "call to %s\n" % c["node"])
            shows(a, "done (to %s, OK" % c["node"])
            b.wait_for("done (from %s, OK" % A_ADDRESS, START_TIMEOUT)
            shows(b, "incoming session with 127.0.0.1")
            shows(b, "done (from %s, OK" % A_ADDRESS)
            if not c["point"]:
                self.assertFalse(flow.exists(), "the poll is still there\n" + reports())
        else:
            shows(a, "the queue is empty, quitting")
            lacks(a, "call to")
            lacks(b, "incoming")
            self.assertEqual(flow.read_bytes(), b"", "the poll changed\n" + reports())
        a.stop()
        b.stop()


class Quorlix2(MailerCase, unittest.TestCase):
    def write_polls(self):
        tops = []
        for i, c in enumerate(CASES):
            folder = self.scratch / ("run%d" % i)
            (folder / "prog").mkdir(parents=True)
            shutil.copy(ARGS.quorlix2, folder / "prog" / "quorlix2")
            (folder / "c").mkdir()
            (folder / "prog" / "QUORLIX.CTL").write_bytes(configuration("C:"))
            env = {k: v for k, v in os.environ.items() if not k.startswith("QUORLIX_STANDIN_")}
            env["QUORLIX_STANDIN_DRIVE_C"] = str(folder / "c")
            # Without a terminal the console is lost; the exit code and the
            # tree tell what happened.
            run = subprocess.run(["prog/quorlix2"] + c["words"], cwd=folder, env=env,
                                 executable=folder / "prog" / "quorlix2", stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 start_new_session=True, timeout=RUN_TIMEOUT)
            self.assertEqual(run.returncode, 0, "%s: %r" % (c["words"], run.stderr))
            tops.append(folder / "c")
        return tops


class QuorlixCom(MailerCase, unittest.TestCase):
    def write_polls(self):
        session = dosbox.Session()
        self.addCleanup(session.close)
        runs = []
        for i, c in enumerate(CASES):
            program = "C:\\P%d\\QUORLIX.COM" % i
            session.install(ARGS.quorlix_com, program)
            session.write("C:\\P%d\\QUORLIX.CTL" % i, configuration("C:\\N%d" % i))
            session.mkdir("C:\\N%d" % i)
            runs.append(session.run(" ".join(c["words"]).encode(), program=program.encode()))
        session.execute()
        for c, run in zip(CASES, runs):
            self.assertEqual(run.code, 0, "%s: %r" % (c["words"], run.output))
        return [session.host("C:\\N%d" % i) for i in range(len(CASES))]


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--quorlix2", required=True)
    parser.add_argument("--quorlix-com", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.quorlix2 = os.path.abspath(ARGS.quorlix2)
    ARGS.quorlix_com = os.path.abspath(ARGS.quorlix_com)
    # Debian puts binkd in /usr/sbin, which a user's PATH may lack.
    ARGS.binkd = shutil.which("binkd", path=os.environ.get("PATH", "") + ":/usr/sbin")
    if not ARGS.binkd:
        raise SystemExit("binkd (Debian package binkd) is missing")
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
