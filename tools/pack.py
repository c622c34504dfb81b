#!/usr/bin/env python3
"""Packs a .COM image behind the unpacking stub of platform/dos/unpack.S.

    pack.py <stub> <image> <packed .COM>

The format is the one unpack.S reads: a stream of bits and bytes. Numbers
of 1 and more are Elias gamma codes, interlaced: for each bit of the
number below its top one, from the highest, a 0 and then that bit; a 1
ends the number (1 is the single bit 1, 2 is 0 0 1, 5 is 0 0 0 1 1).

    literals     n, then n bytes copied as they stand
    last match   n: n bytes from the distance of the last new match
    new match    h = (distance - 1) / 256 + 1, the byte (distance - 1) % 256,
                 then length - 1 (a new match is 2 bytes or longer);
                 h = 257 ends the stream

The stream opens with literals. After literals a bit says what comes next:
0 a last match, 1 a new match; after a match, 0 literals, 1 a new match.
Bits go eight to a byte, the top bit first, each such byte in the stream
where the first of its bits is wanted. The parse is the cheapest in bits
that a search over the few cheapest states at each position finds. The
result is unpacked again here and compared with the image before it is
written.
"""

import bisect
import collections
import struct
import sys

WINDOW = 0xFFFF                     # distances 1..65535
MAX_LENGTH = 0xFFF                  # longest item the parse considers
CHAIN = 64                          # earlier starts looked at, per position
STATES = 16                         # cheapest states kept, per position
LITERAL_RUN = 64                    # runs of literals tried at every length
LITERAL_ENDS = 24                   # further match starts a run may end at
END = 257                           # h of the end of the stream
LOAD_OFFSET = 0x100
STACK_ROOM = 0x400                  # kept free below the top of the segment


def gamma_bits(n):
    return 2 * (n.bit_length() - 1) + 1


def common_length(data, i, j, limit):
    """How many bytes from i equal those from j, at most limit."""
    low, high = 0, limit
    while low < high:
        middle = (low + high + 1) // 2
        if data[i:i + middle] == data[j:j + middle]:
            low = middle
        else:
            high = middle - 1
    return low


def matches(data):
    """For each position, the earlier matches of 2 bytes or more worth
    trying: (distance, length), each longer than any nearer one."""
    starts = collections.defaultdict(list)
    found = []
    for i in range(len(data)):
        here = []
        if i + 2 <= len(data):
            key = data[i:i + 2]
            earlier = starts[key]
            longest = 1
            limit = min(MAX_LENGTH, len(data) - i)
            for j in reversed(earlier[-CHAIN:]):
                if i - j > WINDOW:
                    break
                length = common_length(data, i, j, limit)
                if length >= 2:
                    longest = length
                    here.append((i - j, length))
                    if length == limit:
                        break
            earlier.append(i)
        found.append(here)
    return found


