// The IDEA block cipher (64-bit blocks, 128-bit key, 8 rounds and the output step, 52 16-bit subkeys), in
// the encryption direction only: the cheat codes are recognised by a one-way digest built on it, so nothing
// here ever deciphers. Words are big-endian as the cipher's definition has them, so the published test
// vectors hold byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kIdeaSubkeys = 52;

struct IdeaKeySchedule {
    uint16_t subkeys[kIdeaSubkeys];
};

// idea_expand_key: the 52 encryption subkeys of a 16-byte key.
void idea_expand_key(const uint8_t key[16], IdeaKeySchedule* out);
// idea_encrypt_block: one 8-byte block through the 8 rounds and the output step.
void idea_encrypt_block(const IdeaKeySchedule& schedule, const uint8_t in[8], uint8_t out[8]);
// idea_cbc_digest: the last block of the data enciphered in CBC mode from a zero block, the last block
// padded with zero bytes; no data gives the zero block.
void idea_cbc_digest(const IdeaKeySchedule& schedule, const uint8_t* data, size_t size, uint8_t out[8]);
// idea_clear: wipes a schedule so that no key stays in memory after use.
void idea_clear(IdeaKeySchedule* schedule);
