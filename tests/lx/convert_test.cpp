// elf2lx on small ELF inputs assembled from fixtures/*.s and linked with the
// real linker script; the result is read back by our own LX reader.
#include "convert.h"
#include "lx_reader.h"
#include "tests/cases/tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The name goes without folder or extension: LX_FIXTURE_DIR, a string macro set by the build, is
// put in front and ".elf" behind, so "kinds" names kinds.elf in that folder.
std::vector<std::uint8_t> fixture(const std::string& name) {
    return readBinaryFile(std::string(LX_FIXTURE_DIR) + "/" + name + ".elf");
}

// The two belong together: lx holds file offsets into these very bytes, and lxObjectImage needs
// both to put an object's contents together.
struct Converted {
    std::vector<std::uint8_t> file;
    LxFile lx;
};

// The checks are EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
// function that returns one. After a failure the caller still gets a Converted, perhaps with empty
// tables, so a test must assert the object count before it indexes lx.objects.
Converted convertFixture(const std::string& name) {
    Converted c;
    std::string error;
    std::vector<std::uint8_t> elf = fixture(name);
    EXPECT_FALSE(elf.empty()) << name;
    EXPECT_TRUE(convertElfToLx(elf, LxOptions(), c.file, error)) << error;
    EXPECT_TRUE(readLxFile(c.file, c.lx, error)) << error;
    return c;
}

// Objects of kinds.elf, in the linker script's order, then the stack.
enum { code = 1, data = 2, code16 = 3, stack = 4 };
// Import modules are numbered from 1 in the order of the module name table, so these values hold
// only while DOSCALLS is listed before VIOCALLS. The fixup test asserts that order before it uses
// them.
enum { dosCalls = 1, vioCalls = 2 };

// One relocated field of kinds.elf and the record expected for it. Objects and modules count from
// 1, as in the LX tables.
struct FixupCase {
    const char* name;
    std::uint32_t object;
    std::uint32_t offset;   // of the field within its object
    std::uint8_t sourceType;
    bool import;
    std::uint32_t target;   // object or module
    std::uint32_t value;    // offset or ordinal
};

// The offsets follow the layout of kinds.s, so moving an instruction or a datum there changes them
// here. The two fields at 4094 cover bytes 4094 to 4097 and thus lie on two pages. Offset 4098 is
// the last byte of the code object, which is 0x1003 (4099) bytes long.
const FixupCase fixupCases[] = {
    {"internal 32-bit offset", code, 1, 0x07, false, data, 0x10},
    {"self-relative import call", code, 6, 0x08, true, dosCalls, 234},
    {"32-bit offset into the 16-bit object", code, 16, 0x07, false, code16, 7},
    {"self-relative call into another object", code, 21, 0x08, false, data, 0x18},
    {"import call across a page boundary", code, 4094, 0x08, true, dosCalls, 257},
    {"16:16 import", code16, 1, 0x03, true, vioCalls, 19},
    {"16:16 internal pointer", data, 0x14, 0x03, false, code16, 7},
    {"32-bit offset across a page boundary", data, 4094, 0x07, false, code, 4098},
};

// Works from the table to the file and then compares totals: each case must be found once on each
// page it touches, and the total leaves no room for a record that no case explains.
TEST(Elf2Lx, EachFixupKindIsListedOnEveryPageItTouches) {
    Converted c = convertFixture("kinds");
    const LxFile& lx = c.lx;
    ASSERT_EQ(lx.objects.size(), 4u);
    ASSERT_EQ(lx.importModules, (std::vector<std::string>{"DOSCALLS", "VIOCALLS"}));
    // Counts pages touched, not cases: six fields on one page and two on two pages make ten.
    std::size_t expectedRecords = 0;
    for (const FixupCase& fc : fixupCases) {
        SCOPED_TRACE(fc.name);
        const LxObject& o = lx.objects[fc.object - 1];
        // Every field here is four bytes long, so its last byte is at offset + 3. Offset 4094
        // gives pages 0 and 1, offset 1 gives page 0 twice.
        std::uint32_t firstPage = fc.offset / 4096, lastPage = (fc.offset + 3) / 4096;
        for (std::uint32_t p = firstPage; p <= lastPage; ++p) {
            // Both sides become int before the subtraction because the result can be negative: the
            // field at 4094 has source offset 4094 on page 0 and -2 on page 1.
            int sourceOffset = int(fc.offset) - int(p * 4096);
            int found = 0;
            for (const LxFixup& f : lx.fixups) {
                // pageIndex counts module pages from 1 and f.page from 0, hence the - 1: an object
                // with pageIndex 3 has its second page (p = 1) at module page 3.
                if (f.page != o.pageIndex - 1 + p || f.sourceOffset != sourceOffset) continue;
                ++found;
                EXPECT_EQ(f.sourceType, fc.sourceType);
                EXPECT_EQ(f.import, fc.import);
                EXPECT_EQ(f.target, fc.target);
                EXPECT_EQ(f.value, fc.value);
                EXPECT_EQ(f.additive, 0u);
            }
            EXPECT_EQ(found, 1) << "page " << p;
            ++expectedRecords;
        }
    }
    // The call within the code object needs none, and nothing else has one.
    EXPECT_EQ(lx.fixups.size(), expectedRecords);
}