def parse(data):
    """The items of the cheapest stream found: ("literals", n),
    ("last", n) or ("new", n, distance)."""
    n = len(data)
    found = matches(data)
    match_starts = [i for i in range(n) if found[i]]
    gamma = [0] + [gamma_bits(k) for k in range(1, max(n, END) + 1)]
    # states[i]: (distance of the last new match or 0, whether literals
    # came last) -> (bits, previous position, previous state, item)
    states = [dict() for _ in range(n + 1)]
    states[0][(0, False)] = (0, None, None, None)

    def reach(i, state, bits, origin, item):
        here = states[i]
        if state not in here or bits < here[state][0]:
            here[state] = (bits, origin[0], origin[1], item)

    def lengths(longest, shortest):
        """The lengths worth trying up to longest: all the short ones, and
        the longest."""
        return list(range(shortest, min(longest, 32) + 1)) + ([longest] if longest > 32 else [])

    for i in range(n):
        if not states[i]:
            continue            # inside a run of literals that no parse ends here
        kept = sorted(states[i].items(), key=lambda entry: entry[1][0])[:STATES]
        for state, (bits, *_) in kept:
            last, after_literals = state
            origin = (i, state)
            if not after_literals:
                bits += 0 if i == 0 else 1
                near = min(n, i + LITERAL_RUN)
                ends = list(range(i + 1, near + 1)) + match_starts[
                    bisect.bisect_right(match_starts, near):][:LITERAL_ENDS]
                if ends[-1] != n:
                    ends.append(n)
                after = (last, True)
                for j in ends:
                    m = j - i
                    cost = bits + gamma[m] + 8 * m
                    there = states[j]
                    if after not in there or cost < there[after][0]:
                        there[after] = (cost, i, state, ("literals", m))
            elif last:
                longest = common_length(data, i, i - last, min(MAX_LENGTH, n - i))
                for m in lengths(longest, 1):
                    reach(i + m, (last, False), bits + 1 + gamma[m], origin, ("last", m))
        # A new match leaves the same state whatever came before it: only
        # the cheapest way here counts.
        state, (bits, *_) = kept[0]
        for distance, longest in found[i]:
            head = bits + 1 + gamma[(distance - 1 >> 8) + 1] + 8
            after = (distance, False)
            for m in lengths(longest, 2):
                reach(i + m, after, head + gamma[m - 1], (i, state), ("new", m, distance))
    final = min(states[n].items(), key=lambda entry: entry[1][0])
    items = []
    i, state = n, final[0]
    while i:
        _, i, state, item = states[i][state]
        items.append(item)
    return items[::-1]


class Writer:
    """Bits and bytes in the order unpack.S reads them."""

    def __init__(self):
        self.out = bytearray()
        self.flags = None       # where the byte of bits being filled is
        self.used = 8

    def bit(self, bit):
        if self.used == 8:
            self.flags, self.used = len(self.out), 0
            self.out.append(0)
        self.out[self.flags] |= bit << (7 - self.used)
        self.used += 1

    def gamma(self, n):
        for k in range(n.bit_length() - 2, -1, -1):
            self.bit(0)
            self.bit(n >> k & 1)
        self.bit(1)

    def byte(self, byte):
        self.out.append(byte)


def compress(data):
    if not data:
        raise SystemExit("pack.py: the image is empty")
    w = Writer()
    position = 0
    for item in parse(data):
        kind, length = item[:2]
        if kind == "literals":
            if position:
                w.bit(0)
            w.gamma(length)
            w.out += data[position:position + length]
        elif kind == "last":
            w.bit(0)
            w.gamma(length)
        else:
            distance = item[2] - 1
            w.bit(1)
            w.gamma((distance >> 8) + 1)
            w.byte(distance & 0xFF)
            w.gamma(length - 1)
        position += length
    w.bit(1)
    w.gamma(END)
    return bytes(w.out)


def decompress(stream):
    """As unpack.S reads the stream."""
    out = bytearray()
    i = 0
    bits = []

    def bit():
        nonlocal i
        if not bits:
            bits.extend(stream[i] >> k & 1 for k in range(7, -1, -1))
            i += 1
        return bits.pop(0)

    def gamma():
        n = 1
        while not bit():
            n = n << 1 | bit()
        return n

    def copy(distance, length):
        if distance > len(out):
            raise SystemExit("pack.py: a match reaches before the image")
        for _ in range(length):
            out.append(out[-distance])

    distance = 0
    kind = "literals"
    while True:
        if kind == "literals":
            n = gamma()
            out += stream[i:i + n]
            i += n
            kind = "new" if bit() else "last"
            continue
        if kind == "last":
            copy(distance, gamma())
        else:
            h = gamma()
            if h == END:
                return bytes(out)
            distance = (h - 1 << 8 | stream[i]) + 1
            i += 1
            copy(distance, gamma() + 1)
        kind = "new" if bit() else "literals"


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
