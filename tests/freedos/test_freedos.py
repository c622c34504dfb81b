#!/usr/bin/env python3
"""QUORLIX.COM on the FreeDOS kernel under QEMU: what DOSBox cannot show.

One table of cases. Each case has a program folder C:\\Pnn (the program and
its QUORLIX.CTL) and a folder C:\\Knn for its outbound tree. The cases on
drive B: need a write-protected floppy or an empty drive there, so the
table takes one boot per kind of drive B:; the cases on C: join the first.
Disk errors must end the run by itself, with its own messages and exit
code: a run that waits at "Abort, Retry, Ignore, Fail?" stops the boot at
its timeout and fails the test.

CTest gives the program in QUORLIX_COM, the FreeDOS boot floppy in
QUORLIX_FREEDOS_IMAGE and a scratch folder in QUORLIX_SCRATCH. Ends with 77
(skipped) when the boot floppy or a tool is missing.
"""

import os
import sys
import unittest

from harness import built, freedos
from harness.texts import BANNER, already_there, created, no_directory, not_created, status

SKIPPED = 77
PROGRAM = built.program("QUORLIX_COM", "build/QUORLIX.COM")
IMAGE = built.program("QUORLIX_FREEDOS_IMAGE", "../shared/freedos/FREEDOS.IMG")

KEPT = b"^C:\\MAIL\\OUT\\00000001.PKT\r\nmail to send \x1a\x00\xff"
NODE = (b"crash 1:105/42", status(b"Crash", 1, 105, 42, 0))
POINT = (b"hold 1:105/42.7", status(b"Hold", 1, 105, 42, 7))
ZONE = (b"normal 21:1/100@betanet", status(b"Normal", 21, 1, 100, 0, b"BETANET"))
OUT = b"{K}\\OUT"
FLOW = b"OUT\\0069002A.CLO"
D = None   # a directory in a tree


def case(name, request, outcome, code, config=b"alphanet {K}\\OUT\r\n", drive_b=None,
         tree=(), made=(), redirect=b">", earlier=None):
    """request: the words after POLL and the status line they give.
    outcome: a message builder and the path it names ({K} is the case's
    folder, such as C:\\K03). tree: the entries in the case's folder before
    the run (path relative to it, bytes or D, attribute letters of "hrs");
    made: those the run adds (path, bytes or D). drive_b: "protected" or
    "empty" for a case on drive B:. The output goes to a file with redirect;
    earlier: what that file holds before (None: it does not exist)."""
    return dict(name=name, request=request, outcome=outcome, code=code, config=config,
                drive_b=drive_b, tree=list(tree), made=list(made), redirect=redirect,
                earlier=earlier)


CASES = [
    # Disk errors: DOS asks its critical-error handler, the program's
    # answers Fail, and the call fails as any other.
    case("write-protected floppy: outbound not made", NODE, (no_directory, b"B:\\NEW"), 2,
         config=b"alphanet B:\\NEW\r\n", drive_b="protected"),
    case("write-protected floppy: flow file not made", NODE,
         (not_created, b"B:\\OUT\\0069002a.CLO"), 3, config=b"alphanet B:\\OUT\r\n",
         drive_b="protected"),
    case("empty drive", NODE, (no_directory, b"B:\\OUT"), 2, config=b"alphanet B:\\OUT\r\n",
         drive_b="empty"),
    # A real kernel's hidden entries and failed creates.
    case("hidden flow file", NODE, (not_created, OUT + b"\\0069002a.CLO"), 3,
         tree=[(b"OUT", D, ""), (FLOW, KEPT, "h")]),
    case("hidden outbound directory", NODE, (no_directory, OUT), 2, tree=[(b"OUT", D, "h")]),
    case("directory named like the flow file", NODE, (not_created, OUT + b"\\0069002a.CLO"), 3,
         tree=[(b"OUT", D, ""), (FLOW, D, "")]),
    case("existing flow file keeps its bytes", NODE, (already_there, OUT + b"\\0069002a.CLO"), 0,
         tree=[(b"OUT", D, ""), (FLOW, KEPT, "")]),
    # The job itself; the output redirected over an older file and after one.
    case("crash poll, output replaces a file", NODE, (created, OUT + b"\\0069002a.CLO"), 0,
         made=[(b"OUT", D), (FLOW, b"")], earlier=b"an older report\r\n"),
    case("point poll", POINT, (created, OUT + b"\\0069002a.PNT\\00000007.HLO"), 0,
         tree=[(b"OUT", D, "")],
         made=[(b"OUT\\0069002A.PNT", D), (b"OUT\\0069002A.PNT\\00000007.HLO", b"")]),
    case("zone outbound, output appended", ZONE, (created, b"{K}\\BETA.015\\00010064.FLO"), 0,
         config=b"alphanet {K}\\OUT\r\nbetanet {K}\\BETA\\\r\n",
         made=[(b"BETA.015", D), (b"BETA.015\\00010064.FLO", b"")],
         redirect=b">>", earlier=b"the report before\r\n"),
]

