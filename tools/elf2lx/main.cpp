// elf2lx INPUT.elf OUTPUT.EXE
#include "convert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

// Returns 2 for a wrong argument count, 1 when reading, converting or writing fails, and 0 on
// success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: elf2lx INPUT.elf OUTPUT.EXE\n");
        return 2;
    }
    const LxOptions options;
    const char* files[2] = {argv[1], argv[2]};
    std::ifstream in(files[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "elf2lx: cannot read %s\n", files[0]);
        return 1;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> elf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::uint8_t> lx;
    std::string error;
    if (!convertElfToLx(elf, options, lx, error)) {
        std::fprintf(stderr, "elf2lx: %s: %s\n", files[0], error.c_str());
        return 1;
    }
    // Opened only once the conversion has succeeded, because trunc empties an existing file;
    // rejected input leaves the old output intact.
    std::ofstream out(files[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(lx.data()), std::streamsize(lx.size()));
    // Flushing brings out errors still hidden in the buffer; a failed open or write also ends up
    // here.
    if (!out.flush()) {
        std::fprintf(stderr, "elf2lx: cannot write %s\n", files[1]);
        std::remove(files[1]);
        return 1;
    }
    return 0;
}
