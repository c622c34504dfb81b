// The MZ stub of the OS/2 and Windows programs: the small DOS program at
// the start of QUORLIX2.EXE and QUORLIXW.EXE that runs when DOS starts
// either file. It writes one line to standard output, where a redirection
// catches it, and ends with an exit code (the texts and the code:
// stub_messages.h). elf2lx puts it in front of the LX header, pestub
// in front of the PE headers ld made.
#ifndef QUORLIX_TOOLS_MZSTUB_MZSTUB_H
#define QUORLIX_TOOLS_MZSTUB_MZSTUB_H

#include <cstdint>
#include <string>
#include <vector>

// The stub: its MZ header at offset 0, with the relocation table offset
// 40h that marks a new-format executable and the offset of the new header
// at 3Ch still zero for the caller to fill in; its size is a multiple of 16.
std::vector<std::uint8_t> buildMzStub(const std::string& message, std::uint8_t exitCode);

#endif
