// Feeds arbitrary bytes to the storage reader's BLTE decoder and root parser. The first byte chooses
// whether the decoder is told the decoded size (taken from the next two bytes) or not.
#include <cstdint>
#include <string_view>
#include <vector>

#include "port/data/port_cascstore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    const uint64_t       expected = (data[0] & 1) ? uint64_t(data[1] | (data[2] << 8)) : UINT64_MAX;
    std::vector<uint8_t> out;
    CascStore::decode_blte(data + 3, size - 3, expected, out, nullptr);
    std::vector<std::pair<std::string, CascKey>> names;
    CascStore::parse_root(std::string_view(reinterpret_cast<const char*>(data + 3), size - 3), names,
                          nullptr);
    return 0;
}
