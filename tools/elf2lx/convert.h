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
// A stack object is added after the segments, and the MZ stub of
// tools/mzstub goes in front.
#ifndef QUORLIX_TOOLS_ELF2LX_CONVERT_H
#define QUORLIX_TOOLS_ELF2LX_CONVERT_H

#include <cstdint>
#include <string>
#include <vector>

#include "stub_messages.h"

struct LxOptions {
    std::string moduleName = "QUORLIX2";
    std::uint32_t stackSize = 0x10000;
    // Written by the MZ stub under DOS, which then ends with stubExitCode.
    std::string stubMessage = MSG_STUB_OS2;
    std::uint8_t stubExitCode = STUB_EXIT_CODE;
};

// Fills lx with the whole file. On failure returns false with a message in
// error and leaves lx unspecified.
bool convertElfToLx(const std::vector<std::uint8_t>& elf, const LxOptions& options,
                    std::vector<std::uint8_t>& lx, std::string& error);

#endif
