// The running game's replay header that the game reads and writes (engine/net/replay_header.h) is the one
// the replays' folder saves and reads: the seed in the start message's bytes 1 to 4, little-endian, the
// frame count, the removed-units flags, the colour order, the settings and the slot records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/net/replay_header.h"
#include "port/replay/port_replay.h"

namespace {

class ReplayHeaderRecord : public ::testing::Test {
protected:
    void         SetUp() override { kept_ = replay_header; }
    void         TearDown() override { replay_header = kept_; }
    ReplayHeader kept_{};
};

TEST_F(ReplayHeaderRecord, TheGameWritesAndReadsTheHeaderTheReplaysSave) {
    EXPECT_EQ(&current_replay_header(), &replay_header) << "one record, not a copy";

    const struct {
        uint32_t seed;
        uint8_t  bytes[4];
    } seeds[] = {
        {0x12345678u, {0x78, 0x56, 0x34, 0x12}}, {0u, {0, 0, 0, 0}}, {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}}};
    for (const auto& c : seeds) {
        replay_header.start_message[0] = kStartMessageId;
        replay_header.start_message[5] = 0xAB;
        set_replay_seed(c.seed);
        EXPECT_EQ(replay_seed(), c.seed);
        EXPECT_EQ(std::memcmp(replay_header.start_message + 1, c.bytes, 4), 0) << c.seed;
        EXPECT_EQ(replay_header.start_message[0], kStartMessageId) << "the id byte stays";
        EXPECT_EQ(replay_header.start_message[5], 0xAB) << "the slot table stays";
    }

    set_replay_frame_count(7535);
    EXPECT_EQ(replay_frame_count(), 7535u);

    const uint8_t removed[8] = {1, 0, 0, 1, 0, 1, 1, 0};
    store_replay_units_removed_flags(removed);
    uint8_t back[8] = {};
    replay_units_removed_flags(back);
    EXPECT_EQ(std::memcmp(back, removed, sizeof back), 0);

    for (int i = 0; i < 8; ++i) {
        replay_header.colours[i]       = 0x100u + static_cast<uint32_t>(i);
        replay_header.slots[i].slot_id = 40 + i;
    }
    replay_header.settings.speed = 4;
    uint32_t colours[8]          = {};
    copy_replay_colors(colours);
    GameSettings settings{};
    PlayerSlot   slots[kClassicPlayerSlots] = {};
    copy_replay_game_info(&settings, slots);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(colours[i], 0x100u + static_cast<uint32_t>(i));
        EXPECT_EQ(slots[i].slot_id, 40 + i);
    }
    EXPECT_EQ(settings.speed, 4);
    EXPECT_EQ(replay_game_speed(), 4) << "the replays read the settings the game copied from";
}

}  // namespace
