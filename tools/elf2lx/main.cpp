// elf2lx [--module NAME] [--stack BYTES] INPUT.elf OUTPUT.EXE
#include "convert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

int main(int argc, char** argv) {
    LxOptions options;
    const char* files[2] = {nullptr, nullptr};
    int fileCount = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc) {
            options.moduleName = argv[++i];
        } else if (std::strcmp(argv[i], "--stack") == 0 && i + 1 < argc) {
            options.stackSize = std::uint32_t(std::strtoul(argv[++i], nullptr, 0));
        } else if (fileCount < 2 && argv[i][0] != '-') {
            files[fileCount++] = argv[i];
        } else {
            fileCount = 3;
            break;
        }
    }
    if (fileCount != 2 || options.stackSize == 0 || options.stackSize % 4 != 0) {
        std::fprintf(stderr, "usage: elf2lx [--module NAME] [--stack BYTES] INPUT.elf OUTPUT.EXE\n");
        return 2;
    }
    std::ifstream in(files[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "elf2lx: cannot read %s\n", files[0]);
        return 1;
    }
    std::vector<std::uint8_t> elf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::uint8_t> lx;
    std::string error;
    if (!convertElfToLx(elf, options, lx, error)) {
        std::fprintf(stderr, "elf2lx: %s: %s\n", files[0], error.c_str());
        return 1;
    }
    std::ofstream out(files[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(lx.data()), std::streamsize(lx.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "elf2lx: cannot write %s\n", files[1]);
        std::remove(files[1]);
        return 1;
    }
    return 0;
}
