#include "tests/model/text_model.h"

namespace model {

namespace {

enum { endOfFile = -1, readError = -2 };

int nextByte(TextFile& file) {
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
        if (c == '\r') c = nextByte(file);   // dropped; what follows is taken as it is
        if (c == readError) return false;
        if (c == endOfFile || c == 0x1A) break;
        *piece += (char)c;
        if (c == '\n') break;
    }
    return !piece->empty();
}

std::vector<std::pair<std::string, std::string>> readTable(const std::string& content, long failAt,
                                                           bool baseAsWritten) {
    std::vector<std::pair<std::string, std::string>> table;
    TextFile file{content, failAt};
    std::string piece;
    while (readPiece(file, 250, &piece) && table.size() < 25) {
        if (std::string("\n\r %:;", 6).find(piece[0]) != std::string::npos || piece[0] == '\0') continue;
        std::string text = piece.substr(0, piece.find('\0'));
        std::string fields[2];
        size_t at = 0;
        for (std::string& field : fields) {
            while (at < text.size() && isWhite(text[at])) ++at;
            while (at < text.size() && !isWhite(text[at])) field += text[at++];
        }
        table.push_back({upper(fields[0]).substr(0, 8), baseAsWritten ? fields[1] : upper(fields[1])});
    }
    return table;
}

int findEntry(const std::vector<std::pair<std::string, std::string>>& table, const std::string& domain) {
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].first.compare(0, domain.size(), domain) == 0 && table[i].first.size() >= domain.size()) {
            return (int)i;
        }
    }
    return -1;
}

}  // namespace model
