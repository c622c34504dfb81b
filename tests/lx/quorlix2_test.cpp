// The built QUORLIX2.EXE, read by our LX reader and held against the ELF it
// was made from (quorlix2.elf).
#include "lx_reader.h"
#include "tests/cases/tables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// What the tests need of one 32-bit ELF program header. The order matters, as files() fills it by
// position.
struct ElfLoad {
    std::uint32_t offset, vaddr, fileSize, memSize, flags;
};

// Reads four bytes, lowest first: 00 00 01 00 gives 0x10000. It checks no bounds, so the caller
// must know that at + 3 lies inside b. The top byte is cast because a uint8_t is promoted to int,
// where a value of 0x80 or more shifted by 24 would not fit.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::uint32_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

struct Files {
    std::vector<std::uint8_t> exe, elf;
    LxFile lx;
    std::vector<ElfLoad> loads;
    std::uint32_t elfEntry = 0;
};

// The first call reads and parses both files; the static keeps the result, and the later tests in
// the same process share it read-only. A failed EXPECT in here is therefore reported once, in
// whichever test called first.
const Files& files() {
    static Files f = [] {
        Files f;
        f.exe = readBinaryFile(QUORLIX2_EXE_PATH);
        f.elf = readBinaryFile(QUORLIX2_ELF_PATH);
        std::string error;
        EXPECT_TRUE(readLxFile(f.exe, f.lx, error)) << error;
        // A 32-bit ELF header is 52 bytes long, so the header fields read below lie inside the
        // file. With a shorter file the entry stays 0 and the list of segments empty.
        if (f.elf.size() > 52) {
            f.elfEntry = le32(f.elf, 24);
            // The header gives the place, entry size and number of the program headers; the last
            // two are 16-bit fields, put together from two bytes each.
            std::uint32_t ph = le32(f.elf, 28), size = f.elf[42] | f.elf[43] << 8, count = f.elf[44] | f.elf[45] << 8;
            for (std::uint32_t i = 0; i < count; ++i) {
                std::uint32_t at = ph + i * size;
                // Type 1 is a loadable segment. One that takes no memory is left out, so it must
                // have no object in the LX file either.
                if (le32(f.elf, at) == 1 && le32(f.elf, at + 20) != 0)
                    f.loads.push_back({le32(f.elf, at + 4), le32(f.elf, at + 8), le32(f.elf, at + 16),
                                       le32(f.elf, at + 20), le32(f.elf, at + 24)});
            }
        }
        return f;
    }();
    return f;
}

// Object flag bits. A 32-bit code object has objRead, objExec, objAlias and objBig, together
// 0x3005.
const std::uint32_t objRead = 1, objWrite = 2, objExec = 4, objAlias = 0x1000, objBig = 0x2000;

TEST(Quorlix2Exe, MzStubLeadsToTheLxHeader) {
    const LxFile& lx = files().lx;
    ASSERT_FALSE(files().exe.empty());
    EXPECT_EQ(lx.stubRelocations, 0);
    EXPECT_EQ(lx.stubRelocationTable, 0x40);
    // Counted in 16-byte paragraphs: four make 64 bytes, so the header ends at 0x40, the very
    // offset given for the relocation table.
    EXPECT_EQ(lx.stubHeaderParagraphs, 4);
    std::string load(lx.stubLoadModule.begin(), lx.stubLoadModule.end());
    EXPECT_NE(load.find(cases::message("needs OS/2")), std::string::npos);
    EXPECT_LT(lx.stubLoadModule.size(), 128u);
}

TEST(Quorlix2Exe, HeaderFields) {
    const LxFile& lx = files().lx;
    EXPECT_EQ(lx.formatLevel, 0u);
    EXPECT_EQ(lx.cpu, 2u);                 // 80386
    EXPECT_EQ(lx.os, 1u);                  // OS/2
    EXPECT_EQ(lx.moduleFlags, 0x200u);     // program, runs in a window (VIO)
    EXPECT_EQ(lx.pageSize, 4096u);
    // One object for each loadable segment, and the stack.
    EXPECT_EQ(lx.objectCount, files().loads.size() + 1);
    EXPECT_EQ(lx.resourceCount, 0u);
    EXPECT_EQ(lx.directiveCount, 0u);
    EXPECT_EQ(lx.preloadPages, 0u);
    // No checksums, no non-resident names, no debug information.
    EXPECT_EQ(lx.fixupChecksum, 0u);
    EXPECT_EQ(lx.loaderChecksum, 0u);
    EXPECT_EQ(lx.pageChecksums, 0u);
    EXPECT_EQ(lx.nonResidentNames, 0u);
    EXPECT_EQ(lx.nonResidentLength, 0u);
    EXPECT_EQ(lx.debugInfo, 0u);
    EXPECT_EQ(lx.residentNames, (std::vector<std::string>{"QUORLIX2"}));
    EXPECT_EQ(lx.firstEntryBundle, 0);     // nothing exported
    // The loader section runs from the object table to the fixup section,
    // which ends with the import procedure table (one empty byte).
    EXPECT_EQ(lx.loaderSectionSize, lx.fixupPageTable - lx.objectTable);
    EXPECT_EQ(lx.fixupSectionSize, lx.importProcedureTable + 1 - lx.fixupPageTable);
    // dataPages is an offset in the file, while importProcedureTable counts from the LX header, so
    // lxOffset is added before they are compared.
    EXPECT_GE(lx.dataPages, lx.lxOffset + lx.importProcedureTable + 1);
    // The records of page n lie between entries n and n + 1, so the table has one entry more than
    // there are pages. The assertion also lets the next lines use the first and last entry.
    ASSERT_EQ(lx.fixupPageOffsets.size(), lx.pageCount + 1);
    EXPECT_EQ(lx.fixupPageOffsets[0], 0u);
    // The last entry is the end of all the records, and the import module table must begin right
    // there.
    EXPECT_EQ(lx.fixupRecordTable + lx.fixupPageOffsets.back(), lx.importModuleTable);
}

