// A reader of LX executables (with their MZ stub), written for the tests from
// the format description alone, apart from the converter, so that the two
// do not share a misreading.
#ifndef QUORLIX_TESTS_LX_LX_READER_H
#define QUORLIX_TESTS_LX_LX_READER_H

#include <cstdint>
#include <string>
#include <vector>

struct LxObject {
    std::uint32_t virtualSize, base, flags, pageIndex, pageCount;
};

struct LxPage {
    std::uint32_t fileOffset;   // absolute, page offset shift applied
    std::uint16_t dataSize, flags;
    std::uint32_t object;       // 1-based number of the object holding it
    std::uint32_t indexInObject;
};

struct LxFixup {
    std::uint32_t page;         // 0-based module page the record is listed on
    int sourceOffset;           // relative to that page; negative when the field starts on the page before
    std::uint8_t sourceType;    // low nibble of the source byte
    std::uint8_t targetFlags;
    bool import;
    std::uint32_t target;       // object number, or import module number
    std::uint32_t value;        // offset in the target object, or import ordinal
    std::uint32_t additive;
};

struct LxFile {
    // MZ stub
    std::uint32_t lxOffset = 0;
    std::vector<std::uint8_t> stubLoadModule;   // what DOS loads (after the MZ header)
    std::uint16_t stubHeaderParagraphs = 0, stubRelocationTable = 0, stubRelocations = 0;
    // LX header fields (offsets relative to the LX header unless noted)
    std::uint8_t byteOrder = 0, wordOrder = 0;
    std::uint32_t formatLevel = 0, cpu = 0, os = 0, moduleVersion = 0, moduleFlags = 0;
    std::uint32_t pageCount = 0, eipObject = 0, eip = 0, espObject = 0, esp = 0;
    std::uint32_t pageSize = 0, pageShift = 0;
    std::uint32_t fixupSectionSize = 0, fixupChecksum = 0, loaderSectionSize = 0, loaderChecksum = 0;
    std::uint32_t objectTable = 0, objectCount = 0, pageTable = 0, iteratedPages = 0;
    std::uint32_t resourceTable = 0, resourceCount = 0, residentNameTable = 0, entryTable = 0;
    std::uint32_t directives = 0, directiveCount = 0, fixupPageTable = 0, fixupRecordTable = 0;
    std::uint32_t importModuleTable = 0, importModuleCount = 0, importProcedureTable = 0;
    std::uint32_t pageChecksums = 0, dataPages = 0 /* file offset */, preloadPages = 0;
    std::uint32_t nonResidentNames = 0 /* file offset */, nonResidentLength = 0, nonResidentChecksum = 0;
    std::uint32_t autoDataObject = 0, debugInfo = 0, debugLength = 0, stackSize = 0;

    std::vector<LxObject> objects;
    std::vector<LxPage> pages;
    std::vector<std::uint32_t> fixupPageOffsets;   // pageCount + 1 entries
    std::vector<LxFixup> fixups;
    std::vector<std::string> importModules;
    std::vector<std::string> residentNames;        // the first is the module name
    std::uint8_t firstEntryBundle = 0xFF;          // 0: the entry table is empty
};

// Reads the whole file; false with a reason when it is no well-formed LX file.
bool readLxFile(const std::vector<std::uint8_t>& file, LxFile& lx, std::string& error);

// The object's bytes as loaded: its pages, zero-filled up to its virtual size.
std::vector<std::uint8_t> lxObjectImage(const std::vector<std::uint8_t>& file, const LxFile& lx,
                                        std::uint32_t objectNumber);

std::vector<std::uint8_t> readBinaryFile(const std::string& path);

#endif
