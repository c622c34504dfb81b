#!/usr/bin/env python3
"""A real mailer acts on the polls the programs write: binkd on 127.0.0.1.

For each case a program (quorlix2, QUORLIX.COM under DOSBox, quorlix, the
Unix program, or QUORLIXW.EXE under Wine) writes one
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
the removal is checked for node polls only. quorlix makes the names in
binkd's lower case, and binkd removes every poll it made, points' too; so
does QUORLIXW.EXE, on an outbound that binkd serves from Linux.

Every wait is bounded, and every binkd this starts is stopped by its pid.

CTest gives the programs in QUORLIX2, QUORLIX_COM, QUORLIX and
QUORLIXW_EXE, a folder for a Wine prefix in QUORLIX_WINEPREFIX, and the test
class (Quorlix2, QuorlixCom, QuorlixPosix or QuorlixW) as the argument.
"""

import os
import pwd
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

from harness import built, standin, terminal, texts, wine
from harness.binkd import BINKD, CALL_TIMEOUT, START_TIMEOUT, Binkd, free_port
from harness.dosbox import Session

QUORLIX2 = built.program("QUORLIX2", "build/quorlix2")
QUORLIX_COM = built.program("QUORLIX_COM", "build/QUORLIX.COM")
QUORLIX = built.program("QUORLIX", "build/quorlix")
QUORLIXW = built.program("QUORLIXW_EXE", "build/QUORLIXW.EXE")

A_ADDRESS = "2:5020/1@fidonet"


def case(name, flavour, address, flow_file, node, removed=None):
    """flow_file: the poll below the folder that holds both outbound bases,
    as the program names it (looked up without regard to case, as DOSBox
    upper-cases it); node: binkd's name of the polled system; removed: the
    poll is gone after the session (default: a node's that was called)."""
    called = flavour != "hold"
    return dict(name=name, words=["POLL", flavour, address], flow_file=flow_file, node=node,
                called=called, removed=called and "." not in address if removed is None else removed)


CASES = [
    case("crash node", "crash", "2:105/42", r"OUT\0069002a.CLO", "2:105/42@fidonet"),
    case("normal node", "normal", "2:105/42", r"OUT\0069002a.FLO", "2:105/42@fidonet"),
    case("direct node, other zone", "direct", "1:105/42", r"OUT.001\0069002a.DLO",
         "1:105/42@fidonet"),
    case("direct node, other domain", "direct", "21:1/100@othernet", r"OTHER\00010064.DLO",
         "21:1/100@othernet"),
    # Completed as binkd completes an address: the zone that only the
    # second entry declares, a domain without a zone.
    case("crash node, the other domain's zone", "crash", "21:1/101", r"OTHER\00010065.CLO",
         "21:1/101@othernet"),
    case("crash node, a domain without a zone", "crash", "1/102@othernet", r"OTHER\00010066.CLO",
         "21:1/102@othernet"),
    case("hold node", "hold", "2:105/42", r"OUT\0069002a.HLO", "2:105/42@fidonet"),
    case("crash point", "crash", "2:105/42.7", r"OUT\0069002a.PNT\00000007.CLO",
         "2:105/42.7@fidonet"),
    case("direct point, other domain", "direct", "21:1/100.3@othernet",
         r"OTHER\00010064.PNT\00000003.DLO", "21:1/100.3@othernet"),
    case("hold point", "hold", "2:105/42.7", r"OUT\0069002a.PNT\00000007.HLO",
         "2:105/42.7@fidonet"),
]


