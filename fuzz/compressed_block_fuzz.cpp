// Feeds arbitrary bytes to the compressed block reader. The first two bytes choose the expected size, so
// that the fuzzer reaches multi-piece blocks; the rest is the block as a file would hold it.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/base/compress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    size_t expected = 1 + (data[0] | (data[1] << 8)) % (3 * kCompressedPieceSize);
    FILE*  file     = fmemopen(const_cast<uint8_t*>(data + 2), size - 2, "rb");
    if (file == nullptr) {
        return 0;
    }
    std::vector<uint8_t> dest(expected);
    read_compressed_block(dest.data(), dest.size(), file);
    std::fclose(file);
    return 0;
}
