// Plain readings of the text-mode line reader and of the configuration table
// it feeds, for the fuzz targets to hold the real ones against. They work on
// the whole file content in memory, byte by byte, with no buffer of their own.
#ifndef QUORLIX_TESTS_MODEL_TEXT_MODEL_H
#define QUORLIX_TESTS_MODEL_TEXT_MODEL_H

#include <string>
#include <utility>
#include <vector>

namespace model {

struct TextFile {
    std::string content;
    long failAt = -1;       // reading the byte at this offset fails
    size_t position = 0;
};

// One readTextLine call with this capacity: true and the piece (the NULs it
// holds included), or false at the end of the file, at a Ctrl-Z before any
// character, or on a read error.
bool readPiece(TextFile& file, int capacity, std::string* piece);

struct Entry {
    std::string domain, outbound;
    int zone = 0;   // the default zone its third field names, 0 for none
};

// The DomainTable that QUORLIX.CTL with this content gives: domain and
// outbound of each entry, the domain upper-cased and cut to its first 8, the
// outbound upper-cased too unless baseAsWritten (Unix, Windows), and the
// default zone.
std::vector<Entry> readTable(const std::string& content, long failAt, bool baseAsWritten);

// The entry that findDomain selects for domain: its index, or -1.
int findEntry(const std::vector<Entry>& table, const std::string& domain);

// Whether an address of this zone that selected table entry index goes into
// that entry's base itself (no zone extension).
bool zoneInBase(const std::vector<Entry>& table, int index, int zone);

}  // namespace model

#endif