// Pairs object i with loadable segment i, so the converter must keep the order of the ELF program
// headers. The stack has no segment and is checked in the test after this one.
TEST(Quorlix2Exe, ObjectsAreTheElfSegmentsAndAStack) {
    const Files& f = files();
    const LxFile& lx = f.lx;
    ASSERT_EQ(lx.objects.size(), f.loads.size() + 1);
    std::uint32_t previousEnd = 0;
    for (std::uint32_t i = 0; i < f.loads.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const LxObject& o = lx.objects[i];
        const ElfLoad& s = f.loads[i];
        // Taken from the object itself, not from the ELF file. The count at the end of the test is
        // what stops a 32-bit segment from passing here as a 16-bit one.
        bool is16 = !(o.flags & objBig);
        EXPECT_EQ(o.virtualSize, s.memSize);
        // Rounds up: 4097 bytes in the file need two pages, and a segment with none needs no page
        // at all. Memory beyond the file's bytes does not count.
        EXPECT_EQ(o.pageCount, (s.fileSize + 4095) / 4096);
        // The two formats number the bits differently: ELF has execute 1 and write 2, LX has read
        // 1, write 2 and execute 4. A read and execute segment, 5 in ELF, becomes 1 | 4 = 5, but
        // read and write, 6 in ELF, becomes 1 | 2 = 3.
        std::uint32_t flags = objRead | (s.flags & 2 ? objWrite : 0) | (s.flags & 1 ? objExec : 0);
        EXPECT_EQ(o.flags, is16 ? flags : flags | objBig | objAlias);
        if (is16) {
            // One 16-bit selector reaches 64 KB at most. The base of such an object is not
            // compared with the linked address, only checked for alignment and order below.
            EXPECT_LE(o.virtualSize, 0x10000u);
        } else {
            EXPECT_EQ(o.base, s.vaddr);
        }
        // The bytes the loader reads are the linked bytes, zero-filled past them.
        std::vector<std::uint8_t> image = lxObjectImage(f.exe, lx, i + 1);
        std::vector<std::uint8_t> linked(f.elf.begin() + s.offset, f.elf.begin() + s.offset + s.fileSize);
        linked.resize(s.memSize, 0);
        // Compared as a bool, so a mismatch reports the object's number from the trace and not the
        // bytes of both images.
        EXPECT_TRUE(image == linked);
        EXPECT_EQ(o.base % 0x10000, 0u);
        EXPECT_GE(o.base, previousEnd);
        previousEnd = o.base + o.virtualSize;
    }
    EXPECT_EQ(lx.objects[0].base, 0x10000u);
    int objects16 = 0;
    for (const LxObject& o : lx.objects) objects16 += !(o.flags & objBig);
    EXPECT_EQ(objects16, 1);   // the VioWrtTTY thunk's 16-bit half
}

TEST(Quorlix2Exe, EntryInCodeAndStackObject) {
    const Files& f = files();
    const LxFile& lx = f.lx;
    ASSERT_GE(lx.eipObject, 1u);
    ASSERT_LE(lx.eipObject, lx.objects.size());
    const LxObject& code = lx.objects[lx.eipObject - 1];
    EXPECT_EQ(code.flags & (objExec | objBig), objExec | objBig);
    EXPECT_LT(lx.eip, code.virtualSize);
    // The entry is stored as an object and an offset in it. The sum can be held against the ELF
    // entry because 32-bit objects keep their linked addresses.
    EXPECT_EQ(code.base + lx.eip, f.elfEntry);

    EXPECT_EQ(lx.espObject, lx.objects.size());   // its own object, after the segments
    const LxObject& stack = lx.objects.back();
    EXPECT_EQ(stack.flags, objRead | objWrite | objBig | objAlias);
    EXPECT_EQ(stack.pageCount, 0u);
    EXPECT_GE(stack.virtualSize, 0x2000u);
    // The stack starts at the very end of the object, so the first push fills its last four bytes.
    EXPECT_EQ(lx.esp, stack.virtualSize);
    EXPECT_EQ(lx.stackSize, stack.virtualSize);
    // Index size() - 2 is the object of the last segment, as the stack comes after it.
    EXPECT_GE(stack.base, lx.objects[lx.objects.size() - 2].base + 0x10000);
}

