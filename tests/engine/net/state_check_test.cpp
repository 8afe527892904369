// The state checks' records and commands: the kind schedule, the check value over synchronised state only,
// and the comparison of a received command with this copy's record.
#include <gtest/gtest.h>

#include <vector>

#include "engine/game/game_setup.h"
#include "engine/net/StateCheck.h"
#include "engine/net/TurnBuffer.h"
#include "engine/svc/svc_map.h"
#include "engine/svc/svc_net.h"

namespace {

uint32_t rol3(uint32_t v) {
    return v << 3 | v >> 29;
}

class StateChecks : public ::testing::Test {
protected:
    void SetUp() override {
        set_map_size(4, 2);
        map_tile_flags = {0x40000001, 2, 3, 4, 0x10, 0x20, 0x30, 0x40};
        set_turn_buffer_limit(kTurnBufferRoom);
        empty_turn_buffer();
    }
    void TearDown() override {
        multiplayer_game  = false;
        local_player_slot = 0;
        map_tile_flags.clear();
        set_map_size(0, 0);
        empty_turn_buffer();
    }

    static uint32_t row_hash(int row) {
        uint32_t t = 0;
        for (int x = 0; x < 4; ++x) {
            t = rol3(t ^ (map_tile_flags[row * 4 + x] & 0xBFFFFFFF));
        }
        return t;
    }
    static uint16_t fold(uint32_t v) { return static_cast<uint16_t>((v >> 16) ^ v); }

    // The command queued for the current record.
    static std::vector<uint8_t> queued() {
        empty_turn_buffer();
        queue_state_check();
        return std::vector<uint8_t>(turn_buffer.bytes, turn_buffer.bytes + turn_buffer.fill);
    }
};

TEST_F(StateChecks, OneCopyKeepsKindZeroAndSeveralAlternateResourcesAndUnits) {
    reset_state_checks();
    // Kind 0: the value is the ring slot folded with the tile row, one row per record.
    for (int n = 1; n <= 18; ++n) {
        const StateCheckRecord& r = state_check_record(state_check_ring_slot());
        EXPECT_EQ(state_check_ring_slot(), n % 16);
        EXPECT_EQ(r.kind, 0);
        EXPECT_EQ(r.check_value, fold(row_hash((n - 1) % 2) ^ static_cast<uint32_t>(n % 16))) << n;
        make_state_check();
    }
    multiplayer_game = true;
    reset_state_checks();
    std::vector<int> kinds;
    for (int n = 0; n < 5; ++n) {
        kinds.push_back(state_check_record(state_check_ring_slot()).kind);
        make_state_check();
    }
    EXPECT_EQ(kinds, (std::vector<int>{2, 1, 2, 1, 2}));
}

TEST_F(StateChecks, TheCommandCarriesTheRecordAndOnlyItsOwnRecordPasses) {
    multiplayer_game = true;
    reset_state_checks();
    const std::vector<uint8_t> command = queued();
    ASSERT_EQ(command.size(), 7u);
    const StateCheckRecord& r = state_check_record(1);
    EXPECT_EQ(command[0], 0x37);
    EXPECT_EQ(command[1], 1 * 16 + 2);
    EXPECT_EQ(command[2] | command[3] << 8, r.check_value);
    EXPECT_TRUE(check_state_record(command.data()));
    const struct {
        const char* what;
        int         at;
        uint8_t     value;
    } spoiled[] = {
        {"another value", 2, static_cast<uint8_t>(command[2] ^ 1)},
        {"another kind", 1, static_cast<uint8_t>(command[1] ^ 3)},
        {"another ring slot", 1, static_cast<uint8_t>(command[1] + 16)},
    };
    for (const auto& s : spoiled) {
        std::vector<uint8_t> c = command;
        c[s.at]                = s.value;
        EXPECT_FALSE(check_state_record(c.data())) << s.what;
    }
    // Records stay for 16 turns: a check sent a few turns ago still finds its record.
    for (int n = 0; n < 3; ++n) {
        make_state_check();
    }
    EXPECT_TRUE(check_state_record(command.data()));
    // Every received check is counted, as it matched or not, until the next game's reset.
    EXPECT_EQ(state_check_counts().matched, 2u);
    EXPECT_EQ(state_check_counts().failed, 3u);
    reset_state_checks();
    EXPECT_EQ(state_check_counts().matched, 0u);
    EXPECT_EQ(state_check_counts().failed, 0u);
}

TEST_F(StateChecks, WhatOnlyOneCopyShowsNeverEntersTheRecord) {
    multiplayer_game = true;
    const struct {
        const char* what;
        void (*change)();
    } views[] = {
        {"another local player", [] { local_player_slot = 3; }},
        {"the display-only tile bit", [] { map_tile_flags[1] |= 0x40000000; }},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.what);
        local_player_slot = 0;
        map_tile_flags    = {0x40000001, 2, 3, 4, 0x10, 0x20, 0x30, 0x40};
        reset_state_checks();
        make_state_check();
        make_state_check();
        const std::vector<uint8_t> mine = queued();
        v.change();
        reset_state_checks();
        make_state_check();
        make_state_check();
        EXPECT_EQ(queued(), mine);
    }
    // A tile's synchronised flags do enter it.
    map_tile_flags = {0x40000001, 2, 3, 4, 0x10, 0x20, 0x30, 0x40};
    reset_state_checks();
    const std::vector<uint8_t> before = queued();
    map_tile_flags[2] ^= 0x100;
    reset_state_checks();
    EXPECT_NE(queued(), before);
}

}  // namespace
