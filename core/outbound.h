#ifndef QUORLIX_CORE_OUTBOUND_H
#define QUORLIX_CORE_OUTBOUND_H

#include "core/types.h"

// Builds the outbound directory, point directory and flow file names for
// request's address and flavour under outbound, makes the missing
// directories and creates the empty flow file. Returns when the file was
// created or already there; ends the run with 2 (a directory) or 3 (the flow
// file) otherwise.
void createPollFile(const PollRequest& request, const SelectedOutbound& outbound);

#endif
