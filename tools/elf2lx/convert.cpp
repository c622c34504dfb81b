/*
 * Converts an i386 ELF executable, linked with its relocations kept, into an OS/2 LX module,
 * wholly in memory. A Converter first reads the ELF headers into segments and sections, then gives
 * each segment a base address and a range of pages; the segments become the LX objects in the same
 * order. It next collects the imported modules and turns the relocations the loader must apply
 * into fixups, and last writes stub, header, tables and page data. The steps run in that order
 * because each one relies on what the earlier ones stored and checked. The first step that fails
 * sets the error text and ends the conversion.
 */
#include "convert.h"

#include "mzstub.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

typedef std::uint8_t U8;
typedef std::uint16_t U16;
typedef std::uint32_t U32;
typedef std::vector<U8> Bytes;

const U32 pageSize = 4096;
const U32 pageShift = 2;               // page data is 4-byte aligned in the file
const U32 lxHeaderSize = 0xC4;

// ELF values used here (i386, 32-bit, little endian).
const U16 elfTypeExec = 2;
const U16 elfMachine386 = 3;
const U32 ptLoad = 1;
const U32 pfExecute = 1;
const U32 pfWrite = 2;
const U32 shtSymtab = 2;
const U32 shtRel = 9;
const U32 shfAlloc = 2;
const U16 shnUndef = 0;
const U16 shnAbs = 0xFFF1;
enum : U32 { r386None = 0, r386Abs32 = 1, r386Pc32 = 2, r386Plt32 = 4, r386Abs16 = 20, r386Pc16 = 21 };

// LX object flags.
const U32 objRead = 0x0001;
const U32 objWrite = 0x0002;
const U32 objExec = 0x0004;
const U32 objAlias16 = 0x1000;   // the loader keeps 16:16 (tiled) selectors for it
const U32 objBig = 0x2000;       // 32-bit object

// LX fixup source types and target flags.
const U8 srcPointer1616 = 0x03;
const U8 srcOffset32 = 0x07;
const U8 srcSelfRel32 = 0x08;
const U8 tgtInternal = 0x00;
const U8 tgtImportOrdinal = 0x01;
const U8 tgtAdditive = 0x04;
const U8 tgtOffset32 = 0x10;
const U8 tgtAdditive32 = 0x20;
const U8 tgtWordIndex = 0x40;

// Neither reader checks bounds: the caller must have tested the range, mostly with inFile.
U32 read32(const Bytes& b, U32 at) {
    return U32(b[at]) | U32(b[at + 1]) << 8 | U32(b[at + 2]) << 16 | U32(b[at + 3]) << 24;
}
U16 read16(const Bytes& b, U32 at) { return U16(b[at] | b[at + 1] << 8); }

// Keeps the low byte of v only; put16 and put32 depend on that to append their bytes low end
// first.
void put8(Bytes& b, U32 v) { b.push_back(U8(v)); }
void put16(Bytes& b, U32 v) { put8(b, v); put8(b, v >> 8); }
void put32(Bytes& b, U32 v) { put16(b, v); put16(b, v >> 16); }
// Overwrites four bytes that must already exist, where put32 appends. It fills in header fields
// whose values are known only after the tables are built.
void set32(Bytes& b, U32 at, U32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = U8(v >> (8 * i));
}

// Rounds v up to a multiple of a, which must not be 0: 0x10001 with 0x10000 gives 0x20000, while
// 0x10000 stays as it is.
U32 alignUp(U32 v, U32 a) { return (v + a - 1) / a * a; }

// One loadable program header, later one LX object: index i in segments is object number i + 1.
// The first line of fields is the ELF's own; is16 is set from the section names, and the rest by
// placeObjects.
struct Segment {
    U32 vaddr, memSize, fileSize, fileOffset, flags;
    bool is16 = false;
    // Equal to vaddr for a 32-bit segment. A 16-bit one is linked at 0, so its place in memory is
    // known only from here.
    U32 base = 0;        // the object's relocation base address
    U32 firstPage = 0;   // 0-based index into the module's pages
    U32 pageCount = 0;
};

struct Section {
    std::string name;
    U32 type, flags, addr, offset, size, link, info;
    int segment = -1;    // index into segments, -1 when not loaded
};