TEST(Elf2Lx, ObjectsKeepTheSegmentsBytesSizesAndKinds) {
    Converted c = convertFixture("kinds");
    const LxFile& lx = c.lx;
    ASSERT_EQ(lx.objects.size(), 4u);
    struct Expected {
        std::uint32_t virtualSize, flags, pages;
    } expected[] = {
        {0x1003, 0x3005, 2},   // read, execute, 32-bit, 16:16 alias
        {0x1066, 0x3003, 2},   // read, write, 32-bit, 16:16 alias; .bss zero-filled past the pages
        {0x8, 0x0005, 1},      // read, execute, 16-bit
        {0x10000, 0x3003, 0},  // the stack: all zero-filled
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i + 1);
        if (i > 0) {
            // Bases a full 64 KB apart give each object tiles of its own. Comparing bases alone is
            // enough to rule out overlap, since no object before the stack is larger than 64 KB.
            EXPECT_GE(lx.objects[i].base, lx.objects[i - 1].base + 0x10000);
        }
        EXPECT_EQ(lx.objects[i].virtualSize, expected[i].virtualSize);
        EXPECT_EQ(lx.objects[i].flags, expected[i].flags);
        EXPECT_EQ(lx.objects[i].pageCount, expected[i].pages);
        EXPECT_EQ(lx.objects[i].base % 0x10000, 0u);
    }
    EXPECT_EQ(lx.objects[code - 1].base, 0x10000u);
    EXPECT_EQ(lx.eipObject, std::uint32_t(code));
    EXPECT_EQ(lx.eip, 0u);
    EXPECT_EQ(lx.espObject, std::uint32_t(stack));
    // The initial stack pointer is the stack's size, one past its last byte, because a push
    // decrements first.
    EXPECT_EQ(lx.esp, 0x10000u);

    // What the loader reads for each object is the segment's bytes.
    std::vector<std::uint8_t> elf = fixture("kinds");
    std::vector<std::uint8_t> codeImage = lxObjectImage(c.file, lx, code);
    ASSERT_GE(codeImage.size(), 6u);
    EXPECT_EQ(codeImage[0], 0xB8);   // movl $buffer, %eax
    EXPECT_EQ(codeImage[5], 0xE8);   // call
    std::vector<std::uint8_t> code16Image = lxObjectImage(c.file, lx, code16);
    // 0x9A is a far call. Its four address bytes, the 16:16 import field at offset 1, are zero in
    // the pages, as the target stands only in the fixup record. The 0x90 at offset 7 is the byte
    // that two of the fixup cases point to.
    EXPECT_EQ(code16Image, (std::vector<std::uint8_t>{0x9A, 0, 0, 0, 0, 0x66, 0xCB, 0x90}));
    std::vector<std::uint8_t> dataImage = lxObjectImage(c.file, lx, data);
    // Offset 0x18 is the target of the self-relative call in the fixup cases; 0xC3 is a near
    // return.
    EXPECT_EQ(dataImage[0x18], 0xC3);
    EXPECT_EQ(dataImage[0x1065], 0);
}

TEST(Elf2Lx, RefusesWhatItCannotExpress) {
    struct ErrorCase {
        const char* fixture;   // empty: the bytes below
        const char* message;
    } cases[] = {
        {"undefined", "undefined symbol missingFunction"},
        {"lone16", "half of a 16:16 pointer"},
        {"", "not an ELF file"},
    };
    for (const ErrorCase& e : cases) {
        SCOPED_TRACE(e.message);
        std::vector<std::uint8_t> input =
            *e.fixture ? fixture(e.fixture) : std::vector<std::uint8_t>{'M', 'Z', 0, 0};
        // Without this a fixture that was read as empty could pass for a refusal by the converter.
        ASSERT_FALSE(input.empty());
        std::vector<std::uint8_t> out;
        std::string error;
        EXPECT_FALSE(convertElfToLx(input, LxOptions(), out, error));
        // Looks for a part of the text only, so the converter may put more around the message.
        EXPECT_NE(error.find(e.message), std::string::npos) << error;
    }
}

TEST(Elf2Lx, StubIsASmallDosProgramInFrontOfTheHeader) {
    Converted c = convertFixture("kinds");
    const LxFile& lx = c.lx;
    EXPECT_EQ(lx.stubRelocations, 0);
    EXPECT_EQ(lx.stubRelocationTable, 0x40);   // marks a new-format executable
    EXPECT_EQ(lx.lxOffset % 16, 0u);
    std::string load(lx.stubLoadModule.begin(), lx.stubLoadModule.end());
    // The load module holds the stub's machine code as well as its text, so the message is
    // searched for and not compared with the whole.
    EXPECT_NE(load.find(cases::message("needs OS/2")), std::string::npos);
}

}  // namespace
