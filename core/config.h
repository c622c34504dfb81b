#ifndef QUORLIX_CORE_CONFIG_H
#define QUORLIX_CORE_CONFIG_H

#include "core/types.h"

// Reads QUORLIX.CTL from programDir (empty, or ending in a backslash) into
// domainTable. A null programDir means the program's directory could not be
// held: the file beside the program cannot be named, and the run ends as for a
// missing file. Ends the run with 1 when the file cannot be opened.
void readConfiguration(const char* programDir);
// Picks outboundBase and primaryOutbound for request's address, or ends the
// run with 97.
void selectOutbound(PollRequest* request);
bool findDomain(const char* domain);

#endif
