// elf2lx: turns an i386 ELF executable linked with its relocations kept
// (ld -q) into an OS/2 LX executable behind a small MZ stub.
//
// What the ELF must look like:
// - each PT_LOAD segment becomes one LX object; a segment holding a section
//   whose name starts with ".text16" or ".data16" is a 16-bit object, linked
//   at virtual address 0 so that its offsets are its 16-bit offsets;
// - imports are undefined symbols named MODULE.ORDINAL (DOSCALLS.234);
// - a 16:16 far pointer is two R_386_16 relocations against one symbol, the
//   offset at L and the selector at L+2 (ELF has no selector relocation).
// A stack object is added after the segments.
#ifndef QUORLIX_TOOLS_ELF2LX_CONVERT_H
#define QUORLIX_TOOLS_ELF2LX_CONVERT_H

#include <cstdint>
#include <string>
#include <vector>

struct LxOptions {
    std::string moduleName = "QUORLIX2";
    std::uint32_t stackSize = 0x10000;
    // Written by the MZ stub under DOS, which then ends with stubExitCode.
    std::string stubMessage = "QUORLIX2.EXE needs OS/2; under DOS use QUORLIX.COM.\r\n";
    std::uint8_t stubExitCode = 255;
};

// Fills lx with the whole file. On failure returns false with a message in
// error and leaves lx unspecified.
bool convertElfToLx(const std::vector<std::uint8_t>& elf, const LxOptions& options,
                    std::vector<std::uint8_t>& lx, std::string& error);

// The DOS program in front of the LX header (its MZ header at offset 0, the
// LX header offset at 3Ch still zero); its size is a multiple of 16.
std::vector<std::uint8_t> buildMzStub(const std::string& message, std::uint8_t exitCode);

#endif