// One place the loader must patch. Each of the three source types covers four bytes, which the
// page tests in write count on.
struct Fixup {
    U32 object;          // 0-based index of the source object
    U32 offset;          // source offset within that object
    U8 source;           // srcPointer1616, srcOffset32, srcSelfRel32
    bool import;
    U32 target;          // 1-based object number, or 1-based module number
    U32 value;           // offset within the target object, or the ordinal
    U32 additive;        // imports only
};

struct Converter {
    const Bytes& elf;
    std::string& error;
    std::vector<Segment> segments;
    std::vector<Section> sections;
    // The position in this list plus 1 is the module number in the fixups, so the order must not
    // change once convertRelocations has begun.
    std::vector<std::string> modules;   // sorted import module names
    std::vector<Fixup> fixups;

    // Returns false so that a caller can set the reason and leave in one statement.
    bool fail(const std::string& why) {
        error = why;
        return false;
    }

    // Compares by subtraction because offset + size could wrap: 0x10 + 0xFFFFFFF8 is 8 in 32 bits
    // and would seem to fit.
    bool inFile(U32 offset, U32 size) const {
        return offset <= elf.size() && size <= elf.size() - offset;
    }

    // Reads up to a NUL, the end of the section or the end of the file, whichever comes first. A
    // bad table index gives an empty name, not a failure.
    std::string stringAt(U32 table, U32 index) const {
        std::string out;
        if (table >= sections.size()) return out;
        const Section& s = sections[table];
        for (U32 at = s.offset + index; at < s.offset + s.size && at < elf.size() && elf[at]; ++at)
            out += char(elf[at]);
        return out;
    }

    bool readHeaders() {
        // 52 bytes is the whole 32-bit ELF header, so the reads at fixed offsets below, and that
        // of the entry point in write, stay inside the file.
        if (elf.size() < 52 || std::memcmp(elf.data(), "\x7f" "ELF", 4) != 0)
            return fail("not an ELF file");
        if (elf[4] != 1 || elf[5] != 1) return fail("not a 32-bit little-endian ELF file");
        if (read16(elf, 16) != elfTypeExec || read16(elf, 18) != elfMachine386)
            return fail("not an i386 executable (link it with ld -m elf_i386 -q)");
        // The entry sizes are taken from the file and used as the stride, so longer entries are
        // accepted.
        U32 phOff = read32(elf, 28), shOff = read32(elf, 32);
        U32 phSize = read16(elf, 42), phNum = read16(elf, 44);
        U32 shSize = read16(elf, 46), shNum = read16(elf, 48), shStr = read16(elf, 50);
        // Both factors are 16-bit values, so the products cannot wrap. The minimum sizes cover the
        // fields read from each entry, and the test of shStr also refuses a file without any
        // section header.
        if (!inFile(phOff, phSize * phNum) || !inFile(shOff, shSize * shNum) || phSize < 32 ||
            shSize < 40 || shStr >= shNum)
            return fail("damaged ELF headers");
        for (U32 i = 0; i < phNum; ++i) {
            U32 at = phOff + i * phSize;
            // A segment that takes no memory makes no object, so the indexes in segments need not
            // match those of the program headers.
            if (read32(elf, at) != ptLoad || read32(elf, at + 20) == 0) continue;
            Segment s;
            s.fileOffset = read32(elf, at + 4);
            s.vaddr = read32(elf, at + 8);
            s.fileSize = read32(elf, at + 16);
            s.memSize = read32(elf, at + 20);
            s.flags = read32(elf, at + 24);
            // Memory may exceed the file data, and the rest is then zero-filled; the reverse is
            // refused.
            if (!inFile(s.fileOffset, s.fileSize) || s.fileSize > s.memSize)
                return fail("damaged program header");
            segments.push_back(s);
        }
        if (segments.empty()) return fail("no loadable segment");
        for (U32 i = 0; i < shNum; ++i) {
            U32 at = shOff + i * shSize;
            Section s;
            s.type = read32(elf, at + 4);
            s.flags = read32(elf, at + 8);
            s.addr = read32(elf, at + 12);
            s.offset = read32(elf, at + 16);
            s.size = read32(elf, at + 20);
            s.link = read32(elf, at + 24);
            s.info = read32(elf, at + 28);
            // Every section is kept, the null one and those not loaded too, because link, info and
            // the symbols refer to sections by their ELF index.
            sections.push_back(s);
        }
        // Names come second: the section name table may be the last section.
        for (U32 i = 0; i < shNum; ++i) sections[i].name = stringAt(shStr, read32(elf, shOff + i * shSize));
        for (Section& s : sections) {
            // Sections that are not loaded usually have address 0 and could otherwise match a
            // segment linked at 0.
            if (!(s.flags & shfAlloc)) continue;
            // An empty section right at a segment's end does not belong to it: with a segment from
            // 0x10000 to 0x12000, one at 0x12000 finds no place here.
            for (U32 j = 0; j < segments.size(); ++j) {
                const Segment& g = segments[j];
                if (s.addr >= g.vaddr && s.addr + s.size <= g.vaddr + g.memSize &&
                    (s.size > 0 || s.addr < g.vaddr + g.memSize)) {
                    s.segment = int(j);
                    break;
                }
            }
            // The name prefix alone decides, and a single such section makes its whole segment
            // 16-bit.
            if (s.segment >= 0 && (s.name.rfind(".text16", 0) == 0 || s.name.rfind(".data16", 0) == 0))
                segments[s.segment].is16 = true;
        }
        return true;
    }

