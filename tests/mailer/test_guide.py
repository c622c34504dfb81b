#!/usr/bin/env python3
"""The user's guide's binkd example, with binkd on 127.0.0.1.

From docs/QUORLIX.TXT this takes the QUORLIX.CTL of its section on where
the poll goes (fidonet and othernet, each with its default zone), the
three polls shown with it and the paths they make, and the lines of
binkd's configuration from its binkd section (domain, try, hold). A program
makes the polls with that configuration; binkd A, configured with the
guide's lines, then calls one binkd B per polled node. Each call must reach
the node that the guide says binkd calls, and the poll be gone after the
good session. A node that does not answer keeps its poll: binkd counts the
failed calls in a .try file and, after the guide's number of them, holds
the node for the guide's time in a .hld file.

The guide's OS/2 and Windows lines (C:\\MAIL\\...) are checked with quorlix2,
drive C: being a host folder (the test class OS2AndWindows); its Unix lines
(/var/spool/ftn/...) with the Unix program, which also runs the command of
the guide's crontab line (mailing only failures), its log line and its
pollnode script (Unix).

CTest gives the programs in QUORLIX2 and QUORLIX, and the test class as
the argument.
"""

import os
import re
import shutil
import subprocess
import sys
import time
import unittest

from harness import built, guide, tables, texts
from harness.binkd import BINKD, CALL_TIMEOUT, START_TIMEOUT, Binkd, free_port
from harness.terminal import RUN_TIMEOUT

QUORLIX2 = built.program("QUORLIX2", "build/quorlix2")
QUORLIX = built.program("QUORLIX", "build/quorlix")
GUIDE = guide.read()

A_ADDRESS = "2:5020/1@fidonet"

# The guide's example in tests/cases/configuration.txt: its configuration
# and each poll's flow file, as the OS/2 and Windows programs name it.
EXAMPLE = next(case for case in tables.configuration_table() if case.name == "the guide's example")
# Each poll of the guide's example: the node binkd calls for it, and the
# flow file (the Unix program's has the first entry's directory of its
# own, and its names in lower case).
NODES = {
    "2:280/1": "2:280/1@fidonet",
    "1:105/42": "1:105/42@fidonet",
    "21:1/100@othernet": "21:1/100@othernet",
}
POLLS = {poll.address.decode(): (NODES[poll.address.decode()], poll.made.decode())
         for poll in EXAMPLE.polls}
# The node that a poll of 1:105/42 in the home zone's outbound would reach.
WRONG_NODE = "2:105/42@fidonet"


def block_with(line):
    """The guide's block (lines up to an empty one) that holds this line,
    dedented."""
    i = GUIDE.index(line)
    start, end = i, i
    while GUIDE[start - 1].strip():
        start -= 1
    while GUIDE[end].strip():
        end += 1
    return [text[2:] for text in GUIDE[start:end]]


def example_polls():
    """The polls shown beside the guide's configuration of section 4:
    (words after the program name, the path shown)."""
    lines = block_with("  " + next(line.strip() for line in GUIDE
                                   if line.startswith("  QUORLIX POLL CRASH 1:105/42 ")))
    return [(line.split()[1:4], line.split()[4]) for line in lines]


def binkd_lines(first):
    """The guide's block of binkd configuration that begins with first."""
    return block_with("  " + first)


def b_config(folder, node, port):
    return ('sysname "B"\nsysop "B"\nlocation "Test"\nnodeinfo 115200,TCP,BINKP\n'
            "loglevel 4\nconlog 0\naddress %s\n"
            "domain fidonet %s 2\ndomain othernet %s 99\n"
            "inbound %s\ninbound-nonsecure %s\niport %d\nlisten 127.0.0.1\n"
            % (node, folder / "out", folder / "other", folder / "in", folder / "in", port))


def a_config(folder, lines, nodes):
    """A, with the guide's lines and a node line for each (node, port)."""
    return ('sysname "A"\nsysop "A"\nlocation "Test"\nnodeinfo 115200,TCP,BINKP\n'
            "loglevel 4\nconlog 0\naddress %s\n%s\ninbound %s\ninbound-nonsecure %s\n%s"
            % (A_ADDRESS, "\n".join(lines), folder / "in", folder / "in",
               "".join("node %s 127.0.0.1:%d -\n" % n for n in nodes)))


