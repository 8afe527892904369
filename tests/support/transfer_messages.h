// The file transfer's messages as another player sends them (engine/net/fd.h's layouts), for tests that
// play that player: an offer of a file and a chunk of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/fd.h"
#include "tests/support/little_endian.h"

namespace transfer_messages {

using Bytes = std::vector<uint8_t>;

inline Bytes offer_message(uint8_t id, uint32_t size, uint32_t checksum, const std::string& name) {
    Bytes m = {kFdOffer, id};
    test_support::append32(m, size);
    test_support::append32(m, checksum);
    m.insert(m.end(), name.begin(), name.end());
    m.push_back(0);
    return m;
}

// The n bytes of the file from position, sent by the file's source.
inline Bytes chunk_message(uint8_t id, uint8_t source, uint32_t position, const Bytes& file, uint32_t n) {
    Bytes m = {kFdChunk, id, source};
    test_support::append32(m, position);
    test_support::append16(m, n);
    m.insert(m.end(), file.begin() + position, file.begin() + position + n);
    return m;
}

}  // namespace transfer_messages