    // 32-bit segments stay where they were linked; 16-bit ones go above them, each from a 64 KB
    // boundary. The first loop must therefore see all 32-bit segments before any base is given. If
    // they end at 0x34567, the first 16-bit object gets 0x40000 and, with 0x1200 bytes, the next
    // one 0x50000.
    bool placeObjects() {
        U32 next = 0, page = 0;
        for (const Segment& s : segments)
            if (!s.is16) next = std::max(next, s.vaddr + s.memSize);
        next = alignUp(next, 0x10000);
        for (Segment& s : segments) {
            if (s.is16) {
                // Linked at 0, an address in the segment is already its offset, and up to 64 KB
                // that offset fits the 16 bits of a 16:16 pointer.
                if (s.vaddr != 0 || s.memSize > 0x10000)
                    return fail("a 16-bit segment must be linked at 0 and hold at most 64 KB");
                s.base = next;
                next = alignUp(next + s.memSize, 0x10000);
            } else {
                // The base is the linked address unchanged and the pages are counted from it, so
                // it has to be a page boundary.
                if (s.vaddr < 0x10000 || s.vaddr % pageSize != 0)
                    return fail("a 32-bit segment must start on a page at or above 0x10000");
                s.base = s.vaddr;
            }
            s.firstPage = page;
            // Only bytes present in the file take pages: 0x1001 bytes take two, and a segment with
            // zero-filled memory alone takes none.
            s.pageCount = (s.fileSize + pageSize - 1) / pageSize;
            page += s.pageCount;
        }
        return true;
    }

    // Import symbols are named MODULE.ORDINAL.
    static bool splitImport(const std::string& name, std::string& module, U32& ordinal) {
        // DOSCALLS.5 gives module DOSCALLS and ordinal 5. The split is at the first dot, so a
        // second dot fails as a non-digit. A module name is at most 255 characters because write
        // stores its length in one byte.
        std::size_t dot = name.find('.');
        if (dot == std::string::npos || dot == 0 || dot > 255 || dot + 1 == name.size()) return false;
        module = name.substr(0, dot);
        for (char c : module)
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
        ordinal = 0;
        for (std::size_t i = dot + 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return false;
            ordinal = ordinal * 10 + U32(name[i] - '0');
            // Tested after each digit, so a long row of digits is refused before the number can
            // wrap.
            if (ordinal > 0xFFFF) return false;
        }
        return ordinal != 0;
    }

    // segment is set only for Defined, module and ordinal only for Import; look at kind before
    // using them.
    struct Symbol {
        enum Kind { Absolute, Defined, Import } kind;
        std::string name;
        U32 value;
        int segment;           // Defined
        std::string module;    // Import
        U32 ordinal;
    };

