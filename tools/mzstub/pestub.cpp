// Gives the PE file that ld made our own DOS stub (mzstub.h), the one
// QUORLIX2.EXE carries: started under DOS, QUORLIXW.EXE says that it needs
// Windows and ends with exit code 255, as QUORLIX2.EXE does, where ld's stub
// would end with 1, the code of a missing QUORLIX.CTL.
//
//   pestub <linked file> <QUORLIXW.EXE>
//
// The stub is longer than ld's, so the PE headers move up behind it; they
// stay within the file's header area, and nothing after it moves. The PE
// checksum is computed anew.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mzstub.h"
#include "stub_messages.h"

namespace {

typedef std::vector<std::uint8_t> Bytes;

std::uint32_t get(const Bytes& b, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | b.at(at + i);
    return v;
}

void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = std::uint8_t(v >> (8 * i));
}

// The PE checksum: 16-bit words summed with their carries folded back in,
// plus the file's length; the checksum field itself counts as zero.
std::uint32_t peChecksum(const Bytes& b) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < b.size(); i += 2) {
        sum += b[i] | (i + 1 < b.size() ? b[i + 1] << 8 : 0);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return std::uint32_t(sum + b.size());
}

bool fail(const std::string& text) {
    std::fprintf(stderr, "pestub: %s\n", text.c_str());
    return false;
}

bool restub(const Bytes& in, Bytes& out) {
    if (in.size() < 0x40 || in[0] != 'M' || in[1] != 'Z') return fail("no MZ header");
    std::uint32_t pe = get(in, 0x3C, 4);
    if (pe + 24 > in.size() || get(in, pe, 4) != 0x00004550) return fail("no PE header");
    std::uint32_t sections = get(in, pe + 6, 2);
    std::uint32_t optionalSize = get(in, pe + 20, 2);
    std::uint32_t headersEnd = pe + 24 + optionalSize + 40 * sections;
    std::uint32_t headerArea = get(in, pe + 24 + 60, 4);   // SizeOfHeaders
    if (headersEnd > headerArea || headerArea > in.size()) return fail("PE headers out of place");

    out = buildMzStub(MSG_STUB_WIN32, STUB_EXIT_CODE);   // a multiple of 16 bytes long
    std::uint32_t newPe = std::uint32_t(out.size());
    if (newPe + (headersEnd - pe) > headerArea) return fail("no room for the stub");
    set32(out, 0x3C, newPe);
    out.insert(out.end(), in.begin() + pe, in.begin() + headersEnd);
    out.resize(headerArea, 0);
    out.insert(out.end(), in.begin() + headerArea, in.end());
    std::size_t checksum = newPe + 24 + 64;
    set32(out, checksum, 0);
    set32(out, checksum, peChecksum(out));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pestub <linked file> <QUORLIXW.EXE>\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    Bytes in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Bytes out;
    if (!file || !restub(in, out)) return 1;
    std::ofstream written(argv[2], std::ios::binary | std::ios::trunc);
    written.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return written ? 0 : 1;
}