class GuideExample:
    """The example on one program; the classes below say which, how its
    configuration is written and where its outbound bases are."""

    longMessage = False   # the logs tell more than the text searched in them

    def setUp(self):
        self.scratch = built.case_folder(self)

    def binkd(self, name, options, config):
        folder = built.case_folder(self)
        for sub in ("in", "out", "other"):
            (folder / sub).mkdir()
        process = Binkd(folder, name, options, config(folder))
        self.addCleanup(process.stop)
        return process

    def server(self, node):
        """B, listening as node on a free port; its port."""
        for _ in range(3):   # the free port may be taken before B binds it
            port = free_port()
            b = self.binkd("b", ["-s"], lambda folder: b_config(folder, node, port))
            if b.wait_for("servmgr listen on 127.0.0.1:%d" % port, START_TIMEOUT):
                return b, port
            b.stop()
        self.fail("B does not listen\n" + b.report())

    def client(self, nodes):
        """Runs A once as a client (binkd -p) until it quits."""
        a = self.binkd("a", ["-p"], lambda folder: a_config(folder, self.binkd_lines(), nodes))
        if not a.ended(CALL_TIMEOUT):
            self.fail("A did not quit\n" + a.report())
        a.stop()
        self.assertEqual(a.process.returncode, 0, a.report())
        return a

    def test_the_guides_example(self):
        self.assertEqual([line.split() for line in block_with("  othernet  C:\\MAIL\\OTHERNET  21")],
                         [line.split() for line in EXAMPLE.config.decode().splitlines()])
        polls = example_polls()
        self.assertEqual([words[2] for words, _ in polls], list(POLLS))
        for words, shown in polls:
            # The guide shows the paths as the OS/2 and Windows programs say them.
            self.assertEqual(shown, POLLS[words[2]][1])
            self.poll(words)
        for _, flow in POLLS.values():
            self.assertEqual(self.flow(flow).read_bytes(), b"", flow)

        servers = {node: self.server(node) for node, _ in POLLS.values()}
        a = self.client([(node, port) for node, (_, port) in servers.items()])
        log = a.text()
        for node, flow in POLLS.values():
            self.assertIn("call to %s\n" % node, log, a.report())
            self.assertIn("done (to %s, OK" % node, log, a.report())
            self.assertFalse(self.flow(flow).exists(), "%s is still there\n%s" % (flow, a.report()))
        self.assertNotIn("call to %s" % WRONG_NODE, log, a.report())
        for b, _ in servers.values():
            b.stop()

        # The node stops answering: the poll stays, the failed calls are
        # counted, and the last one the guide allows holds the node.
        words, _ = polls[0]
        node, flow = POLLS[words[2]]
        self.poll(words)
        lines = "\n".join(self.binkd_lines())
        tries = int(re.search(r"^try (\d+)$", lines, re.M).group(1))
        hold = re.search(r"^hold (\d+)([smh]?)$", lines, re.M)
        hold = int(hold.group(1)) * {"": 1, "s": 1, "m": 60, "h": 3600}[hold.group(2)]
        closed = free_port()
        held = self.flow(flow).with_suffix(".hld")
        for attempt in range(1, tries + 1):
            self.assertFalse(held.exists(), "held after %d calls" % (attempt - 1))
            a = self.client([(node, closed)])
            self.assertIn("connection to %s failed" % node, a.text(), a.report())
            self.assertEqual(self.flow(flow).read_bytes(), b"")
            self.assertTrue(self.flow(flow).with_suffix(".try").exists(), a.report())
        self.assertTrue(held.exists(), "not held after %d calls" % tries)
        until = int(held.read_text())
        self.assertAlmostEqual(until, time.time() + hold, delta=120)


class OS2AndWindows(GuideExample, unittest.TestCase):
    def setUp(self):
        super().setUp()
        self.c = self.scratch / "c"
        (self.c / "MAIL").mkdir(parents=True)
        program = self.c / "QUORLIX" / "BIN"
        program.mkdir(parents=True)
        shutil.copy(QUORLIX2, program / "QUORLIX2")
        config = block_with("  othernet  C:\\MAIL\\OTHERNET  21")
        (program / "QUORLIX.CTL").write_bytes("".join(l + "\r\n" for l in config).encode())

    def binkd_lines(self):
        # binkd's C:\\MAIL\\OUTBOUND, on this host.
        return [line.replace("C:\\\\", str(self.c) + "/").replace("\\\\", "/")
                for line in binkd_lines("domain fidonet C:\\\\MAIL\\\\OUTBOUND 2")]

    def flow(self, flow):
        return self.c / flow[len("C:\\"):].replace("\\", "/")

    def poll(self, words):
        # No terminal: the screen output is lost; the exit code and the
        # tree tell what happened.
        env = {k: v for k, v in os.environ.items() if not k.startswith("QUORLIX_STANDIN_")}
        env["QUORLIX_STANDIN_DRIVE_C"] = str(self.c)
        run = subprocess.run(["C:\\QUORLIX\\BIN\\QUORLIX2"] + words,
                             executable=self.c / "QUORLIX" / "BIN" / "QUORLIX2", cwd=self.c,
                             env=env, stdin=subprocess.DEVNULL, capture_output=True,
                             start_new_session=True, timeout=RUN_TIMEOUT)
        self.assertEqual(run.returncode, 0, "%s: %r" % (words, run.stderr))


