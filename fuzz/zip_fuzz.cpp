// Feeds arbitrary bytes to the zip reader as an archive held in memory, extracting every entry it lists.
#include <cstdint>
#include <vector>

#include "port/data/port_zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PortZip             zip{data, data + size};
    std::vector<PortZipEntry> entries;
    zip_read_directory(zip, entries);
    std::vector<uint8_t> bytes;
    for (const auto& entry : entries) {
        // Sizes up to the reader's cap are allowed; keep the fuzzer's memory bounded all the same.
        if (entry.size <= (16u << 20)) {
            zip_extract(zip, entry, bytes);
        }
    }
    return 0;
}