TEST(Quorlix2Exe, EveryFixupLandsInItsPagesObject) {
    const LxFile& lx = files().lx;
    ASSERT_FALSE(lx.fixups.empty());
    for (const LxFixup& fx : lx.fixups) {
        SCOPED_TRACE(testing::Message() << "page " << fx.page << " offset " << fx.sourceOffset);
        ASSERT_LT(fx.page, lx.pages.size());
        const LxPage& page = lx.pages[fx.page];
        ASSERT_GE(page.object, 1u);
        const LxObject& o = lx.objects[page.object - 1];
        // Signed, so that a field before the start of the object shows as negative: offset -2 on
        // the object's second page is byte 4094, but on its first page it is -2 and fails.
        std::int64_t field = std::int64_t(page.indexInObject) * 4096 + fx.sourceOffset;
        EXPECT_GE(field, 0);
        EXPECT_LE(field + 4, std::int64_t(o.virtualSize));
        // At -4 the whole four-byte field would lie on the page before, and this page would have
        // no reason to list it.
        EXPECT_GT(fx.sourceOffset, -4);
        EXPECT_LT(fx.sourceOffset, 4096);
        EXPECT_TRUE(fx.sourceType == 0x03 || fx.sourceType == 0x07 || fx.sourceType == 0x08);
        if (fx.import) {
            EXPECT_GE(fx.target, 1u);
            EXPECT_LE(fx.target, lx.importModules.size());
        } else {
            ASSERT_GE(fx.target, 1u);
            ASSERT_LE(fx.target, lx.objects.size());
            // A value equal to the size is allowed: it is the address just past the object's end,
            // which a program may refer to without reading there.
            EXPECT_LE(fx.value, lx.objects[fx.target - 1].virtualSize);
        }
        // A field across a page boundary is listed on both pages.
        bool crossesOut = fx.sourceOffset + 4 > 4096, crossesIn = fx.sourceOffset < 0;
        if (crossesOut || crossesIn) {
            // The twin is the same field seen from the neighbouring page: offset 4094 on page 5
            // pairs with -2 on page 6, and the other way round. A field at 4092 ends with its page
            // and has no twin.
            std::uint32_t other = crossesOut ? fx.page + 1 : fx.page - 1;
            int otherOffset = crossesOut ? fx.sourceOffset - 4096 : fx.sourceOffset + 4096;
            int twins = 0;
            for (const LxFixup& g : lx.fixups)
                twins += g.page == other && g.sourceOffset == otherOffset && g.target == fx.target &&
                         g.value == fx.value && g.sourceType == fx.sourceType;
            EXPECT_EQ(twins, 1);
        }
    }
}

// Collects the ordinals of all import fixups by module. A call made from several places, or listed
// on two pages, counts once in the set, so the comparison at the end is about which calls are used
// and not how often.
TEST(Quorlix2Exe, ImportsAreExactlyTheBackEndsCalls) {
    const LxFile& lx = files().lx;
    ASSERT_EQ(lx.importModules, (std::vector<std::string>{"DOSCALLS", "VIOCALLS"}));
    std::map<std::string, std::set<std::uint32_t>> used;
    for (const LxFixup& fx : lx.fixups) {
        if (!fx.import) continue;
        const std::string& module = lx.importModules[fx.target - 1];
        used[module].insert(fx.value);
        // The fixup names only its page; the page leads to the object that makes the call, whose
        // flags tell 16-bit code from 32-bit.
        const LxObject& from = lx.objects[lx.pages[fx.page].object - 1];
        EXPECT_EQ(fx.additive, 0u);
        if (module == "DOSCALLS") {
            // 32-bit entry points, called from 32-bit code
            EXPECT_EQ(fx.sourceType, 0x08);
            EXPECT_TRUE(from.flags & objBig);
        } else {
            // VioWrtTTY: a far call to a 16-bit entry point from the 16-bit object
            EXPECT_EQ(fx.sourceType, 0x03);
            EXPECT_FALSE(from.flags & objBig);
        }
    }
    // DosExit, DosClose, DosFindClose, DosFindFirst, DosCreateDir, DosOpen,
    // DosRead, DosGetInfoBlocks, DosQueryModuleName; VioWrtTTY. The program
    // writes into no file, so it imports no DosWrite.
    EXPECT_EQ(used["DOSCALLS"],
              (std::set<std::uint32_t>{234, 257, 263, 264, 270, 273, 281, 312, 320}));
    EXPECT_EQ(used["VIOCALLS"], (std::set<std::uint32_t>{19}));
    // A lookup with [] adds a missing key, so a module without fixups shows up as an empty set in
    // the two comparisons above, not in this count.
    EXPECT_EQ(used.size(), 2u);
}

}  // namespace
