"""The example behind scripts/demo: one configuration, a few poll requests,
on both programs; prints each run's console output, exit code and the
outbound tree it left."""

import os
import pathlib
import pty
import subprocess
import sys
import tempfile

TOP = pathlib.Path(__file__).resolve().parent.parent
BUILD = TOP / "build"
sys.path.insert(0, str(TOP / "tests" / "e2e" / "dos"))
import dosbox  # noqa: E402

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


def screen_of(command, env):
    """Runs command with a pseudo-terminal as its screen; returns what reached
    it and the exit code."""
    pid, master = pty.fork()
    if pid == 0:
        os.execve(command[0], command, env)
    chunks = []
    while True:
        try:
            data = os.read(master, 4096)
        except OSError:
            break
        if not data:
            break
        chunks.append(data)
    _, status = os.waitpid(pid, 0)
    return b"".join(chunks).replace(b"\r\r\n", b"\r\n"), os.waitstatus_to_exitcode(status)


def os2_demo():
    print("=== quorlix2 on the OS/2 stand-in (drive C: is a temporary folder)")
    with tempfile.TemporaryDirectory(prefix="quorlix-demo-") as root:
        c = pathlib.Path(root)
        (c / "QUORLIX").mkdir()
        (c / "MAIL").mkdir()
        program = c / "QUORLIX" / "quorlix2"
        program.write_bytes((BUILD / "quorlix2").read_bytes())
        program.chmod(0o755)
        (c / "QUORLIX" / "QUORLIX.CTL").write_bytes(CONFIG)
        env = dict(os.environ, QUORLIX_STANDIN_DRIVE_C=str(c))
        for request in REQUESTS:
            output, code = screen_of([str(program)] + request.decode().split(), env)
            show(request.decode(), output, code)
        print("Outbound tree on C:\\MAIL:")
        tree(c / "MAIL")


def dos_demo():
    print("=== QUORLIX.COM under DOSBox")
    session = dosbox.Session()
    try:
        session.install(str(BUILD / "QUORLIX.COM"), r"QUORLIX\QUORLIX.COM")
        session.write(r"QUORLIX\QUORLIX.CTL", CONFIG)
        session.mkdir("MAIL")
        runs = [session.run(r, program=rb"C:\QUORLIX\QUORLIX.COM") for r in REQUESTS]
        session.execute()
        for request, run in zip(REQUESTS, runs):
            show(request.decode(), run.output, run.code)
        print("Outbound tree on C:\\MAIL:")
        tree(session.host("MAIL"))
    finally:
        session.close()


if __name__ == "__main__":
    dos_demo()
    print()
    os2_demo()
