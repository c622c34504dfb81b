"""The unpacking stub of packed .COM files under DOSBox, on images made to
reach the corners of the format: incompressible bytes, long runs, matches
at distances around the steps of the distance's code, a match again at the
last distance, streams ending on every bit of a flag byte. Each image is a small program that writes its own unpacked bytes to
standard output, so the output must equal the image exactly. The images
are packed by pack.py as the build packs QUORLIX.COM.
"""

import os
import random
import struct
import subprocess
import sys
import unittest

from harness import built
from harness.dosbox import Session

PACK_TIMEOUT = 120


def pack(stub, image, folder, name):
    """The packed .COM of image behind stub, made by pack.py."""
    stub_file, image_file, packed_file = (os.path.join(folder, name + suffix)
                                          for suffix in (".STB", ".RAW", ".PKD"))
    for path, data in ((stub_file, stub), (image_file, image)):
        with open(path, "wb") as f:
            f.write(data)
    subprocess.run([sys.executable, built.program("QUORLIX_PACK", "tools/pack.py"),
                    stub_file, image_file, packed_file],
                   check=True, timeout=PACK_TIMEOUT, stdout=subprocess.DEVNULL)
    with open(packed_file, "rb") as f:
        return f.read()


def echo_image(payload):
    """A .COM that writes itself, payload included, to handle 1 and ends."""
    size = 18 + len(payload)
    code = (b"\xb4\x40"                              # mov ah, 40h
            b"\xbb\x01\x00"                          # mov bx, 1
            b"\xb9" + struct.pack("<H", size) +      # mov cx, size
            b"\xba\x00\x01"                          # mov dx, 100h
            b"\xcd\x21"                              # int 21h
            b"\xb8\x00\x4c"                          # mov ax, 4C00h
            b"\xcd\x21")                             # int 21h
    return code + payload


def payloads():
    rng = random.Random(1)
    noise = bytes(rng.randrange(256) for _ in range(6000))
    block = noise[:300]
    cases = {
        "BARE": b"",
        "NOISE": noise,
        "ZEROS": bytes(20000),
        "FAR": block + noise[300:300 + 4096 - 300] + block,        # distance 4096
        "TOOFAR": block + noise[300:300 + 4097 - 300] + block,     # distance 4097
        "BYTES": bytes(range(256)) * 3,
    }
    # Near matches of 2 and 3 bytes at distance 128, far ones at 129.
    for n in (2, 3):
        for distance in (128, 129):
            cases["NEAR%d%d" % (n, distance)] = (b"\xa5\x5a\xc3"[:n] + noise[:distance - n]
                                                 + b"\xa5\x5a\xc3"[:n]) * 4
    # Distances where the high part of the distance's code steps up.
    for distance in (256, 257, 512, 513):
        cases["STEP%d" % distance] = (b"\xa5\x5a\xc3" + noise[:distance - 3]) * 2 + b"\xa5\x5a\xc3"
    # A match, one byte that differs, then the rest at the same distance.
    cases["LAST"] = noise[:200] + noise[:60] + b"\x00" + noise[61:200] + noise[:20]
    # Streams that end on every bit of a flag byte, with items of one flag
    # bit and of two.
    for n in range(16):
        cases["END%d" % n] = b"ab" * 20 + noise[:n]
    return cases


class Unpack(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(built.program("QUORLIX_UNPACK_STUB", "build/platform/dos/UNPACK.BIN"), "rb") as f:
            stub = f.read()
        s = cls.session = Session()
        cls.addClassCleanup(cls.session.close)
        cls.images = {}
        cls.runs = {}
        for name, payload in payloads().items():
            image = echo_image(payload)
            cls.images[name] = image
            s.write(name + ".COM", pack(stub, image, s.root, name))
            cls.runs[name] = s.run(b"", program=b"C:\\" + name.encode() + b".COM")
        s.execute()

    def test_output_is_the_image(self):
        for name, run in self.runs.items():
            with self.subTest(image=name):
                self.assertEqual(run.output, self.images[name])
                self.assertEqual(run.code, 0)


if __name__ == "__main__":
    unittest.main()
