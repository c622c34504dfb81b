/*
 * Decodes an LX file held in memory into an LxFile, and rebuilds the loaded bytes of one object
 * from it. readLxFile goes from the MZ header to the LX header, whose offsets then lead to the
 * object, page, name, import and fixup tables. Objects and pages are read first, because the page
 * count sets how many fixup lists there are. The reads go through a Cursor that remembers a
 * failure, so a table is usually read in one go and checked once at its end. lxObjectImage relies
 * on the page ranges that readLxFile has checked.
 */
#include "lx_reader.h"

#include <fstream>
#include <iterator>

namespace {

// A bounded little-endian reader over bytes it does not own. Once a read would pass end, ok stays
// false and further reads give 0, so a caller may read several fields before testing ok.
struct Cursor {
    const std::vector<std::uint8_t>* bytes;
    std::uint32_t at;
    std::uint32_t end;
    bool ok = true;

    std::uint32_t take(int size) {
        // at > end comes before the subtraction, which would otherwise wrap to a huge remainder.
        if (!ok || at > end || std::uint32_t(size) > end - at) {
            ok = false;
            return 0;
        }
        std::uint32_t v = 0;
        // Lowest byte first: 4D 5A in the file becomes 0x5A4D.
        for (int i = 0; i < size; ++i) v |= std::uint32_t((*bytes)[at + i]) << (8 * i);
        at += size;
        return v;
    }
    std::uint32_t u8() { return take(1); }
    std::uint32_t u16() { return take(2); }
    std::uint32_t u32() { return take(4); }
    std::string text(std::uint32_t length) {
        std::string s;
        for (std::uint32_t i = 0; i < length; ++i) s += char(u8());
        return s;
    }
};

}  // namespace

