#!/usr/bin/env python3
"""Packs a .COM image behind the unpacking stub of platform/dos/unpack.S.

    pack.py <stub> <image> <packed .COM>

The format is the one unpack.S reads: items opened by flag bits, 1 for a
literal byte, 01 for a near match (one byte: distance - 1 in its low 7
bits, length - 2 in its top bit), 00 for a far match (a little-endian word:
distance - 1 in its low 12 bits, length - 3 in its high 4). Flag bits go
eight to a byte, the top bit first, each flag byte in the stream where the
first of its bits is wanted. The parse is optimal for that format (the
fewest bits), not greedy. The result is unpacked again here and compared
with the image before it is written.
"""

import collections
import struct
import sys

FAR_DISTANCE_BITS = 12
FAR_WINDOW = 1 << FAR_DISTANCE_BITS   # distances 1..4096
FAR_MIN = 3
FAR_MAX = FAR_MIN + 15                # lengths 3..18
NEAR_WINDOW = 128                     # distances 1..128
NEAR_MIN = 2
NEAR_MAX = 3                          # lengths 2..3
LITERAL_BITS = 1 + 8
NEAR_BITS = 2 + 8
FAR_BITS = 2 + 16
LOAD_OFFSET = 0x100
STACK_ROOM = 0x400                    # kept free below the top of the segment


def longest_matches(data):
    """For each position, the longest earlier match within the far window
    (length, distance), and the nearest earlier start of the same 2 and 3
    bytes (distances, 0 for none)."""
    starts = collections.defaultdict(list)
    last = {}
    best, near = [], []
    for i in range(len(data)):
        length = distance = 0
        if i + FAR_MIN <= len(data):
            key = data[i:i + FAR_MIN]
            for j in reversed(starts[key]):
                if i - j > FAR_WINDOW:
                    break
                n = FAR_MIN
                while n < FAR_MAX and i + n < len(data) and data[j + n] == data[i + n]:
                    n += 1
                if n > length:
                    length, distance = n, i - j
                    if n == FAR_MAX:
                        break
            starts[key].append(i)
        best.append((length, distance))
        nearest = []
        for n in (2, 3):
            key = data[i:i + n]
            nearest.append(i - last[key] if len(key) == n and key in last else 0)
        near.append(nearest)
        for n in (2, 3):
            if i + 1 >= n:
                last[data[i + 1 - n:i + 1]] = i + 1 - n
    return best, near


def parse(data):
    """The items of the cheapest stream: a byte for a literal, else
    (length, distance, near)."""
    best, near = longest_matches(data)
    n = len(data)
    cost = [0] * (n + 1)
    step = [None] * n
    for i in range(n - 1, -1, -1):
        cost[i], step[i] = LITERAL_BITS + cost[i + 1], data[i]
        for m, distance in zip((2, 3), near[i]):
            if 0 < distance <= NEAR_WINDOW and i + m <= n and NEAR_BITS + cost[i + m] < cost[i]:
                cost[i], step[i] = NEAR_BITS + cost[i + m], (m, distance, True)
        length, distance = best[i]
        for m in range(FAR_MIN, length + 1):
            if FAR_BITS + cost[i + m] < cost[i]:
                cost[i], step[i] = FAR_BITS + cost[i + m], (m, distance, False)
    items = []
    i = 0
    while i < n:
        items.append(step[i])
        i += 1 if isinstance(step[i], int) else step[i][0]
    return items


def compress(data):
    out = bytearray()
    flags = [None, 8]   # where the flag byte being filled is, and its bits used

    def flag(bit):
        if flags[1] == 8:
            flags[:] = [len(out), 0]
            out.append(0)
        out[flags[0]] |= bit << (7 - flags[1])
        flags[1] += 1

    for item in parse(data):
        if isinstance(item, int):
            flag(1)
            out.append(item)
            continue
        length, distance, is_near = item
        flag(0)
        if is_near:
            flag(1)
            out.append((length - NEAR_MIN) << 7 | (distance - 1))
        else:
            flag(0)
            out += struct.pack("<H", (length - FAR_MIN) << FAR_DISTANCE_BITS | (distance - 1))
    return bytes(out)


def decompress(stream):
    """As unpack.S reads the stream."""
    out = bytearray()
    i = 0
    bits = []

    def flag():
        nonlocal i
        if not bits:
            bits.extend(stream[i] >> k & 1 for k in range(7, -1, -1))
            i += 1
        return bits.pop(0)

    while i < len(stream):
        if flag():
            out.append(stream[i])
            i += 1
            continue
        if flag():
            code = stream[i]
            i += 1
            length, distance = (code >> 7) + NEAR_MIN, (code & 0x7F) + 1
        else:
            (code,) = struct.unpack_from("<H", stream, i)
            i += 2
            length, distance = (code >> FAR_DISTANCE_BITS) + FAR_MIN, (code & (FAR_WINDOW - 1)) + 1
        for _ in range(length):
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