    // Reads one 16-byte symbol entry and classes it by its section index. The index comes from the
    // upper 24 bits of a relocation's info word, so index * 16 cannot wrap.
    bool symbol(const Section& symtab, U32 index, Symbol& out) {
        U32 at = symtab.offset + index * 16;
        if (index * 16 + 16 > symtab.size || !inFile(at, 16)) return fail("bad symbol index");
        out.name = stringAt(symtab.link, read32(elf, at));
        out.value = read32(elf, at + 4);
        U16 shndx = read16(elf, at + 14);
        if (shndx == shnUndef) {
            if (!splitImport(out.name, out.module, out.ordinal))
                return fail("undefined symbol " + out.name);
            out.kind = Symbol::Import;
        } else if (shndx == shnAbs) {
            out.kind = Symbol::Absolute;
        } else {
            // Reserved section indexes beyond the table end here too, as do symbols of sections
            // that are not loaded.
            if (shndx >= sections.size() || sections[shndx].segment < 0)
                return fail("symbol " + out.name + " is in no loaded segment");
            out.kind = Symbol::Defined;
            out.segment = sections[shndx].segment;
        }
        return true;
    }

    // An unknown name would give one more than the number of modules. That does not happen, since
    // collectModules has gone through the same relocations.
    U32 moduleNumber(const std::string& name) {
        return U32(std::find(modules.begin(), modules.end(), name) - modules.begin()) + 1;
    }

    struct Rel {
        U32 at;      // virtual address of the field
        U32 type;
        U32 sym;
    };

    // A pass of its own, because the list must be complete and sorted before the first module
    // number is used.
    bool collectModules() {
        for (const Section& rs : sections) {
            if (rs.type != shtRel || rs.info >= sections.size() || sections[rs.info].segment < 0) continue;
            // convertRelocations follows rs.link and reads the entries without testing them again,
            // so this check has to cover the same sections.
            if (rs.link >= sections.size() || sections[rs.link].type != shtSymtab || !inFile(rs.offset, rs.size))
                return fail("relocation section without a symbol table");
            for (U32 i = 0; i + 8 <= rs.size; i += 8) {
                Symbol s;
                if (!symbol(sections[rs.link], read32(elf, rs.offset + i + 4) >> 8, s)) return false;
                if (s.kind == Symbol::Import && std::find(modules.begin(), modules.end(), s.module) == modules.end())
                    modules.push_back(s.module);
            }
        }
        std::sort(modules.begin(), modules.end());
        return true;
    }

