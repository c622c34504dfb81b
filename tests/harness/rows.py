"""The format of the tables in tests/cases/: rows that begin with a line
"case <name>", then one line "<key> <value>" per field; empty lines and
lines beginning with # are left out. tests/cases/tables.h reads the same
format for the C++ tests."""

import dataclasses
import os
import re

FOLDER = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "cases")

_ESCAPES = {b"\\": b"\\", b"r": b"\r", b"n": b"\n", b"t": b"\t", b"0": b"\0"}
_ESCAPE = re.compile(rb"\\(x[0-9a-fA-F]{2}|\{\d+\}|.)", re.DOTALL)


def unescape(text):
    """The bytes a table value stands for."""
    out = bytearray()
    position = 0
    for match in _ESCAPE.finditer(text):
        out += text[position:match.start()]
        code = match.group(1)
        if code.startswith(b"x") and len(code) == 3:
            out.append(int(code[1:], 16))
        elif code.startswith(b"{"):
            if not out:
                raise ValueError("nothing to repeat in %r" % text)
            out += out[-1:] * (int(code[1:-1]) - 1)
        elif code in _ESCAPES:
            out += _ESCAPES[code]
        else:
            raise ValueError("unknown escape \\%s in %r" % (code.decode("latin-1"), text))
        position = match.end()
    out += text[position:]
    return bytes(out)


@dataclasses.dataclass
class Row:
    name: str
    line: int
    fields: list   # (key, raw value) in order


def rows(table):
    """Every row of the table file named table in tests/cases/."""
    found = []
    with open(os.path.join(FOLDER, table), "rb") as f:
        for number, line in enumerate(f.read().split(b"\n"), 1):
            if not line or line.startswith(b"#"):
                continue
            key, _, value = line.partition(b" ")
            key = key.decode("ascii")
            if key == "case":
                found.append(Row(value.decode("latin-1"), number, []))
            elif not found:
                raise ValueError("%s:%d: a field before the first case" % (table, number))
            else:
                found[-1].fields.append((key, value))
    return found


def unknown(table, row, key):
    return ValueError("%s:%d (%s): unknown field %s" % (table, row.line, row.name, key))