# The Unix program: binkd's own names, so every poll binkd calls is removed.
POSIX_CASES = [
    case("crash node", "crash", "2:105/42", "OUT/0069002a.clo", "2:105/42@fidonet"),
    case("normal node", "normal", "2:105/42", "OUT/0069002a.flo", "2:105/42@fidonet"),
    case("crash point", "crash", "2:105/42.7", "OUT/0069002a.pnt/00000007.clo",
         "2:105/42.7@fidonet", removed=True),
    case("direct node, other zone", "direct", "1:105/42", "OUT.001/0069002a.dlo",
         "1:105/42@fidonet"),
    case("direct node, other domain", "direct", "21:1/100@othernet", "OTHER/00010064.dlo",
         "21:1/100@othernet"),
    case("normal point, other domain", "normal", "21:1/100.3@othernet",
         "OTHER/00010064.pnt/00000003.flo", "21:1/100.3@othernet", removed=True),
    case("crash node, the other domain's zone", "crash", "21:1/101", "OTHER/00010065.clo",
         "21:1/101@othernet"),
    case("crash node, a domain without a zone", "crash", "1/102@othernet", "OTHER/00010066.clo",
         "21:1/102@othernet"),
    case("hold node", "hold", "2:105/42", "OUT/0069002a.hlo", "2:105/42@fidonet"),
    case("hold point", "hold", "2:105/42.7", "OUT/0069002a.pnt/00000007.hlo",
         "2:105/42.7@fidonet"),
]


def configuration(top):
    """QUORLIX.CTL for bases below the DOS or OS/2 folder top, each with the
    default zone of binkd's domain line."""
    return ("fidonet  %s\\OUT 2\r\nothernet %s\\OTHER 21\r\n" % (top, top)).encode()


def domains(top):
    """binkd's domain lines for the same bases, top being the host folder:
    binkd files the default zone of a domain in its base, every other zone
    with the zone's extension, as Quorlix does."""
    return ("domain fidonet %s 2\ndomain othernet %s 21\n"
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


def common(name, folder, top, address, domain_lines=domains):
    return ('sysname "%s"\nsysop "%s"\nlocation "Test"\nnodeinfo 115200,TCP,BINKP\n'
            "loglevel 4\nconlog 0\naddress %s\n%s"
            "inbound %s\ninbound-nonsecure %s\n"
            % (name, name, address, domain_lines(top), folder / "inbound", folder / "inbound"))


class MailerCase:
    """Runs binkd on the outbounds a program wrote; the test classes below
    write them, each with its program."""

    longMessage = False   # the logs tell more than the text searched in them
    cases = CASES
    find = staticmethod(lookup)
    binkd_domains = staticmethod(domains)
    binkd_user = None     # (uid, gid) both binkd run as; None: the test's own

    def test_binkd_calls_the_polled_node(self):
        # write_polls: per case, the host folder that holds both bases.
        tops = self.write_polls()
        for c, top in zip(self.cases, tops):
            with self.subTest(c["name"]):
                self.mail_session(c, top)

    def mail_session(self, c, top):
        flow = self.find(top, c["flow_file"])
        self.assertIsNotNone(flow, "the program wrote no %s" % c["flow_file"])
        self.assertEqual(flow.read_bytes(), b"")
        folder = built.case_folder(self)
        for side in ("a", "b"):
            (folder / side / "inbound").mkdir(parents=True)
        (folder / "b" / "outbound").mkdir()
        if self.binkd_user:
            for path in [folder] + list(folder.rglob("*")):
                os.chown(path, *self.binkd_user)

        b = None
        for _ in range(3):   # the free port may be taken before B binds it
            port = free_port()
            b = Binkd(folder, "b", ["-s"],
                      common("B", folder / "b", folder / "b" / "outbound", c["node"],
                             self.binkd_domains) +
                      "iport %d\nlisten 127.0.0.1\n" % port, user=self.binkd_user)
            self.addCleanup(b.stop)
            if b.wait_for("servmgr listen on 127.0.0.1:%d" % port, START_TIMEOUT):
                break
            b.stop()
        else:
            self.fail("B does not listen\n" + b.report())

        a = Binkd(folder, "a", ["-p"],
                  common("A", folder / "a", top, A_ADDRESS, self.binkd_domains) +
                  "node %s 127.0.0.1:%d -\n" % (c["node"], port), user=self.binkd_user)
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
            if c["removed"]:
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
        for c in CASES:
            folder = built.case_folder(self)
            (folder / "prog").mkdir()
            shutil.copy(QUORLIX2, folder / "prog" / "quorlix2")
            (folder / "c").mkdir()
            (folder / "prog" / "QUORLIX.CTL").write_bytes(configuration("C:"))
            # Without a terminal the console is lost; the exit code and the
            # tree tell what happened.
            run = terminal.run(folder / "prog" / "quorlix2", [w.encode() for w in c["words"]], folder,
                               standin.environment({"C": folder / "c"}),
                               argv0=b"prog/quorlix2", terminal=False)
            self.assertEqual(run.code, 0, "%s: %r" % (c["words"], run.stderr))
            tops.append(folder / "c")
        return tops


class QuorlixCom(MailerCase, unittest.TestCase):
    def write_polls(self):
        session = Session()
        self.addCleanup(session.close)
        runs = []
        for i, c in enumerate(CASES):
            program = "C:\\P%d\\QUORLIX.COM" % i
            session.install(QUORLIX_COM, program)
            session.write("C:\\P%d\\QUORLIX.CTL" % i, configuration("C:\\N%d" % i))
            session.mkdir("C:\\N%d" % i)
            runs.append(session.run(" ".join(c["words"]).encode(), program=program.encode()))
        session.execute()
        for c, run in zip(CASES, runs):
            self.assertEqual(run.code, 0, "%s: %r" % (c["words"], run.output))
        return [session.host("C:\\N%d" % i) for i in range(len(CASES))]


class QuorlixPosix(MailerCase, unittest.TestCase):
    cases = POSIX_CASES

    @staticmethod
    def find(top, relative):
        """Exactly this name: a Unix mailer sees no other case."""
        path = Path(top) / relative
        return path if path.exists() else None

    def lay_outbound(self, top):
        """What lies in the folder top of the outbound bases before the run:
        nothing."""

    def run_poll(self, command, folder):
        """One run of the program, as a daemon or cron starts it."""
        return subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              start_new_session=True, timeout=terminal.RUN_TIMEOUT)

    def write_polls(self):
        tops = []
        for c in self.cases:
            folder = built.case_folder(self)
            (folder / "prog").mkdir()
            (folder / "n").mkdir()
            self.lay_outbound(folder / "n")
            self.write_poll(c, folder)
            tops.append(folder / "n")
        return tops

    def write_poll(self, c, folder):
        """The program in folder/prog writes the poll of case c below
        folder/n."""
        shutil.copy(QUORLIX, folder / "prog" / "quorlix")
        (folder / "prog" / "QUORLIX.CTL").write_text(
            "fidonet  {0}/OUT 2\nothernet {0}/OTHER 21\n".format(folder / "n"))
        run = self.run_poll([str(folder / "prog" / "quorlix")] + c["words"], folder)
        self.assertEqual(run.returncode, 0, "%s: %r" % (c["words"], run.stdout))
        self.assertIn(texts.unix(texts.created(b"%s/%s" % (bytes(folder / "n"), c["flow_file"].encode()))),
                      run.stdout)


