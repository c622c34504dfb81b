// parseNodeAddress on any bytes: nothing written outside the record, and the
// same verdict and fields as the plain model in tests/model.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/address.h"
#include "tests/model/address_model.h"
#include "tests/unit/fake_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The text lives in a block of exactly its own size, so that reading one
    // byte past its NUL is caught.
    std::string input((const char*)data, size);
    std::string text = input.substr(0, input.find('\0'));
    char* argument = new char[text.size() + 1];
    std::memcpy(argument, text.c_str(), text.size() + 1);

    NodeAddress* address = new NodeAddress();
    int result = parseNodeAddress(argument, address);
    delete[] argument;

    model::Address expected = model::parseAddress(text, QUORLIX_INT_BITS);
    if (result != 0 && result != 1) fake::fault("result neither 0 nor 1");
    if (result != (expected.accepted ? 1 : 0)) {
        fake::fault(std::string("verdict differs from the model for \"") + text + "\"");
    }
    if (result) {
        if (std::memchr(address->domain, '\0', sizeof address->domain) == nullptr) {
            fake::fault("domain without its terminator");
        }
        if (address->zone != expected.zone || address->net != expected.net ||
            address->node != expected.node || address->point != expected.point ||
            address->domain != expected.domain) {
            fake::fault(std::string("fields differ from the model for \"") + text + "\"");
        }
    }
    delete address;
    return 0;
}