    // These relocations carry no addend of their own: the linker's result stands in the field
    // itself, and the fixup's value is worked out from that content.
    bool convertRelocations() {
        for (const Section& rs : sections) {
            if (rs.type != shtRel || rs.info >= sections.size()) continue;
            const Section& target = sections[rs.info];
            if (target.segment < 0) continue;   // debugging information and the like
            const Section& symtab = sections[rs.link];
            std::vector<Rel> rels;
            for (U32 i = 0; i + 8 <= rs.size; i += 8) {
                U32 info = read32(elf, rs.offset + i + 4);
                rels.push_back({read32(elf, rs.offset + i), info & 0xFF, info >> 8});
            }
            // In address order the two halves of a 16:16 pointer are neighbours, which the
            // r386Abs16 case needs.
            std::sort(rels.begin(), rels.end(), [](const Rel& a, const Rel& b) { return a.at < b.at; });
            const Segment& seg = segments[target.segment];
            for (std::size_t i = 0; i < rels.size(); ++i) {
                const Rel& r = rels[i];
                if (r.type == r386None) continue;
                char where[64];
                std::snprintf(where, sizeof where, " at 0x%x in %s", unsigned(r.at), target.name.c_str());
                U32 width = r.type == r386Abs16 || r.type == r386Pc16 ? 2 : 4;
                // The field must lie in the segment's file data, since its content is read next;
                // one in the zero-filled part is refused.
                if (r.at < seg.vaddr || r.at - seg.vaddr + width > seg.fileSize)
                    return fail(std::string("relocation outside the segment's data") + where);
                U32 field = seg.fileOffset + (r.at - seg.vaddr);
                U32 content = width == 4 ? read32(elf, field) : read16(elf, field);
                Symbol s;
                if (!symbol(symtab, r.sym, s)) return false;
                if (s.kind == Symbol::Absolute) continue;   // nothing moves
                Fixup f{};
                f.object = U32(target.segment);
                f.offset = r.at - seg.vaddr;
                f.import = s.kind == Symbol::Import;
                if (f.import) {
                    f.target = moduleNumber(s.module);
                    f.value = s.ordinal;
                } else {
                    f.target = U32(s.segment) + 1;
                }
                const Segment* to = f.import ? nullptr : &segments[s.segment];
                switch (r.type) {
                case r386Abs32:
                    f.source = srcOffset32;
                    // The field holds the target's linked address: 0x20010 with the target object
                    // at 0x20000 gives the value 0x10. For an import the content is taken as the
                    // addend.
                    if (f.import) f.additive = content;
                    else f.value = content - to->vaddr;
                    break;
                case r386Pc32:
                case r386Plt32:
                    // ld stored S + A - P; LX computes target - (P + 4).
                    if (!f.import && s.segment == target.segment) continue;
                    f.source = srcSelfRel32;
                    // Adding back the field's address and 4 gives the target's address. A field at
                    // 0x10100 that refers to 0x20010 holds 0xFF0C; the sum is 0x20010, and the
                    // value is 0x10 in an object linked at 0x20000.
                    if (f.import) f.additive = content + r.at + 4;
                    else f.value = content + r.at + 4 - to->vaddr;
                    break;
                case r386Abs16: {
                    // A 16:16 pointer appears as two relocations against the same symbol, the
                    // offset word first and the selector word two bytes on. Together they make one
                    // fixup, placed at the offset word.
                    if (i + 1 >= rels.size() || rels[i + 1].at != r.at + 2 || rels[i + 1].type != r386Abs16 ||
                        rels[i + 1].sym != r.sym)
                        return fail("a 16-bit relocation must be half of a 16:16 pointer" + std::string(where));
                    ++i;   // the selector half
                    f.source = srcPointer1616;
                    if (f.import) {
                        if (content != 0) return fail("16:16 import with an addend" + std::string(where));
                    } else {
                        if (!to->is16) return fail("16:16 pointer to a 32-bit object" + std::string(where));
                        // The content is the offset word; it needs no subtraction because a 16-bit
                        // segment is linked at 0.
                        f.value = content;
                    }
                    break;
                }
                case r386Pc16:
                    // Within one object the distance stays the same wherever the loader puts it,
                    // so no fixup is needed.
                    if (!f.import && s.segment == target.segment) continue;
                    return fail("16-bit relative reference out of its object" + std::string(where));
                default: {
                    char type[16];
                    std::snprintf(type, sizeof type, "%u", unsigned(r.type));
                    return fail("unsupported relocation type " + std::string(type) + where);
                }
                }
                fixups.push_back(f);
            }
        }
        // Groups the fixups by object with rising offsets, so the records of each page come out in
        // order, whatever the order of the relocation sections.
        std::sort(fixups.begin(), fixups.end(), [](const Fixup& a, const Fixup& b) {
            return a.object != b.object ? a.object < b.object : a.offset < b.offset;
        });
        return true;
    }

    // One fixup record with its source offset relative to the page.
    static void encode(Bytes& out, const Fixup& f, int pageOffset) {
        // Each number takes the shortest form that holds it, and the flags tell the loader which
        // form follows. A 32-bit offset fixup at 0x124 to offset 0x10 of object 2 takes seven
        // bytes: 07 00 24 01 02 10 00.
        U8 flags = f.import ? tgtImportOrdinal : tgtInternal;
        if (f.target > 255) flags |= tgtWordIndex;
        if (f.value > 0xFFFF) flags |= tgtOffset32;
        // A negative addend such as -4 is 0xFFFFFFFC here and so takes the 32-bit form.
        if (f.import && f.additive != 0) flags |= f.additive > 0xFFFF ? tgtAdditive | tgtAdditive32 : tgtAdditive;
        put8(out, f.source);
        put8(out, flags);
        // Negative when the field began on the page before: two bytes earlier is stored as FFFE.
        put16(out, U32(pageOffset) & 0xFFFF);
        if (flags & tgtWordIndex) put16(out, f.target); else put8(out, f.target);
        if (flags & tgtOffset32) put32(out, f.value); else put16(out, f.value);
        if (flags & tgtAdditive) {
            if (flags & tgtAdditive32) put32(out, f.additive); else put16(out, f.additive);
        }
    }

