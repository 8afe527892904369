// The state checks' records and commands: the kind schedule, the check value over synchronised state only,
// and the comparison of a received command with this copy's record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/game/game_setup.h"
#include "engine/world/map_state.h"
#include "engine/net/StateCheck.h"
#include "engine/net/TurnBuffer.h"
#include "engine/units/core/CUnitSelect.h"
#include "tests/support/unit_scene.h"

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

namespace {

using unit_scene::kSoldier;

// The sprite rows on a 64 x 64 map of units: each unit's sprite with a visibility byte of the test's.
class SpriteRowChecks : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        multiplayer_game = true;
    }
    void TearDown() override {
        clear_acting_player();
        multiplayer_game  = false;
        local_player_slot = 0;
        empty_turn_buffer();
    }

    // A unit of slot 1 in the middle of tile row `row`, its sprite seen by `visibility`.
    static CUnit* unit_in_row(int row, int column, uint8_t visibility) {
        CUnit* u = create_unit(kSoldier, column * 32 + 16, row * 32 + 16, 1);
        EXPECT_NE(u, nullptr);
        if (u != nullptr) {
            u->sprite->visibility = visibility;
        }
        return u;
    }

    // The record `turns` turns after the game's reset, made as the copy of `slot`, and its command.
    static std::vector<uint8_t> command_after(int turns, int slot) {
        local_player_slot = slot;
        reset_state_checks();
        for (int n = 0; n < turns; ++n) {
            make_state_check();
        }
        empty_turn_buffer();
        queue_state_check();
        return std::vector<uint8_t>(turn_buffer.bytes, turn_buffer.bytes + turn_buffer.fill);
    }

    // Whether this copy, as the copy of `slot`, takes a command that the player of `acting` sent.
    static bool takes(const std::vector<uint8_t>& command, int turns, int slot, int acting) {
        command_after(turns, slot);
        set_acting_player(acting);
        const bool taken = check_state_record(command.data());
        clear_acting_player();
        return taken;
    }

    unit_scene::Scene scene_;
};

// Every unit in play counts in its row's byte, over the whole map and not the rows a view shows; drawing,
// the display's own row table and the local player change nothing in the record.
TEST_F(SpriteRowChecks, TheRowsHoldEveryUnitOfTheMapWhateverTheCopyShowsOrDraws) {
    unit_in_row(0, 3, 0x01);
    unit_in_row(0, 9, 0x06);
    unit_in_row(20, 4, 0x80);
    unit_in_row(62, 60, 0x2A);
    unit_in_row(62, 10, 0x2A);
    const std::vector<uint8_t> mine          = command_after(0, 0);
    const StateCheckRecord     r             = state_check_record(state_check_ring_slot());
    uint8_t                    expected[256] = {};
    expected[0]                              = 0x01 ^ 0x06;
    expected[20]                             = 0x80;
    expected[62] = 0;  // the two alike cancel
    EXPECT_EQ(std::memcmp(r.row_table, expected, sizeof expected), 0);
    EXPECT_EQ(r.start_row, 0u);
    EXPECT_EQ(mine[4], fold_sprite_rows(expected, 0, 0));
    EXPECT_NE(mine[4], 0) << "slot 0's bit in row 0 folds into something";

    // The display's own row table over a few rows, and the screen positions of the drawn rows.
    mark_digest_sprite(unit_by_index(1)->sprite->sprite_id);
    request_visibility_digest();
    collect_visible_sprites(18, 30);
    sprite_update_rows_screen_positions(18, 30);
    clear_digest_marks();
    EXPECT_EQ(command_after(0, 0), mine) << "drawing a few rows";
    command_after(0, 5);
    EXPECT_EQ(std::memcmp(state_check_record(state_check_ring_slot()).row_table, expected, sizeof expected),
              0)
        << "another local player";
    EXPECT_TRUE(takes(mine, 0, 5, 0)) << "a copy of another player takes slot 0's check";
}

// A copy whose sprites' visibility differs in its own player's bit fails the check of the turn whose band of
// 14 rows holds the difference; other players' bits, rows outside the band and slots without a visibility
// bit do not decide a turn's check.
TEST_F(SpriteRowChecks, ACopyThatSeesWhatItsPlayerDoesNotIsFoundInItsBand) {
    CUnit* near = unit_in_row(13, 3, 0x00);
    CUnit* far  = unit_in_row(40, 3, 0x00);
    struct Case {
        const char* what;
        CUnit*      unit;
        uint8_t     sender_sees;
        int         sender;
        int         turns;  // after the reset: the band starts at this tile row
        bool        taken;
    };
    const Case cases[] = {
        {"its own bit in the band's last row", near, 0x04, 2, 0, false},
        {"another player's bit in the band", near, 0x08, 2, 0, true},
        {"its own bit above the band", near, 0x04, 2, 14, true},
        {"its own bit below the band", far, 0x04, 2, 0, true},
        {"its own bit when the band reaches its row", far, 0x04, 2, 40 - 13, false},
        {"its own bit in the band's first row", far, 0x04, 2, 40, false},
        {"its own bit past the band", far, 0x04, 2, 41, true},
        {"slot 7's bit", near, 0x80, 7, 0, false},
        {"a slot without a visibility bit", near, 0xFF, 9, 0, true},
        {"a slot without a visibility bit, far beyond", near, 0xFF, 63, 0, true},
    };
    for (const Case& c : cases) {
        const int turns                 = c.turns;
        c.unit->sprite->visibility      = c.sender_sees;
        const std::vector<uint8_t> sent = command_after(turns, c.sender);
        c.unit->sprite->visibility      = 0x00;
        EXPECT_EQ(takes(sent, turns, 0, c.sender), c.taken) << c.what;
        // The receiver that sees alike takes it.
        c.unit->sprite->visibility = c.sender_sees;
        EXPECT_TRUE(takes(sent, turns, 0, c.sender)) << c.what << ", seen alike";
        c.unit->sprite->visibility = 0x00;
    }
}

}  // namespace
