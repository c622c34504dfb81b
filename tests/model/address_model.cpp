#include "tests/model/address_model.h"

namespace model {

namespace {

bool isWhite(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The low `bits` bits of value, read as a signed number of that width.
long long toWidth(unsigned long long value, int bits) {
    unsigned long long mask = (1ULL << bits) - 1;
    value &= mask;
    unsigned long long signBit = 1ULL << (bits - 1);
    return (value & signBit) ? (long long)(value | ~mask) : (long long)value;
}

}  // namespace

long long convertNumber(const std::string& text, size_t from, int bits) {
    size_t i = from;
    while (i < text.size() && isWhite(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // 2^64 is a multiple of 2^bits, so wrapping at 64 bits and cutting
    // afterwards gives the same low bits as wrapping at every step.
    unsigned long long value = 0;
    while (i < text.size() && isDigit(text[i])) value = value * 10 + (unsigned)(text[i++] - '0');
    if (negative) value = 0 - value;
    return toWidth(value, bits);
}

Address parseAddress(const std::string& original, int bits, Refusal* why) {
    Refusal dummy;
    Refusal& reason = why ? *why : dummy;
    Address result;

    std::string text = original.substr(0, original.find('\0'));
    size_t start = text.find_first_not_of(' ');
    std::string t = start == std::string::npos ? std::string() : text.substr(start);

    const size_t npos = std::string::npos;
    size_t colon = t.find(':');
    size_t slash = t.find('/');
    size_t at = t.find('@');
    std::string domain = at == npos ? std::string() : t.substr(at + 1);

    if (t.empty()) reason = Refusal::Empty;
    else if (colon != npos && colon + 1 == t.size()) reason = Refusal::NothingAfterColon;
    else if (slash == npos) reason = Refusal::NoSlash;
    else if (slash + 1 == t.size()) reason = Refusal::NothingAfterSlash;
    else if (t[0] == '.') reason = Refusal::LeadingDot;
    else if (t.size() > 99) reason = Refusal::TooLong;
    else if (domain.size() > 8) reason = Refusal::LongDomain;
    else reason = Refusal::None;
    if (reason != Refusal::None) return result;

    result.accepted = true;
    result.zone = colon == npos ? 0 : convertNumber(t, 0, bits);
    result.net = convertNumber(t, colon == npos ? 0 : colon + 1, bits);
    result.node = convertNumber(t, slash + 1, bits);
    // The point counts only when a "." stands right behind the node's digits
    // and something follows that ".".
    size_t afterDigits = slash + 1;
    while (afterDigits < t.size() && isDigit(t[afterDigits])) ++afterDigits;
    if (afterDigits + 1 < t.size() && t[afterDigits] == '.') {
        result.point = convertNumber(t, afterDigits + 1, bits);
    }
    result.domain = domain;
    return result;
}

}  // namespace model
