#include "base/idea.h"

#include <cstring>

namespace {

// Multiplication modulo 65537, where the word 0 stands for 65536 (so every word has an inverse).
uint16_t mul(uint16_t a, uint16_t b) {
    const uint32_t x = a != 0 ? a : 0x10000u;
    const uint32_t y = b != 0 ? b : 0x10000u;
    const uint64_t p = static_cast<uint64_t>(x) * y % 0x10001u;
    return static_cast<uint16_t>(p);
}

uint16_t word_at(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

void put_word(uint8_t* p, uint16_t w) {
    p[0] = static_cast<uint8_t>(w >> 8);
    p[1] = static_cast<uint8_t>(w);
}

}  // namespace

void idea_expand_key(const uint8_t key[16], IdeaKeySchedule* out) {
    // Each group of eight subkeys is the 128-bit key rotated left by 25 bits more than the group before.
    uint8_t k[16];
    std::memcpy(k, key, sizeof k);
    for (int i = 0; i < kIdeaSubkeys; ++i) {
        const int in_group = i % 8;
        if (i > 0 && in_group == 0) {
            uint8_t r[16];
            for (int b = 0; b < 16; ++b) {
                // A 25-bit rotation: 3 whole bytes and 1 bit.
                const uint8_t hi = k[(b + 3) % 16];
                const uint8_t lo = k[(b + 4) % 16];
                r[b]             = static_cast<uint8_t>(hi << 1 | lo >> 7);
            }
            std::memcpy(k, r, sizeof k);
        }
        out->subkeys[i] = word_at(k + 2 * in_group);
    }
    std::memset(k, 0, sizeof k);
}

void idea_encrypt_block(const IdeaKeySchedule& schedule, const uint8_t in[8], uint8_t out[8]) {
    const uint16_t* z  = schedule.subkeys;
    uint16_t        x1 = word_at(in), x2 = word_at(in + 2), x3 = word_at(in + 4), x4 = word_at(in + 6);
    for (int round = 0; round < 8; ++round, z += 6) {
        x1         = mul(x1, z[0]);
        x2         = static_cast<uint16_t>(x2 + z[1]);
        x3         = static_cast<uint16_t>(x3 + z[2]);
        x4         = mul(x4, z[3]);
        uint16_t t = mul(static_cast<uint16_t>(x1 ^ x3), z[4]);
        uint16_t u = mul(static_cast<uint16_t>((x2 ^ x4) + t), z[5]);
        t          = static_cast<uint16_t>(t + u);
        x1 ^= u;
        x4 ^= t;
        const uint16_t swapped = static_cast<uint16_t>(x2 ^ t);
        x2                     = static_cast<uint16_t>(x3 ^ u);
        x3                     = swapped;
    }
    // The output step undoes the last round's swap of the middle words.
    put_word(out, mul(x1, z[0]));
    put_word(out + 2, static_cast<uint16_t>(x3 + z[1]));
    put_word(out + 4, static_cast<uint16_t>(x2 + z[2]));
    put_word(out + 6, mul(x4, z[3]));
}

void idea_cbc_digest(const IdeaKeySchedule& schedule, const uint8_t* data, size_t size, uint8_t out[8]) {
    uint8_t chain[8] = {};
    for (size_t at = 0; at < size; at += 8) {
        uint8_t block[8] = {};
        std::memcpy(block, data + at, size - at < 8 ? size - at : 8);
        for (int i = 0; i < 8; ++i) {
            block[i] ^= chain[i];
        }
        idea_encrypt_block(schedule, block, chain);
    }
    std::memcpy(out, chain, sizeof chain);
}

void idea_clear(IdeaKeySchedule* schedule) {
    // Through a volatile pointer, so that the wipe of a schedule about to die is not optimised away.
    volatile uint16_t* p = schedule->subkeys;
    for (int i = 0; i < kIdeaSubkeys; ++i) {
        p[i] = 0;
    }
}
