// parseNodeAddress against the plain model in address_model.cpp, over many
// generated texts. Everything is generated from fixed start values, so a
// failure repeats on every run and machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/address.h"
#include "tests/model/address_model.h"

namespace {

// The model wraps its numbers at this width, so both sides of a comparison have to use the width
// the parser was built with.
const int bits = QUORLIX_INT_BITS;

// Makes any byte string printable in a failure message. The backslash is escaped too, so a literal
// "\x09" in the text cannot be mistaken for a tab, which itself prints as \x09.
std::string escaped(const std::string& text) {
    std::string out;
    // The loop variable is unsigned so that a byte such as 0xE4 prints as \xe4; a negative char
    // would be widened to a longer hex number.
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += (char)c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// The fields are printed for an accepted address only, because a refused one leaves them
// undefined.
std::string describe(const model::Address& a) {
    if (!a.accepted) return "refused";
    return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) +
           "." + std::to_string(a.point) + "@\"" + escaped(a.domain) + "\"";
}

// The parser's view, in the model's terms. The record sits between guards so
// that a write past the domain shows.
struct Outcome {
    model::Address address;
    // Cleared for a changed guard byte and also for a domain with no terminator inside its field.
    bool guardsIntact = true;
};

// Guards and record start as zeros, so a nonzero guard byte afterwards shows a stray write. The
// guards are looked at for refused texts as well, since a write can happen before the refusal.
Outcome runParser(const std::string& text) {
    struct Guarded {
        char before[16];
        NodeAddress address;
        char after[16];
    } g = {};
    Outcome out;
    // Exactly 1 counts as accepted; other return values are taken as a refusal.
    out.address.accepted = parseNodeAddress(text.c_str(), &g.address) == 1;
    for (int i = 0; i < 16; ++i) {
        if (g.before[i] || g.after[i]) out.guardsIntact = false;
    }
    if (out.address.accepted) {
        out.address.zone = g.address.zone;
        out.address.net = g.address.net;
        out.address.node = g.address.node;
        out.address.point = g.address.point;
        // The scan is bounded by the field, where strlen would run on into the guard if the
        // terminator were absent.
        size_t length = 0;
        while (length < sizeof g.address.domain && g.address.domain[length]) ++length;
        if (length == sizeof g.address.domain) out.guardsIntact = false;   // no terminator
        out.address.domain.assign(g.address.domain, length);
    }
    return out;
}

// Acceptance is compared first, so two refusals agree whatever their fields hold, and the reason
// for a refusal plays no part.
bool same(const model::Address& a, const model::Address& b) {
    if (a.accepted != b.accepted) return false;
    if (!a.accepted) return true;   // a refused text has no defined fields
    return a.zone == b.zone && a.net == b.net && a.node == b.node && a.point == b.point &&
           a.domain == b.domain;
}

// Counts what the generated texts reached, so that a generator that stops
// producing some kind of text fails loudly instead of testing less.
struct Reach {
    // Indexed by the integer value of model::Refusal. Accepted texts are counted here too, under
    // the value the model reports for them, so the array must have room for the highest
    // enumerator.
    int refusals[8] = {};
    int withPoint = 0, withDomain = 0, negative = 0, wrapped = 0;
};

// Runs each text through model and parser and reports a disagreement as a test failure. Reach is
// optional and not owned; it must outlive the checker.
class Checker {
public:
    explicit Checker(Reach* reach = nullptr) : reach_(reach) {}

    void check(const std::string& text) {
        ++checked_;
        model::Refusal why;
        model::Address expected = model::parseAddress(text, bits, &why);
        Outcome got = runParser(text);
        if (reach_) note(text, expected, why);
        // A guard failure is reported instead of a field mismatch, as the fields mean little once
        // the record has been overrun. A text therefore gives at most one message.
        if (!got.guardsIntact) {
            fail(text, "wrote outside the record or left the domain unterminated");
        } else if (!same(expected, got.address)) {
            fail(text, "model " + describe(expected) + ", parser " + describe(got.address));
        }
    }

    int checked() const { return checked_; }

private:
    void fail(const std::string& text, const std::string& what) {
        // Only the first 20 failures are printed, so that one systematic difference does not flood
        // the log over hundreds of thousands of texts. The test is already marked failed by then.
        if (++failures_ <= 20) ADD_FAILURE() << "\"" << escaped(text) << "\": " << what;
    }

