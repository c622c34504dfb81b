// The run-wide records. All of them live in static storage, zero-filled at
// program start, and are filled once in the course of the run.
#ifndef QUORLIX_CORE_TYPES_H
#define QUORLIX_CORE_TYPES_H

#include "platform/target.h"

enum Flavour : QInt { Hold = 0, Normal = 1, Direct = 2, Crash = 3 };
static_assert(Crash + 1 == limits::flavourCount, "the tables indexed by Flavour");
enum CommandKind : QInt { Poll = 1, Invalid = 255 };

// The limits themselves, each with its reason, are in platform/target.h.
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
    char outboundBase[pathSize];
    QInt primaryOutbound;       // the first configured domain was selected
};

struct DomainEntry {
    char domain[domainSize];
    char outbound[pathSize];
};

struct DomainTable {
    DomainEntry entries[maxDomainEntries];
    QInt entryCount;
};

extern PollRequest pollRequest;
extern DomainTable domainTable;

#endif