    // Builds header and tables in lx, noting where each table starts, and sets the header fields
    // once all positions are known. The output is touched only after the last check that can fail.
    bool write(const LxOptions& options, Bytes& out) {
        U32 entry = read32(elf, 24);
        int entryObject = -1;
        for (U32 i = 0; i < segments.size(); ++i) {
            const Segment& s = segments[i];
            if (!s.is16 && (s.flags & pfExecute) && entry >= s.vaddr && entry < s.vaddr + s.memSize)
                entryObject = int(i);
        }
        if (entryObject < 0) return fail("the entry point is in no 32-bit code segment");
        if (options.moduleName.empty() || options.moduleName.size() > 127) return fail("bad module name");
        U32 pages = 0;
        for (const Segment& s : segments) pages += s.pageCount;
        // One object more than there are segments: the stack, which comes last.
        U32 objects = U32(segments.size()) + 1;
        U32 stackObject = objects;
        U32 stackBase = 0;
        // Uses base, not vaddr, because the 16-bit segments all have vaddr 0; the stack lands
        // above every object.
        for (const Segment& s : segments) stackBase = std::max(stackBase, alignUp(s.base + s.memSize, 0x10000));

        // Reserves the header, so that lx.size() is from now on an offset from the header's start,
        // as its table fields need. Fields not set later stay 0.
        Bytes lx(lxHeaderSize, 0);
        U32 objectTable = U32(lx.size());
        for (const Segment& s : segments) {
            U32 flags = objRead;
            if (s.flags & pfWrite) flags |= objWrite;
            if (s.flags & pfExecute) flags |= objExec;
            if (!s.is16) flags |= objBig | objAlias16;
            put32(lx, s.memSize);
            put32(lx, s.base);
            put32(lx, flags);
            // Page numbers in the object table start at 1.
            put32(lx, s.firstPage + 1);
            // May cover less than the object's size; the remainder is zero-filled. With 0x5000
            // bytes of memory and 0x1800 in the file, two of the five pages are listed.
            put32(lx, s.pageCount);
            put32(lx, 0);
        }
        put32(lx, options.stackSize);
        put32(lx, stackBase);
        put32(lx, objRead | objWrite | objBig | objAlias16);
        put32(lx, pages + 1);   // no pages: the whole object is zero-filled
        put32(lx, 0);
        put32(lx, 0);

        U32 pageTable = U32(lx.size());
        U32 dataOffset = 0;
        std::vector<U32> pageStart;   // offset of each page within the data pages
        for (const Segment& s : segments) {
            for (U32 p = 0; p < s.pageCount; ++p) {
                U32 size = std::min(pageSize, s.fileSize - p * pageSize);
                pageStart.push_back(dataOffset);
                // The shift drops the low bits, so each page must start at a multiple of 4. For
                // 0x1003 bytes the second page starts at 0x1000, stored as 0x400, and the three
                // bytes in it are padded so that the next page starts at 0x1004.
                put32(lx, dataOffset >> pageShift);
                put16(lx, size);
                put16(lx, 0);   // legal physical page
                dataOffset += alignUp(size, 1u << pageShift);
            }
        }
        U32 residentNames = U32(lx.size());
        put8(lx, U32(options.moduleName.size()));
        lx.insert(lx.end(), options.moduleName.begin(), options.moduleName.end());
        put16(lx, 0);   // ordinal 0: the module name
        put8(lx, 0);
        U32 entryTable = U32(lx.size());
        put8(lx, 0);    // no exports

        U32 fixupPageTable = U32(lx.size());
        Bytes records;
        std::vector<U32> recordStart;
        for (U32 i = 0; i < segments.size(); ++i) {
            const Segment& s = segments[i];
            for (U32 p = 0; p < s.pageCount; ++p) {
                recordStart.push_back(U32(records.size()));
                // A fixup at 0xFFE covers the bytes up to 0x1001, so it is listed for page 0 with
                // offset 0xFFE and for page 1 with -2.
                U32 from = p * pageSize, to = from + pageSize;
                for (const Fixup& f : fixups) {
                    // A field that crosses into the next page is listed on both.
                    if (f.object != i || f.offset >= to || f.offset + 4 <= from) continue;
                    encode(records, f, int(f.offset) - int(from));
                }
            }
        }
        // A fixup reaching past the last page would lack a record for its remaining bytes, or have
        // none at all.
        for (const Fixup& f : fixups) {
            const Segment& s = segments[f.object];
            if (f.offset + 4 > s.pageCount * pageSize) return fail("fixup outside the object's pages");
        }
        // A closing entry: the records of a page run from its own entry to the next one, and two
        // equal entries mean a page without fixups.
        recordStart.push_back(U32(records.size()));
        for (U32 v : recordStart) put32(lx, v);
        U32 fixupRecords = U32(lx.size());
        lx.insert(lx.end(), records.begin(), records.end());
        U32 importModules = U32(lx.size());
        for (const std::string& m : modules) {
            put8(lx, U32(m.size()));
            lx.insert(lx.end(), m.begin(), m.end());
        }
        U32 importProcedures = U32(lx.size());
        put8(lx, 0);   // imports are by ordinal: no names
        U32 fixupEnd = U32(lx.size());

        Bytes stub = buildMzStub(options.stubMessage, options.stubExitCode);
        U32 lxOffset = U32(stub.size());
        // Starts the page data on a 4-byte boundary of the file, in line with the shifted offsets
        // in the page table.
        U32 pagesFileOffset = alignUp(lxOffset + U32(lx.size()), 1u << pageShift);

        lx[0] = 'L';
        lx[1] = 'X';
        // byte order, word order, format level: all 0 (little endian, level 0)
        lx[8] = 2;    // CPU: 80386
        lx[10] = 1;   // OS/2
        set32(lx, 0x10, 0x00000200);   // program module, usable in a PM window (VIO)
        set32(lx, 0x14, pages);
        set32(lx, 0x18, U32(entryObject) + 1);
        set32(lx, 0x1C, entry - segments[entryObject].vaddr);
        set32(lx, 0x20, stackObject);
        // The initial stack pointer is an offset in the stack object; the stack grows down, so it
        // starts at the object's end.
        set32(lx, 0x24, options.stackSize);
        set32(lx, 0x28, pageSize);
        set32(lx, 0x2C, pageShift);
        set32(lx, 0x30, fixupEnd - fixupPageTable);
        // The size of the tables from the object table up to the fixup page table; the fixup
        // tables are counted separately in the field before.
        set32(lx, 0x38, fixupPageTable - objectTable);
        set32(lx, 0x40, objectTable);
        set32(lx, 0x44, objects);
        set32(lx, 0x48, pageTable);
        set32(lx, 0x58, residentNames);
        set32(lx, 0x5C, entryTable);
        set32(lx, 0x68, fixupPageTable);
        set32(lx, 0x6C, fixupRecords);
        set32(lx, 0x70, importModules);
        set32(lx, 0x74, U32(modules.size()));
        set32(lx, 0x78, importProcedures);
        // Counted from the start of the file, unlike the table offsets above, which count from the
        // LX header.
        set32(lx, 0x80, pagesFileOffset);
        set32(lx, 0xAC, options.stackSize);

        out = stub;
        // The MZ header holds the file offset of the new header at 0x3C, so the stub must be at
        // least 64 bytes long.
        set32(out, 0x3C, lxOffset);
        out.insert(out.end(), lx.begin(), lx.end());
        out.resize(pagesFileOffset, 0);
        // Runs on across the segments, which must be visited in the same order as when pageStart
        // was filled.
        U32 page = 0;
        for (const Segment& s : segments) {
            for (U32 p = 0; p < s.pageCount; ++p, ++page) {
                U32 size = std::min(pageSize, s.fileSize - p * pageSize);
                // Only adds the zero bytes between two pages; the data so far never reaches beyond
                // the next page's start.
                out.resize(pagesFileOffset + pageStart[page], 0);
                const U8* data = elf.data() + s.fileOffset + p * pageSize;
                out.insert(out.end(), data, data + size);
            }
        }
        return true;
    }
};

}  // namespace

// Returns false with the reason in error, and lx is then unchanged; on success error is left as it
// was. The two vectors must be different ones, because page data is still read from elf while lx
// is being filled.
bool convertElfToLx(const std::vector<std::uint8_t>& elf, const LxOptions& options,
                    std::vector<std::uint8_t>& lx, std::string& error) {
    Converter c{elf, error, {}, {}, {}, {}};
    return c.readHeaders() && c.placeObjects() && c.collectModules() && c.convertRelocations() &&
           c.write(options, lx);
}
