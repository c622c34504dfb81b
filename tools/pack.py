#!/usr/bin/env python3
"""Packs a .COM image behind the unpacking stub of platform/dos/unpack.S.

    pack.py <stub> <image> <packed .COM>

The format is the one unpack.S reads: groups of a flag byte (low bit first:
1 a literal byte, 0 a match) and eight items; a match is a little-endian
word, distance - 1 in its low 12 bits, length - 3 in its high 4. The parse
is optimal for that format (the fewest bits), not greedy. The result is
unpacked again here and compared with the image before it is written.
"""

import collections
import struct
import sys

DISTANCE_BITS = 12
WINDOW = 1 << DISTANCE_BITS           # distances 1..4096
MIN_MATCH = 3
MAX_MATCH = MIN_MATCH + 15            # lengths 3..18
LITERAL_BITS = 9
MATCH_BITS = 17
LOAD_OFFSET = 0x100
STACK_ROOM = 0x400                    # kept free below the top of the segment


def longest_matches(data):
    """For each position, the longest earlier match within the window."""
    starts = collections.defaultdict(list)
    best = []
    for i in range(len(data)):
        length = distance = 0
        if i + MIN_MATCH <= len(data):
            key = data[i:i + MIN_MATCH]
            for j in reversed(starts[key]):
                if i - j > WINDOW:
                    break
                n = MIN_MATCH
                while n < MAX_MATCH and i + n < len(data) and data[j + n] == data[i + n]:
                    n += 1
                if n > length:
                    length, distance = n, i - j
                    if n == MAX_MATCH:
                        break
            starts[key].append(i)
        best.append((length, distance))
    return best


def compress(data):
    best = longest_matches(data)
    n = len(data)
    cost = [0] * (n + 1)
    step = [None] * n
    for i in range(n - 1, -1, -1):
        cost[i], step[i] = LITERAL_BITS + cost[i + 1], (1, 0)
        length, distance = best[i]
        for m in range(MIN_MATCH, length + 1):
            if MATCH_BITS + cost[i + m] < cost[i]:
                cost[i], step[i] = MATCH_BITS + cost[i + m], (m, distance)
    items = []
    i = 0
    while i < n:
        length, distance = step[i]
        items.append(data[i] if length == 1 else (length, distance))
        i += length
    out = bytearray()
    for g in range(0, len(items), 8):
        flags, body = 0, bytearray()
        for k, item in enumerate(items[g:g + 8]):
            if isinstance(item, int):
                flags |= 1 << k
                body.append(item)
            else:
                length, distance = item
                body += struct.pack("<H", (length - MIN_MATCH) << DISTANCE_BITS | (distance - 1))
        out.append(flags)
        out += body
    return bytes(out)


def decompress(stream):
    out = bytearray()
    i = 0
    while i < len(stream):
        flags = stream[i]
        i += 1
        for k in range(8):
            if i >= len(stream):
                break
            if flags >> k & 1:
                out.append(stream[i])
                i += 1
            else:
                (word,) = struct.unpack_from("<H", stream, i)
                i += 2
                distance = (word & (WINDOW - 1)) + 1
                for _ in range((word >> DISTANCE_BITS) + MIN_MATCH):
                    out.append(out[-distance])
    return bytes(out)


def pack(stub, image):
    """The packed .COM: the stub with its header filled in, then the stream."""
    stream = compress(image)
    if decompress(stream) != image:
        raise SystemExit("pack.py: the packed stream does not unpack to the image")
    total = len(stub) + len(stream)
    # Past both the unpacked image and the file as loaded, so that neither
    # the copy nor the unpacking overwrites what it still has to read.
    high = (LOAD_OFFSET + max(len(image), total) + 15) & ~15
    if high + total > 0x10000 - STACK_ROOM:
        raise SystemExit("pack.py: the image is too large for one segment")
    return stub[:-4] + struct.pack("<HH", total, high) + stream


def main():
    stub_file, image_file, output_file = sys.argv[1:4]
    with open(stub_file, "rb") as f:
        stub = f.read()
    with open(image_file, "rb") as f:
        image = f.read()
    if stub[-4:] != b"\0\0\0\0":
        raise SystemExit("pack.py: %s does not end in an empty header" % stub_file)
    packed = pack(stub, image)
    with open(output_file, "wb") as f:
        f.write(packed)


if __name__ == "__main__":
    main()
