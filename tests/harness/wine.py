"""Windows programs under Wine, each run in a private Wine prefix of the
test's: the Windows program's suite (tests/e2e/win32) and binkd on its
polls (tests/mailer) start QUORLIXW.EXE through here.

    prefix = wine.Prefix(folder)
    if prefix.make(): run = prefix.run(["Z:\\...\\QUORLIXW.EXE", "POLL", ...], cwd)
    prefix.remove()
"""

import dataclasses
import os
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

RUN_TIMEOUT = 60       # seconds; a run takes far less, this only bounds a hang
PREFIX_TIMEOUT = 600   # making a Wine prefix is slow on a small machine


def installed():
    return bool(shutil.which("wine") and shutil.which("wineserver"))


def windows_name(path):
    """The name Wine gives a host path: drive Z: is the host's root."""
    return "Z:" + str(path).replace("/", "\\")


@dataclasses.dataclass
class Run:
    stdout: bytes
    stderr: bytes
    code: int


class Prefix:
    """A private Wine prefix in the folder path (made by make())."""

    def __init__(self, path):
        self.path = str(path)

    def environment(self, extra=None):
        # No display: nothing may open a window or wait for one.
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("WINE") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(WINEPREFIX=self.path, WINEDEBUG="-all",
                   # Mono and Gecko are never needed and never fetched.
                   WINEDLLOVERRIDES="mscoree,mshtml=",
                   # Words in UTF-8, which Wine turns into the ANSI code page
                   # of this locale, 1252: see run().
                   LC_ALL="C.UTF-8")
        env.update(extra or {})
        return env

    def run(self, command, cwd, env_extra=None, stdout=None, timeout=RUN_TIMEOUT):
        """Runs wine with command (a Windows program and its words) in its
        own process group, which is ended by its id if the run hangs. A word
        given as bytes is what the program is to find in its command line,
        in code page 1252. The output goes through files, not pipes: a
        wineserver that a run starts inherits them and outlives the run by
        seconds, and a pipe would only end then."""
        return self.run_together([command], cwd, env_extra, stdout, timeout)[0]

    def run_together(self, commands, cwd, env_extra=None, stdout=None, timeout=RUN_TIMEOUT):
        """Starts wine once for each command at the same time, as run()
        starts one, and waits for all of them; their Runs in order. A run
        still going when this ends (it did not end in time) is stopped by
        its group's id."""
        started = []   # (command, process, out, err)
        try:
            for command in commands:
                command = [w.decode("cp1252").encode("utf-8") if isinstance(w, bytes) else w
                           for w in command]
                out, err = tempfile.TemporaryFile(), tempfile.TemporaryFile()
                process = subprocess.Popen(["wine"] + command, cwd=cwd,
                                           env=self.environment(env_extra),
                                           stdin=subprocess.DEVNULL, stdout=stdout or out,
                                           stderr=err, start_new_session=True)
                started.append((command, process, out, err))
            runs = []
            for command, process, out, err in started:
                try:
                    process.wait(timeout=timeout)
                except subprocess.TimeoutExpired:
                    raise AssertionError("wine %s did not end" % command)
                out.seek(0)
                err.seek(0)
                runs.append(Run(out.read(), err.read(), process.returncode))
            return runs
        finally:
            for _, process, out, err in started:
                if process.poll() is None:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
                out.close()
                err.close()

    def make(self):
        """A new Wine prefix in the empty folder path; True when Wine made
        it. Only C: (Windows) and Z: (the host's root) stay: a test may map
        further drives."""
        run = self.run(["wineboot", "--init"], cwd=os.path.dirname(self.path),
                       timeout=PREFIX_TIMEOUT)
        devices = Path(self.path) / "dosdevices"
        if run.code != 0 or not devices.is_dir():
            sys.stderr.write("wineboot failed (%d):\n%s\n"
                             % (run.code, run.stderr.decode("latin-1")))
            return False
        for entry in devices.iterdir():
            if len(entry.name) == 2 and entry.name[1] == ":" and entry.name not in ("c:", "z:"):
                entry.unlink()
        return True

    def remove(self):
        """Stops the prefix's own server, and only it (wineserver -k reaches
        the server of WINEPREFIX), and removes the prefix: some hundred
        megabytes, made anew by the next run anyway."""
        subprocess.run(["wineserver", "-k"], env=self.environment(), timeout=RUN_TIMEOUT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        shutil.rmtree(self.path, ignore_errors=True)
