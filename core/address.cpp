#include "core/address.h"

#include "core/text.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal with optional sign after white space; cannot fail (no digits: 0)
// and works modulo the deliverable's width.
QInt toNumber(const char* p) {
    while (isWhiteSpace(*p)) ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    QUInt value = 0;
    for (; isDigit(*p); ++p) value = (QUInt)(value * 10u + (QUInt)(*p - '0'));
    if (negative) value = (QUInt)(0u - value);
    return (QInt)value;
}

}  // namespace

int parseNodeAddress(const char* text, NodeAddress* address) {
    while (*text == ' ') ++text;
    if (!*text) {
        address->zone = address->net = address->node = address->point = 0;
        return 0;
    }
    // A longer text is refused rather than cut: a cut address could name
    // another node or another network's domain.
    if (textLength(text) >= limits::addressTextSize) return 0;

    const char* netText = text;
    if (const char* colon = findChar(text, ':')) {
        address->zone = toNumber(text);
        netText = colon + 1;
    }
    if (!*netText) return 0;
    const char* slash = findChar(text, '/');
    if (!slash) return 0;
    address->net = toNumber(netText);

    const char* nodeText = slash + 1;
    if (!*nodeText || text[0] == '.') return 0;
    address->node = toNumber(nodeText);

    const char* p = nodeText;
    while (isDigit(*p)) ++p;
    address->point = 0;
    if (*p == '.' && p[1]) address->point = toNumber(p + 1);

    address->domain[0] = '\0';
    const char* at = findChar(text, '@');
    // A domain too long for its field is refused for the same reason.
    if (at && at[1] && !copyText(address->domain, domainSize, at + 1)) return 0;
    return 1;
}
