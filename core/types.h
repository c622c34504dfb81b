// The records one run passes from step to step: the request read from the
// command line, the table read from QUORLIX.CTL and the outbound chosen
// from it. A step returns what it made, or fills a record its caller owns
// (the address, the table); no step keeps any of it in a global.
#ifndef QUORLIX_CORE_TYPES_H
#define QUORLIX_CORE_TYPES_H

#include "core/limits.h"
#include "platform/target.h"

enum Flavour : QInt { Hold = 0, Normal = 1, Direct = 2, Crash = 3 };
static_assert(Crash + 1 == limits::flavourCount, "the tables indexed by Flavour");
static_assert(sizeof port::flavourLetters == limits::flavourCount, "one letter for each Flavour");
enum CommandKind : QInt { Poll = 1, Invalid = 255 };

// The limits themselves, each with its reason, are in core/limits.h.
using limits::domainSize;
using limits::maxDomainEntries;
using limits::pathSize;

struct NodeAddress {
    QInt zone;                  // 0: the address named no zone
    QInt net;
    QInt node;
    QInt point;                 // 0: the node itself
    char domain[domainSize];    // empty: no domain
};

struct PollRequest {
    CommandKind command;
    Flavour flavour;
    NodeAddress address;
};

struct DomainEntry {
    char domain[domainSize];
    char outbound[pathSize];
    QInt defaultZone;           // the zone kept in outbound itself; 0: none named
};

// The count first: a run that reads a few entries touches the start of
// the table only.
struct DomainTable {
    QInt entryCount;
    DomainEntry entries[maxDomainEntries];
};

// The outbound base chosen for an address: an entry's outbound in the table
// it was chosen from (or an empty text when the table has no entry), and
// whether the address's zone lies in that directory itself or in the one
// with the zone's extension.
struct SelectedOutbound {
    const char* outboundBase;
    bool zoneInBase;
};

#endif