class Unix(GuideExample, unittest.TestCase):
    # The guide's folders, and where this test keeps them.
    # The program lies in the folder of /usr/bin/quorlix, with the
    # configuration beside it (in the package, through its link).
    FOLDERS = [("/var/spool/ftn", "ftn"), ("/usr/bin", "bin"), ("/var/log/binkd", "log")]

    def setUp(self):
        super().setUp()
        for _, folder in self.FOLDERS:
            (self.scratch / folder).mkdir()
        shutil.copy(QUORLIX, self.scratch / "bin" / "quorlix")
        config = self.here(block_with("  othernet  /var/spool/ftn/othernet  21"))
        (self.scratch / "bin" / "QUORLIX.CTL").write_text("".join(l + "\n" for l in config))

    def here(self, lines):
        for guide, folder in self.FOLDERS:
            lines = [line.replace(guide, str(self.scratch / folder)) for line in lines]
        return lines

    def binkd_lines(self):
        return self.here(binkd_lines("domain fidonet /var/spool/ftn/outb 2")) + \
            [line for line in binkd_lines("domain fidonet C:\\\\MAIL\\\\OUTBOUND 2")
             if not line.startswith("domain ")]

    def flow(self, flow):
        below = flow[len("C:\\MAIL\\"):].replace("\\", "/")
        return self.scratch / "ftn" / below.replace("OUTBOUND", "outb", 1).lower()

    def poll(self, words):
        run = subprocess.run([str(self.scratch / "bin" / "quorlix")] + words, cwd="/",
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=RUN_TIMEOUT)
        self.assertEqual(run.returncode, 0, "%s: %r" % (words, run.stdout))

    def test_crontab_line_and_script(self):
        """The crontab line's command, as cron runs it: a poll made mails
        nothing; the same line for a domain that is not configured mails
        the failure's messages. Then the guide's log line and its pollnode
        script, which keep every message in the log."""
        line = next(l for l in GUIDE if re.match(r"^  \d+ \S+ \S+ \S+ \S+  /", l))
        command = self.here([line.split(None, 5)[5]])[0]
        self.assertIn(" 2:280/1 ", command)
        flow = self.scratch / "ftn" / "outb" / "01180001.clo"
        for words, mailed in ((" 2:280/1 ", b""),
                              (" 5:1/1@nonet ", texts.unix(texts.UNKNOWN_DOMAIN))):
            run = subprocess.run(["sh", "-c", command.replace(" 2:280/1 ", words)],
                                 stdin=subprocess.DEVNULL, capture_output=True,
                                 timeout=RUN_TIMEOUT)
            self.assertEqual(run.stdout + run.stderr, mailed)
        self.assertEqual(flow.read_bytes(), b"")

        log_line = next(l for l in GUIDE if re.match(r"^  /.* >> /var/log/binkd/quorlix.log 2>&1$", l))
        flow.unlink()
        subprocess.run(["sh", "-c", self.here([log_line.strip()])[0]], check=True,
                       timeout=RUN_TIMEOUT, stdin=subprocess.DEVNULL)
        log = (self.scratch / "log" / "quorlix.log").read_bytes()
        self.assertIn(b"\n" + texts.unix(texts.created(b"%s/outb/01180001.clo" % str(self.scratch / "ftn").encode())),
                      log)
        self.assertNotIn(b"\r", log)

        start = GUIDE.index("  #!/bin/sh")
        script = self.here([l[2:] for l in GUIDE[start:GUIDE.index("", start)]])
        (self.scratch / "pollnode").write_text("\n".join(script) + "\n")
        run = subprocess.run(["sh", str(self.scratch / "pollnode"), "1:20"],
                             capture_output=True, timeout=RUN_TIMEOUT)
        self.assertEqual((run.returncode, run.stderr),
                         (98, b"poll for 1:20 failed with exit code 98\n"))
        self.assertTrue((self.scratch / "log" / "quorlix.log").read_bytes()
                        .endswith(texts.unix(texts.ILLEGAL_ADDRESS)))


if __name__ == "__main__":
    if not BINKD:
        print("skipped: binkd (Debian package binkd) is missing", file=sys.stderr)
        sys.exit(77)   # CTest's SKIP_RETURN_CODE
    unittest.main()
