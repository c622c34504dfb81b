"""The processor check at the front of QUORLIX.COM, on the three kinds of
FLAGS register it tells apart. DOSBox emulates no processor older than the
386, so the check's first instructions are run here on a tiny model of an
8086, a 286 and a 386: only the FLAGS bits 12-15 differ between them. The
model knows only 8086 instructions; any other byte before the check has
decided fails the test, as it would hang a real 8086.
"""

import struct
import unittest

from harness import built
from harness.texts import CPU_TOO_OLD

COM = built.program("QUORLIX_COM", "build/QUORLIX.COM")
MESSAGE = CPU_TOO_OLD + b"$"   # as function 09h takes it

# What popf can store in bits 12-15, per processor (real mode).
KINDS = {"8086": lambda f: f | 0xF000, "286": lambda f: f & 0x0FFF, "386": lambda f: f}


def run(image, kind, start_flags=0x0202, limit=200):
    """Runs image (loaded at 100h) until it reaches code past the check or
    calls DOS; returns the list of events."""
    memory = bytearray(0x10000)
    memory[0x100:0x100 + len(image)] = image
    reg = {"ax": 0, "cx": 0, "dx": 0}
    flags = start_flags
    stack = []
    ip = 0x100
    events = []
    zero = False

    def word(at):
        return struct.unpack_from("<H", memory, at)[0]

    for _ in range(limit):
        op = memory[ip]
        if op == 0x9C:                                   # pushf
            stack.append(flags); ip += 1
        elif op == 0x9D:                                 # popf
            flags = KINDS[kind](stack.pop()) | 0x0002; ip += 1
        elif op in (0x50, 0x51):                         # push ax / cx
            stack.append(reg["ax" if op == 0x50 else "cx"]); ip += 1
        elif op == 0x58:                                 # pop ax
            reg["ax"] = stack.pop(); ip += 1
        elif op == 0x89 and memory[ip + 1] in (0xC1, 0xC8):   # mov cx,ax / ax,cx
            if memory[ip + 1] == 0xC1:
                reg["cx"] = reg["ax"]
            else:
                reg["ax"] = reg["cx"]
            ip += 2
        elif op in (0x25, 0x0D, 0x3D, 0xA9):             # and/or/cmp/test ax, imm16
            value = word(ip + 1)
            if op == 0x25:
                reg["ax"] &= value; zero = reg["ax"] == 0
            elif op == 0x0D:
                reg["ax"] |= value; zero = reg["ax"] == 0
            elif op == 0x3D:
                zero = reg["ax"] == value
            else:
                zero = (reg["ax"] & value) == 0
            ip += 3
        elif op in (0x74, 0x75):                         # je / jne rel8
            rel = struct.unpack_from("<b", memory, ip + 1)[0]
            taken = zero if op == 0x74 else not zero
            ip += 2 + (rel if taken else 0)
        elif op in (0xB8, 0xBA):                         # mov ax/dx, imm16
            reg["ax" if op == 0xB8 else "dx"] = word(ip + 1); ip += 3
        elif op == 0xB4:                                 # mov ah, imm8
            reg["ax"] = (reg["ax"] & 0xFF) | (memory[ip + 1] << 8); ip += 2
        elif op == 0xCD and memory[ip + 1] == 0x21:      # int 21h
            ah = reg["ax"] >> 8
            if ah == 0x09:
                end = memory.index(b"$", reg["dx"])
                events.append(("print", bytes(memory[reg["dx"]:end + 1])))
            elif ah == 0x4C:
                events.append(("exit", reg["ax"] & 0xFF))
                return events
            else:
                events.append(("dos", ah))
            ip += 2
        elif op == 0xFC:                                 # cld: the check is behind us
            events.append(("past", flags))
            return events
        else:
            raise AssertionError("not an instruction of the check at %04x: %02x" % (ip, op))
    raise AssertionError("the check did not decide")


class ProcessorCheck(unittest.TestCase):
    def setUp(self):
        with open(COM, "rb") as f:
            self.image = f.read()

    def test_older_processors_are_told_and_refused(self):
        for kind in ("8086", "286"):
            with self.subTest(kind=kind):
                self.assertEqual(run(self.image, kind), [("print", MESSAGE), ("exit", 255)])

    def test_386_goes_on_with_its_flags_restored(self):
        for flags in (0x0202, 0x7202, 0x0046):
            with self.subTest(flags=hex(flags)):
                self.assertEqual(run(self.image, "386", flags), [("past", flags | 0x0002)])


if __name__ == "__main__":
    unittest.main()