    // Judges by the model's answer and not the parser's, so a broken parser cannot distort the
    // counts.
    void note(const std::string& text, const model::Address& a, model::Refusal why) {
        reach_->refusals[(int)why]++;
        if (!a.accepted) return;
        // A point of 0 is not counted, whether it was written out or left off.
        if (a.point) reach_->withPoint++;
        if (!a.domain.empty()) reach_->withDomain++;
        if (a.zone < 0 || a.net < 0 || a.node < 0 || a.point < 0) reach_->negative++;
        // A number whose digits alone exceed the width's range.
        size_t digits = 0;
        for (char c : text) {
            // Holds the length of the current run of digits; any other character sets it back to
            // 0.
            digits = (c >= '0' && c <= '9') ? digits + 1 : 0;
            // Without leading zeros, six digits make at least 100000, past 65535, and eleven make
            // at least 10000000000, past 4294967295. The break counts a text once, however many
            // such runs it has.
            if (digits >= (bits == 16 ? 6u : 11u)) {
                reach_->wrapped++;
                break;
            }
        }
    }

    Reach* reach_;
    int checked_ = 0;
    int failures_ = 0;
};

// splitmix64: small, fast, and the same sequence everywhere.
struct Random {
    // The whole generator is this one number, so equal start values give equal sequences. It is
    // passed by reference everywhere; a copy would repeat the values already drawn.
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // n must not be 0, which also means that pick needs a list with at least one element.
    unsigned below(unsigned n) { return (unsigned)(next() % n); }
    bool chance(unsigned percent) { return below(100) < percent; }
    template <class T> const T& pick(const std::vector<T>& from) { return from[below(from.size())]; }
};

// Values on both sides of the 15, 16, 31, 32, 63 and 64 bit limits. They are kept as text because
// the last ones fit no built-in integer type.
const std::vector<std::string> boundaryNumbers = {
    "0", "1", "9", "10", "99", "255", "256", "4095", "4096", "32767", "32768", "32769",
    "65535", "65536", "65537", "131072", "2147483647", "2147483648", "2147483649",
    "4294967295", "4294967296", "4294967297", "9223372036854775807", "9223372036854775808",
    "18446744073709551615", "18446744073709551616", "99999999999999999999999999"};
const std::vector<std::string> signs = {"+", "-", "+-", "-+", "--", "++"};
const std::vector<std::string> whiteSpace = {" ", "  ", "\t", "\n", "\v", "\f", "\r", " \t\r"};
const std::vector<std::string> separators = {":", "/", ".", "@"};

// Builds white space, sign, zeros and digits in that order, each of them optional. The result can
// be empty or a lone sign, which gives the callers addresses with a number missing, such as
// "1:/20".
std::string number(Random& r) {
    std::string out;
    if (r.chance(15)) out += r.pick(whiteSpace);
    if (r.chance(20)) out += r.pick(signs);
    if (r.chance(10)) out += std::string(1 + r.below(3), '0');
    // The else belongs to this condition: 40 percent take a boundary number, 54 percent a random
    // one and 6 percent add no digits here.
    if (r.chance(40)) out += r.pick(boundaryNumbers);
    else if (r.chance(90)) out += std::to_string(r.below(r.chance(50) ? 10 : 100000));
    return out;
}

// Returns exactly length bytes, since each separator is a single character; the length tests rely
// on that. About 7 in 100 are separators, which may land inside a domain, and 3 in 100 are bytes
// from 80h up.
std::string word(Random& r, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        unsigned k = r.below(100);
        if (k < 70) out += (char)('a' + r.below(26));
        else if (k < 80) out += (char)('A' + r.below(26));
        else if (k < 90) out += (char)('0' + r.below(10));
        else if (k < 97) out += r.pick(separators);
        else out += (char)(0x80 + r.below(128));
    }
    return out;
}

// Starts at 1 because the parser gets the text through c_str: a NUL would end it there, while the
// model would still see the rest of the string.
std::string anyByte(Random& r) { return std::string(1, (char)(1 + r.below(255))); }