B_TREE = [b"OUT"]   # on the write-protected floppy


def folder_of(index):
    return b"C:\\K%02d" % index


def fill(text, index):
    return text.replace(b"{K}", folder_of(index))


def expected_tree(index, c, tree):
    """The case folder's entries as Disk.tree() gives them."""
    top = b"K%02d" % index
    found = {}
    for relative, data, marks in tree:
        found[(top + b"\\" + relative).decode().upper()] = (data, marks.upper())
    return found


class FreeDos(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        m = cls.machine = freedos.Machine(
            IMAGE, built.scratch("QUORLIX_SCRATCH", "build/tests/freedos/scratch"))
        with open(PROGRAM, "rb") as f:
            program = f.read()
        for name in B_TREE:
            m.b.mkdir(name)
        with open(m.b_image, "rb") as f:
            cls.b_before = f.read()
        cls.before = []
        for index, c in enumerate(CASES):
            m.c.mkdir("P%02d" % index)
            m.c.write("P%02d\\QUORLIX.COM" % index, program)
            m.c.write("P%02d\\QUORLIX.CTL" % index, fill(c["config"], index))
            m.c.mkdir("K%02d" % index)
            for relative, data, marks in c["tree"]:
                path = b"K%02d\\" % index + relative
                if data is None:
                    m.c.mkdir(path, marks)
                else:
                    m.c.write(path, data, marks)
            cls.before.append(m.c.tree("K%02d" % index))
        kinds = []
        for c in CASES:
            if c["drive_b"] and c["drive_b"] not in kinds:
                kinds.append(c["drive_b"])
        cls.boots, cls.runs = {}, [None] * len(CASES)
        for number, kind in enumerate(kinds):
            # The cases on C: first: a run that hangs takes those after it.
            for index, c in sorted(enumerate(CASES), key=lambda ic: ic[1]["drive_b"] is not None):
                if c["drive_b"] == kind or (number == 0 and c["drive_b"] is None):
                    cls.runs[index] = m.run(b"C:\\P%02d\\QUORLIX.COM" % index,
                                            b"POLL " + c["request"][0], c["redirect"],
                                            c["earlier"])
            cls.boots[kind] = m.boot(drive_b=kind)

    def test_every_boot_ends_by_itself(self):
        for kind, switched_off in self.boots.items():
            with self.subTest(drive_b=kind):
                self.assertTrue(switched_off, "FreeDOS did not reach OFF.COM within %d s: a run "
                                "waiting for a key? QEMU said: %r"
                                % (freedos.BOOT_TIMEOUT, self.machine.log[-300:]))

    def test_messages_and_exit_codes(self):
        for index, (c, run) in enumerate(zip(CASES, self.runs)):
            with self.subTest(c["name"]):
                message, path = c["outcome"]
                shown = BANNER + c["request"][1] + message(fill(path, index))
                earlier = c["earlier"] if c["redirect"] == b">>" else b""
                self.assertEqual(run.output, earlier + shown)
                self.assertEqual(run.code, c["code"])

    def test_outbound_trees(self):
        for index, c in enumerate(CASES):
            with self.subTest(c["name"]):
                # What was there is unchanged, attributes and bytes.
                self.assertEqual(self.before[index], expected_tree(index, c, c["tree"]))
                made = [(relative, data, "") for relative, data in c["made"]]
                self.assertEqual(self.machine.c.tree("K%02d" % index),
                                 expected_tree(index, c, c["tree"] + made))

    def test_write_protected_floppy_unchanged(self):
        with open(self.machine.b_image, "rb") as f:
            self.assertEqual(f.read(), self.b_before)


def main():
    if not os.path.isfile(IMAGE):
        print("skipped: no FreeDOS boot floppy at %s" % IMAGE)
        sys.exit(SKIPPED)
    missing = freedos.missing_tools()
    if missing:
        print("skipped: missing %s" % ", ".join(missing))
        sys.exit(SKIPPED)
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
