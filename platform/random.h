// The system's random source, for what must not be guessed or repeated between runs: seeds, tokens, keys.
#pragma once

#include <cstddef>

namespace plat {

// Fills the buffer from the kernel's random source (getrandom), waiting only while the source has not been
// seeded since boot. False when the source cannot be read; the buffer is then not to be used.
bool system_random_bytes(void* buffer, size_t size);

}  // namespace plat
