"""The case tables of tests/cases/, which the C++ tests read as well (see
tests/cases/tables.h); the format is described at the top of each table.

    for case in tables.text_reader_cases(): ...
    for case in tables.command_line_cases(): ...
    for case in tables.configuration_table(): ...
"""

import dataclasses
import re
from typing import List, Optional

from harness import texts
from harness.rows import rows as _rows, unescape, unknown as _unknown


# -- the text-mode reader ----------------------------------------------------

@dataclasses.dataclass
class Call:
    """One call of readTextLine: its result and the text in the buffer."""
    result: bool
    text: bytes


@dataclasses.dataclass
class Entry:
    domain: bytes
    base: bytes


@dataclasses.dataclass
class Poll:
    """A run of a real program on a row read as its configuration."""
    words: List[bytes]
    screen: bytes    # after the banner
    code: int


@dataclasses.dataclass
class ReaderCase:
    name: str
    data: bytes
    capacity: int = 250
    fail_read_at: Optional[int] = None    # in-memory back-end only
    calls: List[Call] = dataclasses.field(default_factory=list)
    entries: List[Entry] = dataclasses.field(default_factory=list)
    absent: List[bytes] = dataclasses.field(default_factory=list)
    as_configuration: bool = False        # entries and absent tell the table

    def polls(self):
        """The programs' runs on this row as their QUORLIX.CTL: one poll at
        each domain of the table and each absent one. An entry's base is
        made again, the first entry's bare, the others' with the zone's
        extension; none is there, so the run ends with exit code 2."""
        polls = []
        for index, entry in enumerate(self.entries):
            if not entry.base:
                continue   # a base of nothing names no directory to show
            base = entry.base + (b"" if index == 0 else b".002")
            polls.append(Poll([b"POLL", b"c", b"2:1/1@" + entry.domain],
                              texts.status(b"Crash", 2, 1, 1, 0, entry.domain)
                              + texts.no_directory(base), 2))
        for domain in self.absent:
            polls.append(Poll([b"POLL", b"c", b"2:1/1@" + domain],
                              texts.status(b"Crash", 2, 1, 1, 0, domain) + texts.UNKNOWN_DOMAIN, 97))
        return polls


def text_reader_cases():
    """Every row of text_reader.txt."""
    cases = []
    for row in _rows("text_reader.txt"):
        case = ReaderCase(row.name, b"")
        for key, value in row.fields:
            if key == "bytes":
                case.data = unescape(value)
            elif key == "capacity":
                case.capacity = int(value)
            elif key == "fail-read-at":
                case.fail_read_at = int(value)
            elif key in ("line", "end"):
                case.calls.append(Call(key == "line", unescape(value)))
            elif key == "entry":
                domain, _, base = value.partition(b" ")
                case.entries.append(Entry(unescape(domain), unescape(base)))
                case.as_configuration = True
            elif key == "absent":
                case.absent.append(unescape(value))
                case.as_configuration = True
            else:
                raise _unknown("text_reader.txt", row, key)
        cases.append(case)
    return cases


def configuration_cases():
    """The rows of text_reader.txt that the real programs read as their
    configuration: those with a table and no fault."""
    return [case for case in text_reader_cases()
            if case.as_configuration and case.fail_read_at is None]


# -- configurations as sysops write them --------------------------------------

