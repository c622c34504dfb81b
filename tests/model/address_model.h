// A second, deliberately plain reading of the node address rules, kept apart
// from core/address.cpp so the two can be checked against each other: the
// refusal conditions are tested one by one, and every number is computed in
// 64 bits and only then cut to the deliverable's width.
#ifndef QUORLIX_TESTS_MODEL_ADDRESS_MODEL_H
#define QUORLIX_TESTS_MODEL_ADDRESS_MODEL_H

#include <string>

namespace model {

struct Address {
    bool accepted = false;
    long long zone = 0, net = 0, node = 0, point = 0;
    std::string domain;
};

// Why a text is refused; None when it is accepted.
enum class Refusal {
    None,
    Empty,              // empty, or only blanks
    NothingAfterColon,  // the first ":" ends the text
    NoSlash,
    NothingAfterSlash,  // the first "/" ends the text
    LeadingDot,         // the first character after the blanks is "."
    TooLong,            // more than 99 characters after the blanks (our limit)
    LongDomain,         // a domain of more than 8 characters (our limit)
};

// bits is 16 (DOS) or 32 (OS/2). The text ends at its first NUL, as a C
// string handed to the parser would.
Address parseAddress(const std::string& text, int bits, Refusal* why = nullptr);

// The decimal conversion on its own: white space, one sign, digits.
long long convertNumber(const std::string& text, size_t from, int bits);

}  // namespace model

#endif
