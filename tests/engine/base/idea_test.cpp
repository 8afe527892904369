#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/idea.h"

namespace {

const uint8_t kKey[16] = {0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04,
                          0x00, 0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x08};

TEST(Idea, ThePublishedTestVector) {
    // The cipher's designers' example: key 1..8, plain text 0..3, cipher text 11FB ED2B 0198 6DE5, with the
    // first subkeys the key itself and the ninth the key rotated by 25 bits.
    IdeaKeySchedule schedule;
    idea_expand_key(kKey, &schedule);
    EXPECT_EQ(schedule.subkeys[0], 0x0001);
    EXPECT_EQ(schedule.subkeys[7], 0x0008);
    EXPECT_EQ(schedule.subkeys[8], 0x0400);
    EXPECT_EQ(schedule.subkeys[9], 0x0600);
    const uint8_t plain[8]    = {0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03};
    const uint8_t expected[8] = {0x11, 0xFB, 0xED, 0x2B, 0x01, 0x98, 0x6D, 0xE5};
    uint8_t       out[8];
    idea_encrypt_block(schedule, plain, out);
    EXPECT_EQ(std::memcmp(out, expected, 8), 0);
    idea_clear(&schedule);
    for (uint16_t k : schedule.subkeys) {
        EXPECT_EQ(k, 0);
    }
}

TEST(Idea, TheChainedDigestPadsAndChains) {
    IdeaKeySchedule schedule;
    idea_expand_key(kKey, &schedule);
    uint8_t digest[8];
    idea_cbc_digest(schedule, nullptr, 0, digest);
    EXPECT_EQ(std::memcmp(digest, "\0\0\0\0\0\0\0\0", 8), 0) << "no data is the zero block";

    // Eleven bytes: E(E(b1) ^ (b2 padded with zero bytes)).
    const uint8_t data[11] = {'v', 'a', 'n', 't', 'r', 'e', 'l', 'l', 'r', 'i', 'm'};
    uint8_t       first[8], second[8] = {'r', 'i', 'm'}, expected[8];
    idea_encrypt_block(schedule, data, first);
    for (int i = 0; i < 8; ++i) {
        second[i] ^= first[i];
    }
    idea_encrypt_block(schedule, second, expected);
    idea_cbc_digest(schedule, data, sizeof data, digest);
    EXPECT_EQ(std::memcmp(digest, expected, 8), 0);

    // One byte changed in the first block changes the digest (the chain carries it).
    uint8_t changed[11];
    std::memcpy(changed, data, sizeof changed);
    changed[0] = 'V';
    uint8_t other[8];
    idea_cbc_digest(schedule, changed, sizeof changed, other);
    EXPECT_NE(std::memcmp(digest, other, 8), 0);
}

}  // namespace
