"""Boots the FreeDOS kernel under QEMU and runs DOS programs there.

DOSBox is no DOS kernel: it never calls the critical-error handler, makes a
second directory beside a hidden one and leaves an empty entry behind a
failed create-new. This harness runs the programs on FreeDOS itself:

- A: a copy of a FreeDOS boot floppy whose AUTOEXEC.BAT is replaced: it
  calls C:\\HARNESS\\RUN.BAT and then runs OFF.COM, a few bytes of ours that
  write to QEMU's isa-debug-exit port (QEMU then ends with status 1);
- B: nothing, a write-protected floppy (readonly=on) or an empty drive;
- C: a hard-disk image: an MBR of ours with one FAT16 partition at sector
  63, made by mkfs.fat and filled and read back with mtools, attached with
  an explicit geometry (FreeDOS warns about the partition without one).
  C:\\HARNESS holds the batch files and each run's output and exit code.

    machine = Machine(boot_floppy, folder)
    machine.mkdir("K01\\OUT", "h")
    run = machine.run(b"C:\\P01\\QUORLIX.COM", b"POLL crash 1:2/3")
    machine.boot(drive_b="protected")
    run.code, run.output

Every boot is bounded: a program that waits for a key ends the boot at the
timeout, and the runs after it have no exit code.
"""

import os
import shutil
import struct
import subprocess

from harness import errorlevel

BOOT_TIMEOUT = 120   # seconds; a boot with all its runs takes a few
TOOL_TIMEOUT = 30

CYLINDERS, HEADS, SECTORS = 65, 16, 63
PARTITION_START = 63
PARTITION_OFFSET = PARTITION_START * 512

# mov dx, 00F4h; mov al, 0; out dx, al; int 20h (should QEMU not stop).
OFF_COM = bytes([0xBA, 0xF4, 0x00, 0xB0, 0x00, 0xEE, 0xCD, 0x20])

AUTOEXEC = (b"@ECHO OFF\r\n"
            b"C:\r\n"
            b"CALL C:\\HARNESS\\RUN.BAT\r\n"
            b"A:\\OFF.COM\r\n")

TOOLS = ["qemu-system-i386", "mkfs.fat", "mcopy", "mmd", "mattrib", "mdir", "mtype"]


def missing_tools():
    return [t for t in TOOLS if not shutil.which(t)]


def tool(command, data=None):
    result = subprocess.run(command, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=TOOL_TIMEOUT, env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(command),
                                              result.stderr.decode("latin-1")))
    return result.stdout


def _chs(lba):
    cylinder, rest = divmod(lba, HEADS * SECTORS)
    head, sector = divmod(rest, SECTORS)
    return bytes([head, (cylinder >> 2 & 0xC0) | (sector + 1), cylinder & 0xFF])


