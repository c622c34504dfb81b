// Faults that the fuzz targets found, each kept as the smallest case that
// shows it.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "tests/unit/fake_system.h"

namespace {

TEST(Regression, ReadErrorOffsetPastTheEndOfTheFile) {
    // A failing offset behind the last byte is never reached: the file ends
    // first, and its last line, without a line feed, is still delivered. (The
    // in-memory back-end once copied up to the offset, past the end of the
    // content, and then failed the read.)
    const std::string content = "alphanet C:\\MAIL\\OUTBOUND";   // too long for a short string
    for (long failAt : {(long)content.size() + 1, 100L, 127L}) {
        SCOPED_TRACE(failAt);
        fake::reset();
        fake::addFile("F", content);
        fake::files["F"].failReadAt = failAt;
        FileHandle file = openTextFile("F");
        ASSERT_TRUE(file);
        char buffer[250];
        EXPECT_TRUE(readTextLine(file, buffer, 250));
        EXPECT_EQ(std::string(buffer), content);
        EXPECT_FALSE(readTextLine(file, buffer, 250));
        closeFile(file);
    }
}

}  // namespace
