#ifndef QUORLIX_CORE_CONFIG_H
#define QUORLIX_CORE_CONFIG_H

#include "core/types.h"

// Reads QUORLIX.CTL from programDir (empty, or ending in the port's
// separator) into table, which the caller owns (it is larger than the DOS
// stack can spare); entries past the count it sets are left as they were.
// A null programDir means the program's directory could not be held: the
// file beside the program cannot be named, and the run ends as for a
// missing file. Ends the run with 1 when the file cannot be opened.
void readConfiguration(const char* programDir, DomainTable* table);
// The same, for the directory of the first directoryLength bytes of
// directory (the program's path, of which the run takes the directory
// where it stands; null as programDir is).
void readConfigurationIn(const char* directory, int directoryLength, DomainTable* table);
// The outbound base for address, taken from table, or ends the run with 97.
// A domain selects the first entry it abbreviates, or none (97); a zone
// without a domain the first entry whose default zone it is, else the first
// entry (97 when the table is empty); neither, the first entry. The result
// points into table. The zone lies in the base itself when it is 0 or the
// entry's default zone, or, for an entry without one, when the entry is the
// first.
SelectedOutbound selectOutbound(const DomainTable& table, const NodeAddress& address);

#endif
