// The 16:16 form that VioWrtTTY's thunk hands to the 16-bit entry point.
#include "platform/os2/lx/tiled.h"

#include <gtest/gtest.h>

namespace {

TEST(FlatToTiled, SelectorFromTheTileOffsetFromTheLowHalf) {
    struct Case {
        std::uint32_t flat, tiled;
    } cases[] = {
        {0x00010000, 0x000F0000},   // the program's first object: tile 1, selector 0Fh
        {0x00012345, 0x000F2345},
        {0x0002FFFF, 0x0017FFFF},   // last byte of tile 2
        {0x00030000, 0x001F0000},   // first byte of tile 3
        {0x00000000, 0x00070000},
        {0x1FFFFFFF, 0xFFFFFFFF},   // last byte below 512 MB: selector FFFFh
    };
    for (const Case& c : cases) EXPECT_EQ(flatToTiled(c.flat), c.tiled) << std::hex << c.flat;
}

}  // namespace