class QuorlixW(QuorlixPosix):
    """QUORLIXW.EXE under Wine, its outbound on the Linux side as Wine's
    drive Z: maps it, as a Windows sysop keeps it on a share a Linux box
    serves: the Windows program keeps the base as written and makes
    binkd's own lower-case names, so binkd calls every poll and removes
    it, points' too. Skipped where Wine is missing."""

    @classmethod
    def setUpClass(cls):
        if not wine.installed():
            raise unittest.SkipTest("wine is not installed (Debian packages wine and wine32)")
        folder = built.scratch("QUORLIX_WINEPREFIX", "build/tests/mailer/wineprefix")
        cls.prefix = wine.Prefix(os.path.realpath(folder))
        if not cls.prefix.make():
            cls.prefix.remove()
            raise AssertionError("Wine made no prefix")

    @classmethod
    def tearDownClass(cls):
        cls.prefix.remove()

    def write_poll(self, c, folder):
        shutil.copy(QUORLIXW, folder / "prog" / "QUORLIXW.EXE")
        top = wine.windows_name(folder / "n")
        (folder / "prog" / "QUORLIX.CTL").write_bytes(configuration(top))
        run = self.prefix.run([str(folder / "prog" / "QUORLIXW.EXE")] + c["words"], folder)
        self.assertEqual(run.code, 0, "%s: %r" % (c["words"], run.stdout))
        self.assertIn(texts.created(b"%s\\%s" % (top.encode(), c["flow_file"].replace("/", "\\").encode())),
                      run.stdout)


