/*
 * Checks parseNodeAddress against a table of texts with the expected fields, then against runs of
 * each nonzero byte value. The table carries two sets of numbers because results wrap at the width
 * of the build's integer, and the dos flag picks the set. Refused texts are compared by return
 * value alone. The second test ignores what the parser answers and looks only at the bytes behind
 * the record.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/address.h"

namespace {

const bool dos = QUORLIX_INT_BITS == 16;

// Members after result have defaults, so a refused row needs only its text and 0. The text is a
// std::string because some rows are put together from a repeated character.
struct AddressCase {
    std::string text;
    int result;
    long zone = 0, net = 0, node = 0, point = 0;   // OS/2 values
    const char* domain = "";
    long dosZone = 0, dosNet = 0, dosNode = 0, dosPoint = 0;   // DOS values
};

// Each separator counts at its first occurrence; numbers wrap at the width.
const AddressCase cases[] = {
    {"1:100/20", 1, 1, 100, 20, 0, "", 1, 100, 20, 0},
    {"1:100/20.3", 1, 1, 100, 20, 3, "", 1, 100, 20, 3},
    {"1:100/20.3@fidonet", 1, 1, 100, 20, 3, "fidonet", 1, 100, 20, 3},
    {"100/20", 1, 0, 100, 20, 0, "", 0, 100, 20, 0},
    {"100/20.3@testnet", 1, 0, 100, 20, 3, "testnet", 0, 100, 20, 3},
    {"   1:100/20", 1, 1, 100, 20, 0, "", 1, 100, 20, 0},
    {"\t1:100/20", 1, 1, 100, 20, 0, "", 1, 100, 20, 0},
    {"001:0100/020.03", 1, 1, 100, 20, 3, "", 1, 100, 20, 3},
    {"1 : 100 / 20", 1, 1, 100, 20, 0, "", 1, 100, 20, 0},
    {"-1:100/20", 1, -1, 100, 20, 0, "", -1, 100, 20, 0},
    {"1:100/20@", 1, 1, 100, 20, 0, "", 1, 100, 20, 0},
    {"1:100/20.", 1, 1, 100, 20, 0, "", 1, 100, 20, 0},
    {"1:100/20.x", 1, 1, 100, 20, 0, "", 1, 100, 20, 0},
    {"1:100/20.5x", 1, 1, 100, 20, 5, "", 1, 100, 20, 5},
    {"1:100/20.1.2", 1, 1, 100, 20, 1, "", 1, 100, 20, 1},
    {"1:100/20abc.5", 1, 1, 100, 20, 0, "", 1, 100, 20, 0},
    {"1:100/ 20.5", 1, 1, 100, 20, 0, "", 1, 100, 20, 0},
    {"1:100/-20.5", 1, 1, 100, -20, 0, "", 1, 100, -20, 0},
    {":100/20", 1, 0, 100, 20, 0, "", 0, 100, 20, 0},
    {"1:/20", 1, 1, 0, 20, 0, "", 1, 0, 20, 0},
    {"/20", 1, 0, 0, 20, 0, "", 0, 0, 20, 0},
    {"1::100/20", 1, 1, 0, 20, 0, "", 1, 0, 20, 0},
    {"1:100//20", 1, 1, 100, 0, 0, "", 1, 100, 0, 0},
    {"1:100.5/20", 1, 1, 100, 20, 0, "", 1, 100, 20, 0},
    {"20/1:100", 1, 20, 100, 1, 0, "", 20, 100, 1, 0},
    {"100/20@a:b", 1, 100, 0, 20, 0, "a:b", 100, 0, 20, 0},
    {"1:100@net/20", 1, 1, 100, 20, 0, "net/20", 1, 100, 20, 0},
    {"1:100/20@net.5", 1, 1, 100, 20, 0, "net.5", 1, 100, 20, 0},
    {"1:100/20@fido@net", 1, 1, 100, 20, 0, "fido@net", 1, 100, 20, 0},
    {"1:100/20@abcdefgh", 1, 1, 100, 20, 0, "abcdefgh", 1, 100, 20, 0},
    {"65537:1/1", 1, 65537, 1, 1, 0, "", 1, 1, 1, 0},
    {"65536:100/20", 1, 65536, 100, 20, 0, "", 0, 100, 20, 0},
    {"1:32768/1", 1, 1, 32768, 1, 0, "", 1, -32768, 1, 0},
    {"1:65535/65535.65535", 1, 1, 65535, 65535, 65535, "", 1, -1, -1, -1},
    {"1:4294967296/1", 1, 1, 0, 1, 0, "", 1, 0, 1, 0},
    {"1:4294967295/1", 1, 1, -1, 1, 0, "", 1, -1, 1, 0},
    {"1:2147483648/1", 1, 1, -2147483647 - 1, 1, 0, "", 1, 0, 1, 0},
    {"1:-32769/1", 1, 1, -32769, 1, 0, "", 1, 32767, 1, 0},
    {"1:+7/1", 1, 1, 7, 1, 0, "", 1, 7, 1, 0},
    // 99 characters after the blanks still fit the working copy.
    {"   1:1/1 " + std::string(93, 'x'), 1, 1, 1, 1, 0, "", 1, 1, 1, 0},
    {"20", 0}, {"1:20", 0}, {"1:100/", 0}, {"1:", 0}, {"20/1:", 0},
    {".5", 0}, {"./20", 0}, {".1:100/20", 0}, {"@net", 0}, {"", 0}, {"   ", 0},
    // Refused rather than cut: a cut text or domain could name another node.
    {"1:100/20@abcdefghi", 0},
    {"1:1/1 " + std::string(94, 'x'), 0},
};

TEST(ParseNodeAddress, CaseTable) {
    for (const AddressCase& c : cases) {
        SCOPED_TRACE("address \"" + c.text + "\"");
        // A fresh record for each row, so no field can pass on a value left by the row before.
        NodeAddress a = {};
        // An ASSERT, because the fields mean nothing after a wrong result; it ends the whole table
        // at that row.
        ASSERT_EQ(parseNodeAddress(c.text.c_str(), &a), c.result);
        if (!c.result) continue;
        // The two sets differ where a number leaves the 16-bit range: 65537 stays 65537 in the
        // wide build and becomes 1 in the DOS one, and 32768 becomes -32768.
        EXPECT_EQ(a.zone, dos ? c.dosZone : (QInt)c.zone);
        EXPECT_EQ(a.net, dos ? c.dosNet : (QInt)c.net);
        EXPECT_EQ(a.node, dos ? c.dosNode : (QInt)c.node);
        EXPECT_EQ(a.point, dos ? c.dosPoint : (QInt)c.point);
        EXPECT_STREQ(a.domain, c.domain);
    }
}

TEST(ParseNodeAddress, EveryByteValueIsSafe) {
    // Bytes above 7Fh are in no character class; nothing may be written past
    // the record.
    struct Guarded {
        NodeAddress address;
        char guard[16];
    };
    // Starts at 1, since a NUL would only end the text early.
    for (int b = 1; b < 256; ++b) {
        // The same bytes are tried as a domain, as a point and as the whole text.
        for (const std::string& pattern : {std::string("1:2/3@"), std::string("1:2/3."), std::string("")}) {
            Guarded g = {};
            // Eight bytes after the @ are the longest domain that is accepted, so the terminator
            // lands in the last place of the field.
            std::string text = pattern + std::string(8, (char)b);
            // The result is left unused on purpose: accepting or refusing are both fine here.
            parseNodeAddress(text.c_str(), &g.address);
            // The guard began as zeros and must still be zeros.
            EXPECT_EQ(std::string(g.guard, 16), std::string(16, '\0'));
        }
    }
}

}  // namespace