@dataclasses.dataclass
class ConfigurationPoll:
    """One run of POLL <flavour> <address> on a row's configuration: the
    flow file it makes, or the outbound directory it cannot make, or
    neither (the domain is unknown). flavour: the word typed and the name
    the status line shows."""
    address: bytes
    bits: Optional[int]        # 16 or 32: that integer width only
    flavour: tuple = (b"crash", b"Crash")
    made: Optional[bytes] = None
    refused: Optional[bytes] = None

    def zone_net_node_point(self, bits):
        """The numbers of the address as the status line shows them in a
        program of this integer width."""
        match = re.fullmatch(rb"(?:(-?\d+):)?(\d+)/(\d+)(?:\.(-?\d+))?(?:@.*)?", self.address)
        numbers = [int(n) if n else 0 for n in match.groups()]
        if bits == 16:
            numbers = [(n + 0x8000) % 0x10000 - 0x8000 for n in numbers]
        return numbers

    def domain(self):
        return self.address.partition(b"@")[2].upper()

    def screen(self, bits):
        """What the run writes after the banner, with CR LF."""
        shown = texts.status(self.flavour[1], *self.zone_net_node_point(bits), self.domain())
        if self.made:
            return shown + texts.created(self.made)
        if self.refused is not None:
            return shown + texts.no_directory(self.refused)
        return shown + texts.UNKNOWN_DOMAIN

    def code(self):
        return 0 if self.made else 2 if self.refused is not None else 97

    def runs_on(self, bits):
        return self.bits in (None, bits)


@dataclasses.dataclass
class ConfigurationCase:
    name: str
    config: bytes
    polls: List[ConfigurationPoll]
    exact_lengths: bool = False    # its lines' lengths are what it shows


def configuration_table():
    """Every row of configuration.txt."""
    cases = []
    for row in _rows("configuration.txt"):
        case = ConfigurationCase(row.name, b"", [])
        flavour = (b"crash", b"Crash")
        for key, value in row.fields:
            if key == "config":
                case.config = unescape(value)
            elif key == "flavour":
                flavour = tuple(value.split(b" "))
            elif key == "lengths":
                case.exact_lengths = True
            elif key in ("poll", "poll16", "poll32"):
                address, _, outcome = value.partition(b" ")
                poll = ConfigurationPoll(address, int(key[4:]) if key != "poll" else None, flavour)
                kind, _, path = outcome.partition(b" ")
                if kind == b"refused":
                    poll.refused = unescape(path)
                elif kind != b"unknown":
                    poll.made = unescape(outcome)
                case.polls.append(poll)
            else:
                raise _unknown("configuration.txt", row, key)
        cases.append(case)
    return cases


# -- the command line --------------------------------------------------------

@dataclasses.dataclass
class CommandLineCase:
    name: str
    words: List[bytes]
    tail: Optional[bytes]         # None: no tail gives these words
    outcome: str                  # "usage", "illegal" or "status"
    status16: Optional[bytes] = None
    status32: Optional[bytes] = None

    def code(self):
        return {"usage": 99, "illegal": 98, "status": 1}[self.outcome]

    def screen(self, bits):
        """What a run without QUORLIX.CTL shows after the banner, for a
        program of this integer width."""
        if self.outcome == "usage":
            return texts.USAGE
        if self.outcome == "illegal":
            return texts.ILLEGAL_ADDRESS
        return texts.status_text(self.status16 if bits == 16 else self.status32) + texts.NO_CONFIG


def command_line_cases():
    """Every row of command_line.txt."""
    cases = []
    for row in _rows("command_line.txt"):
        case = CommandLineCase(row.name, [], None, "")
        tail = None
        for key, value in row.fields:
            if key == "words":
                case.words = [b"" if w == b'""' else unescape(w) for w in value.split(b" ") if w]
            elif key == "tail":
                tail = unescape(value)
            elif key in ("usage", "illegal"):
                case.outcome = key
            elif key == "status":
                case.outcome = "status"
                case.status16 = case.status32 = unescape(value)
            elif key in ("status16", "status32"):
                case.outcome = "status"
                setattr(case, key, unescape(value))
            else:
                raise _unknown("command_line.txt", row, key)
        if tail is None and all(case.words):
            tail = b" ".join(case.words)
        case.tail = tail
        if not case.outcome or (case.outcome == "status" and not (case.status16 and case.status32)):
            raise ValueError("command_line.txt:%d (%s): no outcome for both widths"
                             % (row.line, row.name))
        cases.append(case)
    return cases