std::vector<std::uint8_t> readBinaryFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Needs a fresh LxFile, since the lists are appended to and not cleared. When it returns false, lx
// keeps whatever was read up to that point.
bool readLxFile(const std::vector<std::uint8_t>& file, LxFile& lx, std::string& error) {
    const std::uint32_t size = std::uint32_t(file.size());
    auto at = [&](std::uint32_t offset) { return Cursor{&file, offset, size}; };
    auto fail = [&](const char* why) {
        error = why;
        return false;
    };

    Cursor mz = at(0);
    if (mz.u16() != 0x5A4D) return fail("no MZ signature");
    std::uint32_t lastPage = mz.u16(), blocks = mz.u16();
    lx.stubRelocations = std::uint16_t(mz.u16());
    lx.stubHeaderParagraphs = std::uint16_t(mz.u16());
    mz = at(0x18);
    lx.stubRelocationTable = std::uint16_t(mz.u16());
    mz = at(0x3C);
    lx.lxOffset = mz.u32();
    if (!mz.ok) return fail("MZ header cut short");
    // The MZ header counts 512-byte blocks and the bytes used in the last one, 0 meaning a full
    // block. With 2 blocks and 100 bytes in the last, the size is 1024 - 412 = 612.
    std::uint32_t stubSize = blocks * 512 - (lastPage ? 512 - lastPage : 0);
    std::uint32_t headerSize = lx.stubHeaderParagraphs * 16u;
    if (blocks == 0 || stubSize < headerSize || stubSize > lx.lxOffset) return fail("MZ sizes overlap the LX header");
    lx.stubLoadModule.assign(file.begin() + headerSize, file.begin() + stubSize);

    Cursor h = at(lx.lxOffset);
    if (h.u16() != 0x584C) return fail("no LX signature at the offset in the MZ header");
    // The order of these reads is the header's layout; a read added or dropped would shift every
    // field after it.
    lx.byteOrder = std::uint8_t(h.u8());
    lx.wordOrder = std::uint8_t(h.u8());
    lx.formatLevel = h.u32();
    lx.cpu = h.u16();
    lx.os = h.u16();
    lx.moduleVersion = h.u32();
    lx.moduleFlags = h.u32();
    lx.pageCount = h.u32();
    lx.eipObject = h.u32();
    lx.eip = h.u32();
    lx.espObject = h.u32();
    lx.esp = h.u32();
    lx.pageSize = h.u32();
    lx.pageShift = h.u32();
    lx.fixupSectionSize = h.u32();
    lx.fixupChecksum = h.u32();
    lx.loaderSectionSize = h.u32();
    lx.loaderChecksum = h.u32();
    lx.objectTable = h.u32();
    lx.objectCount = h.u32();
    lx.pageTable = h.u32();
    lx.iteratedPages = h.u32();
    lx.resourceTable = h.u32();
    lx.resourceCount = h.u32();
    lx.residentNameTable = h.u32();
    lx.entryTable = h.u32();
    lx.directives = h.u32();
    lx.directiveCount = h.u32();
    lx.fixupPageTable = h.u32();
    lx.fixupRecordTable = h.u32();
    lx.importModuleTable = h.u32();
    lx.importModuleCount = h.u32();
    lx.importProcedureTable = h.u32();
    lx.pageChecksums = h.u32();
    lx.dataPages = h.u32();
    lx.preloadPages = h.u32();
    lx.nonResidentNames = h.u32();
    lx.nonResidentLength = h.u32();
    lx.nonResidentChecksum = h.u32();
    lx.autoDataObject = h.u32();
    lx.debugInfo = h.u32();
    lx.debugLength = h.u32();
    h.u32();   // instance pages in the preload section
    h.u32();   // instance pages in the demand section
    h.u32();   // heap size
    lx.stackSize = h.u32();
    if (!h.ok) return fail("LX header cut short");
    if (lx.byteOrder != 0 || lx.wordOrder != 0) return fail("not little endian");
    // The limit on the shift also keeps the shift of a 32-bit page offset below well defined.
    if (lx.pageSize != 4096 || lx.pageShift > 16) return fail("unexpected page size or shift");

    Cursor ot = at(lx.lxOffset + lx.objectTable);
    std::uint32_t pagesSeen = 0;
    for (std::uint32_t i = 0; i < lx.objectCount; ++i) {
        LxObject o;
        o.virtualSize = ot.u32();
        o.base = ot.u32();
        o.flags = ot.u32();
        o.pageIndex = ot.u32();
        o.pageCount = ot.u32();
        // The sixth field of an entry is not kept, but must be read to reach the next entry.
        ot.u32();
        lx.objects.push_back(o);
        pagesSeen += o.pageCount;
    }
    if (!ot.ok) return fail("object table cut short");
    if (pagesSeen != lx.pageCount) return fail("objects' pages do not add up to the module's pages");

    Cursor pt = at(lx.lxOffset + lx.pageTable);
    for (std::uint32_t i = 0; i < lx.pageCount; ++i) {
        LxPage p;
        // dataPages counts from the start of the file, so lxOffset is not added. With dataPages
        // 0x400 and a shift of 9, an entry of 3 gives 0x400 + 0x600 = 0xA00.
        p.fileOffset = lx.dataPages + (pt.u32() << lx.pageShift);
        p.dataSize = std::uint16_t(pt.u16());
        p.flags = std::uint16_t(pt.u16());
        p.object = 0;
        p.indexInObject = 0;
        if (p.dataSize > lx.pageSize || p.fileOffset > size || p.dataSize > size - p.fileOffset)
            return fail("page data outside the file");
        lx.pages.push_back(p);
    }
    if (!pt.ok) return fail("page table cut short");
    for (std::uint32_t n = 0; n < lx.objects.size(); ++n) {
        const LxObject& o = lx.objects[n];
        // An object without pages, such as an all-zero stack, has no page index to check.
        if (o.pageCount == 0) continue;
        if (o.pageIndex == 0 || o.pageIndex - 1 + o.pageCount > lx.pageCount) return fail("object pages out of range");
        for (std::uint32_t k = 0; k < o.pageCount; ++k) {
            LxPage& p = lx.pages[o.pageIndex - 1 + k];
            // Object numbers start at 1, so 0 marks a page that no object has claimed yet.
            if (p.object != 0) return fail("a page belongs to two objects");
            p.object = n + 1;
            p.indexInObject = k;
        }
    }

    Cursor rn = at(lx.lxOffset + lx.residentNameTable);
    // Each name is a length byte, the text and a 16-bit ordinal; a zero length ends the table. A
    // failed read also gives 0 and ends the loop, so ok is tested afterwards to tell the two
    // apart.
    for (std::uint32_t length = rn.u8(); rn.ok && length != 0; length = rn.u8()) {
        lx.residentNames.push_back(rn.text(length));
        rn.u16();
    }
    if (!rn.ok) return fail("resident name table cut short");
    Cursor et = at(lx.lxOffset + lx.entryTable);
    lx.firstEntryBundle = std::uint8_t(et.u8());
    if (!et.ok) return fail("entry table outside the file");

    Cursor im = at(lx.lxOffset + lx.importModuleTable);
    for (std::uint32_t i = 0; i < lx.importModuleCount; ++i) lx.importModules.push_back(im.text(im.u8()));
    if (!im.ok) return fail("import module table cut short");

    Cursor fp = at(lx.lxOffset + lx.fixupPageTable);
    // One entry more than there are pages, so that the last page has an end too. Offsets 0, 7, 16
    // give page 0 bytes 0 to 6 and page 1 bytes 7 to 15.
    for (std::uint32_t i = 0; i <= lx.pageCount; ++i) lx.fixupPageOffsets.push_back(fp.u32());
    if (!fp.ok) return fail("fixup page table cut short");
    for (std::uint32_t page = 0; page < lx.pageCount; ++page) {
        std::uint32_t from = lx.fixupPageOffsets[page], to = lx.fixupPageOffsets[page + 1];
        if (to < from) return fail("fixup page table not ascending");
        // This cursor ends at the page's share, not at the end of the file, so a record cannot
        // quietly run on into the next page's records.
        Cursor r{&file, lx.lxOffset + lx.fixupRecordTable + from, lx.lxOffset + lx.fixupRecordTable + to};
        if (r.end > size) return fail("fixup records outside the file");
        while (r.ok && r.at < r.end) {
            std::uint8_t source = std::uint8_t(r.u8());
            LxFixup f{};
            f.page = page;
            f.sourceType = source & 0x0F;
            f.targetFlags = std::uint8_t(r.u8());
            bool list = source & 0x20;
            std::uint32_t count = 1;
            // A list record has a count here instead of an offset, and its offsets follow the
            // target data. The bytes 27 00 02, an 8-bit object, a 16-bit value and two 16-bit
            // offsets yield two fixups that differ only in sourceOffset.
            if (list) count = r.u8();
            else f.sourceOffset = std::int16_t(r.u16());
            bool wide = f.targetFlags & 0x40;
            switch (f.targetFlags & 3) {
            case 0:
                f.target = wide ? r.u16() : r.u8();
                // Type 2 fixes up a selector alone, so the record holds no offset and value stays
                // 0.
                if (f.sourceType != 2) f.value = (f.targetFlags & 0x10) ? r.u32() : r.u16();
                break;
            case 1:
                f.import = true;
                f.target = wide ? r.u16() : r.u8();
                // The 8-bit ordinal flag is tested first and wins over the 32-bit one.
                f.value = (f.targetFlags & 0x80) ? r.u8() : (f.targetFlags & 0x10) ? r.u32() : r.u16();
                break;
            default:
                return fail("fixup target kind not expected here (import by name or entry table)");
            }
            // The additive value lies between the target data and any offset list, so it has to be
            // read before the loop.
            if (f.targetFlags & 0x04) f.additive = (f.targetFlags & 0x20) ? r.u32() : r.u16();
            for (std::uint32_t i = 0; i < count; ++i) {
                if (list) f.sourceOffset = std::int16_t(r.u16());
                lx.fixups.push_back(f);
            }
        }
        if (!r.ok) return fail("fixup record runs past its page's share of the table");
    }
    return true;
}

std::vector<std::uint8_t> lxObjectImage(const std::vector<std::uint8_t>& file, const LxFile& lx,
                                        std::uint32_t objectNumber) {
    const LxObject& o = lx.objects.at(objectNumber - 1);
    std::vector<std::uint8_t> image(o.virtualSize, 0);
    for (std::uint32_t k = 0; k < o.pageCount; ++k) {
        const LxPage& p = lx.pages.at(o.pageIndex - 1 + k);
        // Bytes past dataSize stay zero, and data past the virtual size is dropped: with size
        // 0x1066, the second page supplies at most 0x66 bytes. The file must be the one lx was
        // read from.
        for (std::uint32_t i = 0; i < p.dataSize && k * lx.pageSize + i < image.size(); ++i)
            image[k * lx.pageSize + i] = file[p.fileOffset + i];
    }
    return image;
}
