#include "mzstub.h"

#include <algorithm>

namespace {

typedef std::uint8_t U8;
typedef std::uint32_t U32;
typedef std::vector<U8> Bytes;

void put16(Bytes& b, U32 v) {
    b.push_back(U8(v));
    b.push_back(U8(v >> 8));
}

void set32(Bytes& b, U32 at, U32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = U8(v >> (8 * i));
}

U32 alignUp(U32 v, U32 a) { return (v + a - 1) / a * a; }

}  // namespace

std::vector<std::uint8_t> buildMzStub(const std::string& message, std::uint8_t exitCode) {
    // Load module: DS = CS, DOS write (40h) of the message to handle 1, so a
    // redirection catches it, then terminate (4Ch) with the exit code.
    Bytes code = {0x0E, 0x1F, 0xB4, 0x40, 0xBB, 0x01, 0x00};
    code.push_back(0xB9);   // mov cx, length
    put16(code, U32(message.size()));
    code.push_back(0xBA);   // mov dx, message (follows the code)
    put16(code, 20);
    code.insert(code.end(), {0xCD, 0x21, 0xB8, exitCode, 0x4C, 0xCD, 0x21});
    code.insert(code.end(), message.begin(), message.end());
    code.resize(alignUp(U32(code.size()), 16), 0);

    // The header and the load module behind it, made at their full size at
    // once and filled in place.
    const U32 headerSize = 0x40;
    U32 fileSize = headerSize + U32(code.size());
    Bytes stub(fileSize, 0);
    stub[0] = 'M';
    stub[1] = 'Z';
    set32(stub, 0x02, (fileSize % 512) | ((fileSize + 511) / 512) << 16);
    stub[0x08] = headerSize / 16;
    stub[0x0A] = 0x10;          // minimum extra paragraphs: 256 bytes of stack
    stub[0x0C] = 0x10;          // and no more
    U32 stackTop = U32(code.size()) + 0x100;
    stub[0x10] = U8(stackTop);  // SS = 0 (the load segment), SP above the code
    stub[0x11] = U8(stackTop >> 8);
    stub[0x18] = headerSize;    // relocation table offset 40h: a new-format executable follows
    std::copy(code.begin(), code.end(), stub.begin() + headerSize);
    return stub;
}