// A well-formed address, then a few random edits.
std::string structured(Random& r) {
    // One text in five gets 0 to 3 leading blanks; for the others the count is 0 and the string
    // starts empty.
    std::string out(r.chance(20) ? r.below(4) : 0, ' ');
    if (r.chance(60)) out += number(r) + ":";
    out += number(r) + "/" + number(r);
    if (r.chance(40)) out += "." + number(r);
    if (r.chance(40)) out += "@" + word(r, r.below(12));
    for (unsigned edits = r.below(4); edits > 0; --edits) {
        // The position may equal the size, which is a valid place to insert. The erase case has
        // nothing to remove there and leaves the text alone.
        size_t at = r.below(out.size() + 1);
        switch (r.below(5)) {
        case 0: out.insert(at, r.pick(separators)); break;
        case 1: out.insert(at, r.pick(whiteSpace)); break;
        case 2: out.insert(at, anyByte(r)); break;
        case 3: if (at < out.size()) out.erase(at, 1); break;
        case 4: out.insert(at, number(r)); break;
        }
    }
    return out;
}

// Pieces in any order: separators at odd places, pieces missing.
std::string jumbled(Random& r) {
    std::string out;
    // One to eight pieces. Separators take two of the five cases, so that repeated and misplaced
    // ones are common.
    for (unsigned pieces = 1 + r.below(8); pieces > 0; --pieces) {
        switch (r.below(5)) {
        case 0: case 1: out += r.pick(separators); break;
        case 2: out += number(r); break;
        case 3: out += word(r, 1 + r.below(5)); break;
        case 4: out += r.chance(50) ? r.pick(whiteSpace) : anyByte(r); break;
        }
    }
    return out;
}

