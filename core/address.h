#ifndef QUORLIX_CORE_ADDRESS_H
#define QUORLIX_CORE_ADDRESS_H

#include "core/types.h"

// zone:net/node.point@domain, zone, point and domain optional. Lenient: each
// separator counts at its first occurrence anywhere in the text, and numbers
// wrap at the deliverable's width. Returns 1 and fills address (which must
// start zero-filled), or 0 for an illegal text. The domain is stored as typed.
int parseNodeAddress(const char* text, NodeAddress* address);

#endif
