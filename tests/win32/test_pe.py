#!/usr/bin/env python3
"""The structure of QUORLIXW.EXE, read with a small PE reader of ours: an
i386 console program that asks for no Windows later than XP, importing only
KERNEL32.DLL and from it exactly the functions the back-end and the
startup call, by name: the wide ones for every name.

CTest gives the program in QUORLIXW_EXE.
"""

import struct
import unittest

from harness import built

PROGRAM = built.program("QUORLIXW_EXE", "build/QUORLIXW.EXE")

KERNEL32_FUNCTIONS = {
    "GetStdHandle", "GetConsoleMode", "WriteConsoleW", "WriteFile", "GetFileAttributesW",
    "CreateDirectoryW", "CreateFileW", "ReadFile", "SetFilePointer", "CloseHandle",
    "MultiByteToWideChar", "WideCharToMultiByte", "GetModuleFileNameW", "GetCommandLineW",
    "ExitProcess",
}

IMAGE_FILE_MACHINE_I386 = 0x14C
IMAGE_FILE_EXECUTABLE_IMAGE = 0x0002
IMAGE_FILE_32BIT_MACHINE = 0x0100
IMAGE_FILE_DLL = 0x2000
PE32_MAGIC = 0x10B
IMAGE_SUBSYSTEM_WINDOWS_CUI = 3
IMAGE_SCN_MEM_EXECUTE = 0x20000000

# Data directories by index.
EXPORTS, IMPORTS, RESOURCES, TLS, BOUND_IMPORTS, DELAY_IMPORTS, CLR = 0, 1, 2, 9, 11, 13, 14


class Pe:
    def __init__(self, data):
        self.data = data
        assert data[:2] == b"MZ", "no MZ header"
        (pe,) = struct.unpack_from("<I", data, 0x3C)
        assert data[pe:pe + 4] == b"PE\0\0", "no PE signature"
        (self.machine, sections, _, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        self.entry = struct.unpack_from("<I", data, optional + 16)[0]
        self.os_version = struct.unpack_from("<HH", data, optional + 40)
        self.subsystem_version = struct.unpack_from("<HH", data, optional + 48)
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        count = struct.unpack_from("<I", data, optional + 92)[0]
        self.directories = [struct.unpack_from("<II", data, optional + 96 + 8 * i)
                            for i in range(count)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, size, address, raw_size, raw_offset = struct.unpack_from(
                "<8sIIII", data, table + 40 * i)
            flags = struct.unpack_from("<I", data, table + 40 * i + 36)[0]
            self.sections.append(dict(name=name.rstrip(b"\0"), size=size, address=address,
                                      raw_size=raw_size, raw_offset=raw_offset, flags=flags))

    def section_of(self, rva):
        for s in self.sections:
            if s["address"] <= rva < s["address"] + max(s["size"], s["raw_size"]):
                return s
        raise AssertionError("address %#x lies in no section" % rva)

    def offset(self, rva):
        s = self.section_of(rva)
        assert rva - s["address"] < s["raw_size"], "address %#x is not in the file" % rva
        return s["raw_offset"] + rva - s["address"]

    def text(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def imports(self):
        """{DLL name: [imported function names, or ordinals]}, from the
        import descriptors up to the all-zero one."""
        found = {}
        at = self.offset(self.directories[IMPORTS][0])
        while True:
            lookup, _, _, name, thunks = struct.unpack_from("<IIIII", self.data, at)
            if (lookup, name, thunks) == (0, 0, 0):
                return found
            functions = []
            entry = self.offset(lookup or thunks)
            while True:
                (value,) = struct.unpack_from("<I", self.data, entry)
                if value == 0:
                    break
                functions.append(value & 0xFFFF if value & 0x80000000 else self.text(value + 2))
                entry += 4
            found[self.text(name)] = functions
            at += 20


class Structure(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(PROGRAM, "rb") as f:
            cls.pe = Pe(f.read())

    def test_i386_console_program(self):
        pe = self.pe
        self.assertEqual(pe.machine, IMAGE_FILE_MACHINE_I386)
        self.assertEqual(pe.magic, PE32_MAGIC)
        self.assertTrue(pe.characteristics & IMAGE_FILE_EXECUTABLE_IMAGE)
        self.assertTrue(pe.characteristics & IMAGE_FILE_32BIT_MACHINE)
        self.assertFalse(pe.characteristics & IMAGE_FILE_DLL)
        self.assertEqual(pe.subsystem, IMAGE_SUBSYSTEM_WINDOWS_CUI)

    def test_asks_for_no_windows_after_xp(self):
        # XP is Windows 5.1; it refuses a program that asks for a later one.
        self.assertLessEqual(tuple(self.pe.subsystem_version), (5, 1))
        self.assertLessEqual(tuple(self.pe.os_version), (5, 1))

    def test_entry_point_in_code(self):
        section = self.pe.section_of(self.pe.entry)
        self.assertTrue(section["flags"] & IMAGE_SCN_MEM_EXECUTE, section["name"])

    def test_imports_only_the_backends_kernel32_functions(self):
        imports = self.pe.imports()
        self.assertEqual(list(imports), ["KERNEL32.DLL"])
        functions = imports["KERNEL32.DLL"]
        self.assertEqual(len(functions), len(set(functions)))
        self.assertEqual(set(functions), KERNEL32_FUNCTIONS)

    def test_nothing_else_for_the_loader(self):
        # No exports, resources, thread-local data, bound or delayed imports
        # or .NET header: nothing the loader would run or look up besides
        # the imports.
        for index in (EXPORTS, RESOURCES, TLS, BOUND_IMPORTS, DELAY_IMPORTS, CLR):
            if index < len(self.pe.directories):
                self.assertEqual(self.pe.directories[index], (0, 0), "data directory %d" % index)


if __name__ == "__main__":
    unittest.main(verbosity=2)
