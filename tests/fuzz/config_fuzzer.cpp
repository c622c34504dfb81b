// The text-mode line reader and the configuration reader on any file content.
//
// Input: byte 0 sets how many bytes one system read hands back (short reads
// exercise the refills), byte 1 the capacity for the reader on its own, bytes
// 2 and 3 an offset at which reading fails (when the top bit of byte 2 is
// set), byte 4 which domain is looked up; the rest is the file.
//
// The reader must deliver exactly the pieces of the plain model, within its
// buffer; readConfiguration must build exactly the model's table, close its
// file, and selectOutbound must pick the model's entry or end with 97.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/config.h"
#include "core/types.h"
#include "platform/platform.h"
#include "tests/model/text_model.h"
#include "tests/unit/fake_system.h"
#include "tests/unit/test_support.h"

namespace {

const char* const configPath = "C:\\Q\\QUORLIX.CTL";

using Table = std::vector<model::Entry>;

void putFile(const std::string& content, long readLimit, long failAt) {
    fake::reset();
    fake::Entry& entry = fake::files[configPath];
    entry.content = content;
    entry.readLimit = readLimit;
    entry.failReadAt = failAt;
}

// The field as a string, after making sure it ends within its size.
std::string field(const char* bytes, size_t size) {
    const void* end = std::memchr(bytes, '\0', size);
    if (!end) fake::fault("field without its terminator");
    return std::string(bytes, (const char*)end - bytes);
}

void checkReader(const std::string& content, long readLimit, long failAt, int capacity) {
    putFile(content, readLimit, failAt);
    FileHandle file = openTextFile(configPath);
    if (!file) fake::fault("openTextFile failed");
    model::TextFile expectedFile{content, failAt};
    std::string expected;
    // Every call that delivers a piece consumes a byte, so this many calls
    // reach the end whatever the content.
    for (size_t call = 0; call < content.size() + 3; ++call) {
        char* buffer = new char[capacity];   // exactly the capacity: overruns show
        std::memset(buffer, 0x55, capacity);
        bool got = readTextLine(file, buffer, (QInt)capacity);
        bool want = model::readPiece(expectedFile, capacity, &expected);
        if (got != want) fake::fault("readTextLine result differs from the model");
        if (got && (std::memcmp(buffer, expected.data(), expected.size()) != 0 ||
                    buffer[expected.size()] != '\0')) {
            fake::fault("readTextLine piece differs from the model");
        }
        delete[] buffer;
    }
    closeFile(file);
    if (fake::openCount() != 0) fake::fault("file left open after closeFile");
}

// What selectOutbound picks for the address, or nothing when it ends the
// run with 97.
struct Selected {
    bool selected;
    std::string base;
    bool inBase;
};

Selected selectWith(const DomainTable& table, QInt zone, const std::string& domain) {
    NodeAddress address = {};
    address.zone = zone;
    std::memcpy(address.domain, domain.data(), domain.size());
    fake::console.clear();
    fake::exitArmed = true;
    if (setjmp(fake::exitJump) == 0) {
        SelectedOutbound chosen = selectOutbound(table, address);
        fake::exitArmed = false;
        const char* end = (const char*)std::memchr(chosen.outboundBase, '\0', pathSize);
        if (!end) fake::fault("outboundBase without its terminator");
        return {true, std::string(chosen.outboundBase, end), chosen.zoneInBase};
    }
    if (fake::exitCode != 97 || fake::console != domainMissing) {
        fake::fault("selectOutbound ended other than with 97 and its messages");
    }
    return {false, "", false};
}

void checkSelection(const DomainTable& read, const Table& table, QInt zone, const std::string& domain) {
    int index = model::selectEntry(table, zone, domain);
    Selected chosen = selectWith(read, zone, domain);
    if (chosen.selected != (index >= 0)) fake::fault("selectOutbound chose where the model did not, or back");
    if (!chosen.selected) return;
    std::string expected = index < (int)table.size() ? table[index].outbound : std::string();
    if (chosen.base != expected) fake::fault("outboundBase differs from the model's entry");
    if (chosen.inBase != model::zoneInBase(table, index, zone)) fake::fault("zoneInBase differs from the model");
}

void checkConfiguration(const std::string& content, long readLimit, long failAt, uint8_t pick) {
    putFile(content, readLimit, failAt);
    static DomainTable domainTable;
    domainTable = DomainTable();
    fake::exitArmed = true;
    if (setjmp(fake::exitJump) != 0) fake::fault("readConfiguration ended the run");
    readConfiguration("C:\\Q\\", &domainTable);
    fake::exitArmed = false;
    if (fake::openCount() != 0) fake::fault("configuration file left open");

    Table table = model::readTable(content, failAt, asWritten);
    if (domainTable.entryCount != (QInt)table.size()) fake::fault("entryCount differs from the model");
    for (int i = 0; i < maxDomainEntries; ++i) {
        const DomainEntry& entry = domainTable.entries[i];
        std::string domain = field(entry.domain, sizeof entry.domain);
        std::string outbound = field(entry.outbound, sizeof entry.outbound);
        if (i < (int)table.size()) {
            if (domain != table[i].domain || outbound != table[i].outbound || entry.defaultZone != table[i].zone) {
                fake::fault("entry " + std::to_string(i) + " differs from the model");
            }
        } else {
            static const DomainEntry empty = {};
            if (std::memcmp(&entry, &empty, sizeof entry) != 0) fake::fault("entry past the count not zero");
        }
    }

    checkSelection(domainTable, table, 0, "ANY");
    checkSelection(domainTable, table, 1, "");
    checkSelection(domainTable, table, -1, "NOSUCH");
    if (!table.empty()) {
        const model::Entry& entry = table[pick % table.size()];
        checkSelection(domainTable, table, 2, entry.domain.substr(0, pick % 9));
        checkSelection(domainTable, table, 3, (entry.domain + "X").substr(0, 8));
        if (entry.zone) checkSelection(domainTable, table, (QInt)entry.zone, entry.domain);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5 || size > 8192) return 0;
    long readLimit = data[0] % 130;   // 0: as much as asked for
    int capacity = 1 + data[1];
    long failAt = (data[2] & 0x80) ? (long)(((data[2] & 0x7F) << 8) | data[3]) : -1;
    std::string content((const char*)data + 5, size - 5);

    checkReader(content, readLimit, failAt, capacity);
    checkReader(content, readLimit, failAt, 250);   // the configuration reader's capacity
    checkConfiguration(content, readLimit, failAt, data[4]);
    return 0;
}
