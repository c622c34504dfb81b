"""The processors Linux runs quorlix on, as platform/linux/processors.txt
lists them for the build: one line each, its columns separated by blanks,
"-" for none, the code-generation flags the rest of the line."""

import collections
import os

TABLE = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                     "platform", "linux", "processors.txt")

Processor = collections.namedtuple(
    "Processor", "name debian system compiler package emulator cpu bits machine elf_flags flags")


def _none(value):
    return None if value == "-" else value


def read(path=TABLE):
    """{name: Processor}, in the table's order. bits and machine are
    numbers, elf_flags a number or None, flags a list."""
    table = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            name, debian, system, compiler, package, emulator, cpu, elf = fields[:8]
            bits, machine, elf_flags = elf.split(":")
            table[name] = Processor(name, debian, system, compiler, _none(package),
                                    _none(emulator), _none(cpu), int(bits), int(machine),
                                    None if elf_flags == "-" else int(elf_flags, 0), fields[8:])
    return table


PROCESSORS = read()