def make_hard_disk(path):
    """A hard-disk image of the geometry above: an MBR whose one entry is a
    FAT16 partition (type 04h, under 32 MB) from sector 63 to the end."""
    total = CYLINDERS * HEADS * SECTORS
    count = total - PARTITION_START
    mbr = bytearray(512)
    mbr[0x1BE:0x1CE] = (b"\x00" + _chs(PARTITION_START) + b"\x04" + _chs(total - 1)
                        + struct.pack("<II", PARTITION_START, count))
    mbr[510:512] = b"\x55\xAA"
    with open(path, "wb") as f:
        f.write(mbr)
        f.truncate(total * 512)
    tool(["mkfs.fat", "-F", "16", "--offset", str(PARTITION_START), "-h", str(PARTITION_START),
          "-g", "%d/%d" % (HEADS, SECTORS), path, str(count // 2)])


def make_floppy(path):
    tool(["mkfs.fat", "-C", path, "1440"])


def dos_name(path):
    """An mtools name, ::/K01/OUT, of a DOS path relative to the root."""
    text = path.decode("latin-1") if isinstance(path, bytes) else path
    return "::/" + text.replace("\\", "/").strip("/")


class Disk:
    """A FAT file system in an image, through mtools; paths are DOS paths
    relative to its root."""

    def __init__(self, image, offset=0):
        self.image = image
        self.target = "%s@@%d" % (image, offset) if offset else image

    def mkdir(self, path, attributes=""):
        tool(["mmd", "-i", self.target, dos_name(path)])
        self.mark(path, attributes)

    def write(self, path, data, attributes=""):
        tool(["mcopy", "-o", "-i", self.target, "-", dos_name(path)], data)
        self.mark(path, attributes)

    def mark(self, path, attributes):
        if attributes:
            tool(["mattrib", "-i", self.target] + ["+" + a for a in attributes] + [dos_name(path)])

    def read(self, path):
        return tool(["mtype", "-i", self.target, dos_name(path)])

    def exists(self, path):
        return subprocess.run(["mdir", "-i", self.target, dos_name(path)], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=TOOL_TIMEOUT,
                              env=dict(os.environ, MTOOLS_SKIP_CHECK="1")).returncode == 0

    def tree(self, path):
        """Every entry below a folder, hidden ones too: {DOS path relative
        to the root, upper case: (None for a directory or its bytes, the
        attribute letters of RHS)}. The folder itself must exist."""
        tool(["mattrib", "-i", self.target, dos_name(path)])
        kinds = {}
        for line in self._listing(["mdir", "-/", "-a", "-b", dos_name(path)]).splitlines():
            name = line.decode("latin-1").strip()
            if name:
                kinds[name.rstrip("/").upper()] = name.endswith("/")
        found = {}
        for line in self._listing(["mattrib", "-/", dos_name(path) + "/*"]).splitlines():
            text = line.decode("latin-1")
            if "::" not in text:
                continue
            flags, name = text[:text.index("::")], text[text.index("::"):].strip().upper()
            entry = name[3:].replace("/", "\\")
            letters = "".join(a for a in "RHS" if a in flags.upper())
            found[entry] = (None if kinds[name] else self.read(entry), letters)
        return found

    def _listing(self, command):
        """mtools' listing. Both tools end with an error when a folder holds
        no file (though mattrib has then listed its directories)."""
        result = subprocess.run(command[:1] + ["-i", self.target] + command[1:],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=TOOL_TIMEOUT, env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))
        if result.returncode != 0 and b"not found" not in result.stderr:
            raise RuntimeError("%s failed: %s" % (command[0], result.stderr.decode("latin-1")))
        return result.stdout


class Run:
    def __init__(self, index, command, redirect, earlier):
        self.index = index
        self.command = command
        self.redirect = redirect   # b">" or b">>"
        self.earlier = earlier     # bytes in the output file before the run, or None
        self.code = None           # exit code as the batch file saw it
        self.output = None         # the output file afterwards

    def __repr__(self):
        return "Run(%r, code=%r)" % (self.command, self.code)


class Machine:
    def __init__(self, boot_floppy, folder):
        self.folder = folder
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        # The shared image stays as it is: the changed startup is a copy's.
        self.a_image = os.path.join(folder, "a.img")
        shutil.copyfile(boot_floppy, self.a_image)
        os.chmod(self.a_image, 0o644)
        a = Disk(self.a_image)
        a.write("AUTOEXEC.BAT", AUTOEXEC)
        a.write("OFF.COM", OFF_COM)
        self.c_image = os.path.join(folder, "c.img")
        make_hard_disk(self.c_image)
        self.c = Disk(self.c_image, PARTITION_OFFSET)
        self.c.mkdir("HARNESS")
        self.c.write("HARNESS\\CODE.BAT", errorlevel.batch())
        self.b_image = os.path.join(folder, "b.img")
        make_floppy(self.b_image)
        self.b = Disk(self.b_image)
        self.runs = []
        self.booted = 0   # runs before this index had their boot
        self.log = b""

    def run(self, program, arguments, redirect=b">", earlier=None):
        """Adds a run of program (a full DOS path) with the command tail
        arguments, its output redirected with redirect into a file that
        holds earlier before the boot (None: no such file)."""
        run = Run(len(self.runs), program + b" " + arguments, redirect, earlier)
        self.runs.append(run)
        return run

    def boot(self, drive_b=None):
        """One boot that makes every run added since the last boot, with
        drive B: empty ("empty"), the floppy b.img write-protected
        ("protected"), or no drive B: (None). True when FreeDOS switched
        QEMU off by itself; the runs then hold their results."""
        runs = self.runs[self.booted:]
        self.booted = len(self.runs)
        lines = [b"@ECHO OFF"]
        for run in runs:
            out = b"HARNESS\\OUT%d.TXT" % run.index
            if run.earlier is not None:
                self.c.write(out, run.earlier)
            lines.append(run.command + b" " + run.redirect + b" C:\\" + out)
            lines.append(b"CALL C:\\HARNESS\\CODE.BAT C:\\HARNESS\\CODE%d.TXT" % run.index)
        self.c.write("HARNESS\\RUN.BAT", b"\r\n".join(lines) + b"\r\n")

        command = ["qemu-system-i386", "-display", "none", "-cpu", "486", "-m", "16",
                   "-no-reboot", "-nodefaults", "-boot", "a",
                   "-drive", "file=%s,if=floppy,index=0,format=raw" % self.a_image,
                   "-drive", "file=%s,if=none,id=c,format=raw" % self.c_image,
                   "-device", "ide-hd,drive=c,cyls=%d,heads=%d,secs=%d" % (CYLINDERS, HEADS, SECTORS),
                   "-device", "isa-debug-exit,iobase=0xf4,iosize=0x01"]
        if drive_b == "protected":
            command += ["-drive", "file=%s,if=floppy,index=1,readonly=on,format=raw" % self.b_image]
        elif drive_b == "empty":
            command += ["-drive", "if=floppy,index=1"]
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        try:
            self.log, _ = process.communicate(timeout=BOOT_TIMEOUT)
            switched_off = process.returncode == 1
        except subprocess.TimeoutExpired:
            process.kill()   # our own child, by its handle
            self.log, _ = process.communicate()
            switched_off = False

        for run in runs:
            out = "HARNESS\\OUT%d.TXT" % run.index
            code = "HARNESS\\CODE%d.TXT" % run.index
            if self.c.exists(out):
                run.output = self.c.read(out)
            if self.c.exists(code):
                text = self.c.read(code).strip()
                run.code = int(text) if text.isdigit() else None
        return switched_off