class QuorlixPosixAsRoot(QuorlixPosix):
    """quorlix run as root (the manual page's examples are) beside binkd
    running as the outbound's owner, an unprivileged user (Debian's binkd
    package makes ftn): the zone directory, the point directory and the
    flow file root makes belong to that user, and binkd, as that user,
    calls the point and removes the poll. Skipped unless the tests run as
    root with such a user."""

    cases = [case("crash point in a new zone", "crash", "1:105/42.7",
                  "OUT.001/0069002a.pnt/00000007.clo", "1:105/42.7@fidonet", removed=True)]

    def setUp(self):
        self.binkd_user = built.outbound_owner(self)
        super().setUp()

    def lay_outbound(self, top):
        # The outbound and the folder it lies in belong to the user.
        (top / "OUT").mkdir()
        for path in (top, top / "OUT"):
            os.chown(path, *self.binkd_user)

    def write_polls(self):
        tops = super().write_polls()
        for c, top in zip(self.cases, tops):
            made = Path(c["flow_file"])
            for relative in [made.parents[1], made.parent, made]:   # zone, point, flow file
                info = os.stat(top / relative)
                self.assertEqual((info.st_uid, info.st_gid), self.binkd_user, relative)
        return tops



class QuorlixPosixShared(QuorlixPosix):
    """A shared outbound, as many sysops keep it: the outbound and the
    folder of its zone directories 2775 and binkd's user's (ftn on
    Debian), and a poll made by another user of that group, from a login
    of its own with umask 022 (here nobody, given the group for the run).
    What the run makes takes the outbound's group and permission bits (the
    flow file its directory's group, read and write bits), so binkd, as
    ftn, makes its busy flag in the new point directory, opens the poll,
    calls the point and removes the poll. Skipped unless the tests run as root
    with such users."""

    cases = [case("crash point in a new zone", "crash", "1:105/42.7",
                  "OUT.001/0069002a.pnt/00000007.clo", "1:105/42.7@fidonet", removed=True)]

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root")
        try:
            owner = pwd.getpwnam("ftn")
            member = pwd.getpwnam("nobody")
        except KeyError:
            self.skipTest("needs the users ftn (Debian package binkd) and nobody")
        self.binkd_user = (owner.pw_uid, owner.pw_gid)
        self.member = (member.pw_uid, member.pw_gid)
        super().setUp()

    def lay_outbound(self, top):
        os.chmod(top.parent, 0o755)
        (top / "OUT").mkdir()
        (top / "OTHER").mkdir()
        for path in (top, top / "OUT", top / "OTHER"):
            os.chown(path, *self.binkd_user)
            os.chmod(path, 0o2775)

    def run_poll(self, command, folder):
        user, group = self.member
        shared = self.binkd_user[1]

        def become_member():
            os.setgroups([shared])
            os.setgid(group)
            os.setuid(user)
            os.umask(0o022)
        return subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              start_new_session=True, preexec_fn=become_member,
                              timeout=terminal.RUN_TIMEOUT)

    def write_polls(self):
        tops = super().write_polls()
        for c, top in zip(self.cases, tops):
            made = Path(c["flow_file"])
            for relative in [made.parents[1], made.parent]:   # zone, point
                info = os.stat(top / relative)
                self.assertEqual((info.st_uid, info.st_gid, info.st_mode & 0o7777),
                                 (self.member[0], self.binkd_user[1], 0o2775), relative)
            info = os.stat(top / made)
            self.assertEqual((info.st_uid, info.st_gid, info.st_mode & 0o7777),
                             (self.member[0], self.binkd_user[1], 0o664))
        return tops

if __name__ == "__main__":
    if not BINKD:
        print("skipped: binkd (Debian package binkd) is missing", file=sys.stderr)
        sys.exit(77)   # CTest's SKIP_RETURN_CODE
    built.run_tests(verbosity=1)
