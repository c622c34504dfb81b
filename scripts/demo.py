"""The example behind scripts/demo: one configuration, a few poll requests,
on QUORLIX.COM, quorlix2 and quorlix; prints each run's console output, exit code and the
outbound tree it left. scripts/demo starts it with the tests' harness on
the search path."""

import pathlib
import subprocess
import sys
import tempfile

from harness import standin, terminal
from harness.dosbox import Session

TOP = pathlib.Path(__file__).resolve().parent.parent
BUILD = TOP / "build"

CONFIG = (b"; domain   outbound base\r\n"
          b"fidonet    C:\\MAIL\\OUTBOUND\r\n"
          b"othernet   C:\\MAIL\\OTHER\\\r\n")
REQUESTS = [
    b"POLL crash 2:280/1",
    b"POLL hold 2:280/1.7@fidonet",
    b"POLL d 21:1/100@othernet",
    b"POLL crash 2:280/1",          # already there
    b"POLL crash 5:1/1@deltanet",   # not configured
]


def show(title, output, code):
    print(f"--- {title}: exit code {code}")
    sys.stdout.write(output.decode("latin-1").replace("\r\n", "\n"))


def tree(root):
    for path in sorted(pathlib.Path(root).rglob("*")):
        kind = "/" if path.is_dir() else f"  ({path.stat().st_size} bytes)"
        print("   ", path.relative_to(root), kind, sep="")


def installed(root, name, folder, config):
    """The built program name copied into root/folder, with the given
    QUORLIX.CTL beside it."""
    (root / folder).mkdir()
    program = root / folder / name
    program.write_bytes((BUILD / name).read_bytes())
    program.chmod(0o755)
    (root / folder / "QUORLIX.CTL").write_bytes(config)
    return program


def os2_demo():
    print("=== quorlix2 on the OS/2 stand-in (drive C: is a temporary folder)")
    with tempfile.TemporaryDirectory(prefix="quorlix-demo-") as root:
        c = pathlib.Path(root)
        (c / "MAIL").mkdir()
        program = installed(c, "quorlix2", "QUORLIX", CONFIG)
        env = standin.environment({"C": c})
        # Started by its full host path from outside drive C:, as a shell
        # would; it reads QUORLIX.CTL beside its own file, C:\QUORLIX.
        for request in REQUESTS:
            run = terminal.run(program, request.split(), TOP, env)
            show(request.decode(), run.screen, run.code)
        print("Outbound tree on C:\\MAIL:")
        tree(c / "MAIL")


def unix_demo():
    print("=== quorlix, the Unix program (its outbound in a temporary folder)")
    with tempfile.TemporaryDirectory(prefix="quorlix-demo-") as root:
        top = pathlib.Path(root)
        (top / "ftn").mkdir()
        # The same configuration with Unix bases, used as written.
        ftn = bytes(top / "ftn")
        program = installed(top, "quorlix", "quorlix",
                            b"fidonet    %s/outbound\nothernet   %s/other/\n" % (ftn, ftn))
        for request in REQUESTS:
            run = subprocess.run([str(program)] + request.decode().split(), cwd=TOP,
                                 stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
            # Failures go to standard error, after what standard output got.
            show(request.decode(), run.stdout + run.stderr, run.returncode)
        print("Outbound tree in %s:" % (top / "ftn"))
        tree(top / "ftn")


def dos_demo():
    print("=== QUORLIX.COM under DOSBox")
    with Session() as session:
        session.install(str(BUILD / "QUORLIX.COM"), r"QUORLIX\QUORLIX.COM")
        session.write(r"QUORLIX\QUORLIX.CTL", CONFIG)
        session.mkdir("MAIL")
        runs = [session.run(r, program=rb"C:\QUORLIX\QUORLIX.COM") for r in REQUESTS]
        session.execute()
        for request, run in zip(REQUESTS, runs):
            show(request.decode(), run.output, run.code)
        print("Outbound tree on C:\\MAIL:")
        tree(session.host("MAIL"))


if __name__ == "__main__":
    dos_demo()
    print()
    os2_demo()
    print()
    unix_demo()