TEST(AddressModel, ModelReadsTheRulesAsWritten) {
    // A few rows worked out by hand from the rules, so that a slip in the
    // model itself shows here and not as a disagreement with the parser.
    struct Row {
        const char* text;
        bool accepted;
        long long zone, net, node, point;
        const char* domain;
    };
    // In "20/1:100" the zone is read from the start and stops at the slash, giving 20; the net
    // follows the colon, 100, and the node follows the slash, 1. In "100/20@a:b" the colon inside
    // the domain is the first one, so 100 becomes the zone and the net is 0.
    const Row rows[] = {
        {"20/1:100", true, 20, 100, 1, 0, ""},
        {"100/20@a:b", true, 100, 0, 20, 0, "a:b"},
        {"1:100/20abc.5", true, 1, 100, 20, 0, ""},
        {"1:100/-20.5", true, 1, 100, -20, 0, ""},
        {"\t1:100/20.5x", true, 1, 100, 20, 5, ""},
        {"1:100/20.", true, 1, 100, 20, 0, ""},
        {"1:", false, 0, 0, 0, 0, ""},
        {"./20", false, 0, 0, 0, 0, ""},
        {"1:100/", false, 0, 0, 0, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The width is fixed at 32 and not taken from the build, so the rows hold for every build.
        model::Address a = model::parseAddress(row.text, 32);
        ASSERT_EQ(a.accepted, row.accepted);
        if (!a.accepted) continue;
        EXPECT_EQ(a.zone, row.zone);
        EXPECT_EQ(a.net, row.net);
        EXPECT_EQ(a.node, row.node);
        EXPECT_EQ(a.point, row.point);
        EXPECT_EQ(a.domain, row.domain);
    }
    // Wrapping by hand: 65537 - 65536 is 1, -32769 + 65536 is 32767, and 4294967296 is exactly
    // 2^32, which leaves 0. The value -2147483648 still fits in 32 bits and stays as it is.
    EXPECT_EQ(model::convertNumber("65537", 0, 16), 1);
    EXPECT_EQ(model::convertNumber("-32769", 0, 16), 32767);
    EXPECT_EQ(model::convertNumber(" -2147483648", 0, 32), -2147483648LL);
    EXPECT_EQ(model::convertNumber("4294967296", 0, 32), 0);
}

TEST(AddressModel, EveryShortTextOverTheSeparatorAlphabet) {
    // Every text of up to six characters over the bytes that steer the
    // parser: all placements of the separators, signs and white space.
    const std::string alphabet = "7:/.@ -\tx";
    Checker checker;
    std::string text;
    // A counter in base 9 with its lowest place first; each place is an index into the alphabet.
    std::vector<size_t> digits;
    for (size_t length = 0; length <= 6; ++length) {
        digits.assign(length, 0);
        for (;;) {
            text.resize(length);
            for (size_t i = 0; i < length; ++i) text[i] = alphabet[digits[i]];
            checker.check(text);
            // Adds one with carry: a place that reaches 9 goes back to 0 and the next one is
            // raised, so {8, 0} becomes {0, 1}. When every place has rolled over, i equals length
            // and this length is finished. For length 0 that happens after the single empty text.
            size_t i = 0;
            while (i < length && ++digits[i] == alphabet.size()) digits[i++] = 0;
            if (i == length) break;
        }
    }
    EXPECT_EQ(checker.checked(), 597871);   // 9^0 + 9^1 + ... + 9^6
}

TEST(AddressModel, GeneratedAddresses) {
    Reach reach;
    Checker checker(&reach);
    Random r{0x51};
    // Odd turns take a nearly well-formed address, even turns a jumble, so both accepted and
    // refused texts come up in quantity.
    for (int i = 0; i < 400000; ++i) checker.check(i % 2 ? structured(r) : jumbled(r));
    // Runs up to LongDomain, so a refusal kind numbered after it would not be looked at here.
    for (int why = 0; why <= (int)model::Refusal::LongDomain; ++why) {
        if (why == (int)model::Refusal::TooLong) continue;   // the next test's business
        EXPECT_GT(reach.refusals[why], 100) << "refusal kind " << why << " barely generated";
    }
    EXPECT_GT(reach.withPoint, 1000);
    EXPECT_GT(reach.withDomain, 1000);
    EXPECT_GT(reach.negative, 1000);
    EXPECT_GT(reach.wrapped, 1000);
}

TEST(AddressModel, LengthsAroundTheLimits) {
    // Texts of 95 to 105 characters after up to three blanks (the working copy
    // holds 99), and domains of 6 to 11 characters (the field holds 8), with
    // the long stretch in each position.
    Reach reach;
    Checker checker(&reach);
    Random r{0x99};
    for (int blanks = 0; blanks <= 3; ++blanks) {
        for (size_t length = 95; length <= 105; ++length) {
            for (int form = 0; form < 40; ++form) {
                std::string core = structured(r);
                std::string text = std::string(blanks, ' ') + core;
                // Fills the core up to the wanted length, not counting the blanks put in front. A
                // core that is already long enough stays as it is.
                if (text.size() - blanks < length) {
                    std::string filler = word(r, length - (text.size() - blanks));
                    switch (form % 4) {
                    case 0: text += filler; break;                          // at the end
                    // Inserting at blanks keeps the blanks leading; the filler comes between them
                    // and the address.
                    case 1: text.insert(blanks, filler); break;            // in front
                    case 2: text.insert(text.size() / 2, filler); break;   // in the middle
                    // Zeros in front of a core that starts with a digit turn its first number into
                    // a very long one without changing its value.
                    case 3: text.insert(blanks, std::string(filler.size(), '0')); break;
                    }
                }
                checker.check(text);
            }
        }
    }
    for (size_t length = 6; length <= 11; ++length) {
        for (int form = 0; form < 200; ++form) {
            std::string text = structured(r);
            // Cut at the first @, so that the one added below is the first in the text and the
            // word alone decides the domain's length. Without an @, find gives npos and the whole
            // text stays.
            text = text.substr(0, text.find('@'));
            checker.check(text + "@" + word(r, length));
            // A domain runs on to the end of the text, so here the word and the text behind it
            // together form the domain.
            checker.check("@" + word(r, length) + text);
        }
    }
    // Exactly at the edges, in both places.
    checker.check("1:2/3@" + std::string(8, 'd'));
    checker.check("1:2/3@" + std::string(9, 'd'));
    checker.check("   1:2/3 " + std::string(90, 'x'));
    checker.check("   1:2/3 " + std::string(91, 'x'));
    // Blanks in front do not count towards the length limit, while the same number behind the
    // address does.
    checker.check(std::string(1000, ' ') + "1:2/3");
    checker.check("1:2/3" + std::string(1000, ' '));
    // Lower bounds on what was generated: both limits must have been exceeded often, and enough
    // texts must have been accepted as well.
    EXPECT_GT(reach.refusals[(int)model::Refusal::TooLong], 500);
    EXPECT_GT(reach.refusals[(int)model::Refusal::LongDomain], 500);
    EXPECT_GT(reach.refusals[(int)model::Refusal::None], 500);
}

}  // namespace
