// Feeds arbitrary bytes to the resource reader of program files (the language library) and asks for what
// the engine asks for: string tables, dialogs and accelerators by number, a resource named by text, and
// each found resource's bytes in place, touched end to end so that a bad size shows as a report.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "port/formats/port_pe_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PortPeResources resources;
    std::string     error;
    if (!resources.open(std::vector<uint8_t>(data, data + size), &error)) {
        return 0;
    }
    volatile uint8_t sum = 0;
    std::string      text;
    for (uint32_t id = 0; id < 64; ++id) {
        resources.string_resource(id, &text);
    }
    resources.string_resource(0xFFFF, &text);
    for (uint32_t type : {kPeResourceDialog, kPeResourceString, kPeResourceAccelerator}) {
        for (uint32_t name : {1u, 2u, 101u, 106u, 112u}) {
            uint32_t length = 0;
            if (const uint8_t* bytes = resources.view(PePortKey::of(type), PePortKey::of(name), &length);
                bytes != nullptr && length > 0) {
                sum = sum + bytes[0] + bytes[length - 1];
            }
            std::vector<uint8_t> copy;
            resources.find(PePortKey::of(type), PePortKey::of(name), &copy);
        }
    }
    std::vector<uint8_t> named;
    resources.find(PePortKey::of("TEXTS"), PePortKey::of("MAIN"), &named);
    if (size >= 2) {
        utf16_to_utf8(data, size / 2);
    }
    return 0;
}
