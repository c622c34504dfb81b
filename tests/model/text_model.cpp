/*
 * Builds a domain table from file content held in memory and picks the entry for an address.
 * readTable pulls pieces through readPiece, which takes bytes from nextByte; the position in
 * TextFile carries progress between calls. selectEntry then yields an index, and zoneInBase judges
 * that same index.
 */
#include "tests/model/text_model.h"

namespace model {

namespace {

enum { endOfFile = -1, readError = -2 };

int nextByte(TextFile& file) {
    // Tested before the end of the content, so a failAt equal to the content's size gives an
    // error, not an end of file.
    if (file.failAt >= 0 && file.position >= (size_t)file.failAt) return readError;
    if (file.position >= file.content.size()) return endOfFile;
    return (unsigned char)file.content[file.position++];
}

bool isWhite(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

bool readPiece(TextFile& file, int capacity, std::string* piece) {
    piece->clear();
    while ((int)piece->size() < capacity - 1) {
        int c = nextByte(file);
        // Only one CR goes: CR CR LF leaves CR LF in the piece.
        if (c == '\r') c = nextByte(file);   // dropped; what follows is taken as it is
        if (c == readError) return false;
        if (c == endOfFile || c == 0x1A) break;
        *piece += (char)c;
        if (c == '\n') break;
    }
    return !piece->empty();
}

std::vector<Entry> readTable(const std::string& content, long failAt, bool baseAsWritten) {
    std::vector<Entry> table;
    TextFile file{content, failAt};
    std::string piece;
    bool first = true, longLine = false;
    while (readPiece(file, 250, &piece)) {
        // A piece of 249 characters without a line feed at its end starts a
        // long line; the pieces up to the one that ends it are no entries.
        bool wasLong = longLine;
        // Measured before the byte order mark is removed, so its three bytes count towards the
        // 249.
        longLine = piece.size() == 249 && piece.back() != '\n';
        if (first && piece.compare(0, 3, "\xEF\xBB\xBF") == 0) piece.erase(0, 3);
        first = false;
        if (wasLong || longLine) continue;
        if (table.size() == 25) break;
        if (piece.empty() || piece[0] == '\0' || std::string("\n\r %:;", 6).find(piece[0]) != std::string::npos) continue;
        std::string text = piece.substr(0, piece.find('\0'));
        std::string fields[3];
        size_t at = 0;
        for (std::string& field : fields) {
            while (at < text.size() && isWhite(text[at])) ++at;
            while (at < text.size() && !isWhite(text[at])) field += text[at++];
        }
        Entry entry{upper(fields[0]).substr(0, 8), baseAsWritten ? fields[1] : upper(fields[1])};
        const std::string& zone = fields[2];
        // At most five digits keeps std::stoi in range; "00002" gives 2, while "32768" leaves the
        // zone 0.
        if (!zone.empty() && zone.size() <= 5 && zone.find_first_not_of("0123456789") == std::string::npos &&
            std::stoi(zone) >= 1 && std::stoi(zone) <= 32767) {
            entry.zone = std::stoi(zone);
        }
        table.push_back(entry);
    }
    return table;
}

// A prefix is enough and the first match wins: "BET" finds BETANET, "BETANETX" does not.
int findEntry(const std::vector<Entry>& table, const std::string& domain) {
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].domain.compare(0, domain.size(), domain) == 0 && table[i].domain.size() >= domain.size()) {
            return (int)i;
        }
    }
    return -1;
}

int selectEntry(const std::vector<Entry>& table, int zone, const std::string& domain) {
    if (!domain.empty()) return findEntry(table, domain);
    // Returns 0 even for an empty table, so the index may lie past the end; zoneInBase allows for
    // that.
    if (zone == 0) return 0;
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].zone == zone) return (int)i;
    }
    return table.empty() ? -1 : 0;
}

// For a nonzero zone, index must not be -1. Where the entry names no zone, only entry 0 takes the
// address into its base.
bool zoneInBase(const std::vector<Entry>& table, int index, int zone) {
    if (zone == 0) return true;
    if (index >= (int)table.size() || table[index].zone == 0) return index == 0;
    return zone == table[index].zone;
}

}  // namespace model
