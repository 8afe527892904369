// The extended players: a map's VQPL and VQRG bodies, the start filter, the slot colours from the map and
// from the set-up, the set-up rows and the unit capacity a game's players and rules give.
#include "port/data/port_players.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/engine_capacities.h"
#include "engine/base/local_player.h"
#include "engine/units/record/PlayerTables.h"
#include "port/base/port_rules.h"
#include "port/looks/port_player_colours.h"
#include "port/start/port_demo_game.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_colours.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// Appends a number low byte first: 9 goes out as 09 00 00 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int b = 0; b < 4; ++b) {
        out.push_back(static_cast<uint8_t>(v >> (8 * b)));
    }
}

// A section body: version, slot count, then `entries` entries of 4 bytes (each slot's from `entry`).
std::vector<uint8_t> body(uint32_t version, uint32_t slots, size_t entries,
                          const std::vector<std::pair<int, std::array<uint8_t, 4>>>& set = {}) {
    std::vector<uint8_t> out;
    put32(out, version);
    put32(out, slots);
    // The new bytes are zero, so a slot not named in `set` has type 0 and does not play. `entries`
    // is separate from `slots` so that a test can make the two disagree.
    out.resize(out.size() + 4 * entries, 0);
    for (const auto& [slot, bytes] : set) {
        // The entries follow the 8-byte header and start at slot 8, so slot 12 lies at 8 + 4 * 4 =
        // 24. A slot in `set` must be from 8 to 7 + entries, or the copy falls outside the body.
        std::memcpy(out.data() + 8 + 4 * (slot - 8), bytes.data(), 4);
    }
    return out;
}

// A UNIT body: one 36-byte record per (type, owner).
std::vector<uint8_t> units(const std::vector<std::pair<int, int>>& records) {
    std::vector<uint8_t> out;
    for (const auto& [type, owner] : records) {
        std::vector<uint8_t> r(36, 0);
        // Type sits at offsets 8 and 9, low byte first, and the owner at 16. The other bytes stay
        // zero.
        r[8]  = static_cast<uint8_t>(type);
        r[9]  = static_cast<uint8_t>(type >> 8);
        r[16] = static_cast<uint8_t>(owner);
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

// Clears the shared state that these tests change through free functions: the extended slots, the
// placed unit count, the colour rows and the saved capacity. It is cleared before and after each
// test, so neither an earlier test nor a later one sees it.
class Players : public ::testing::Test {
protected:
    void SetUp() override {
        reset_extended_players();
        reset_placed_unit_count();
        reset_player_colour_rows();
        set_saved_unit_capacity(0);
    }
    void TearDown() override {
        reset_extended_players();
        reset_placed_unit_count();
        reset_player_colour_rows();
        set_saved_unit_capacity(0);
        // Working out a capacity also sets what recorded_unit_capacity gives. Doing it once with
        // default inputs brings that back to 0, and it comes last because the result depends on
        // the extended slots cleared above.
        unit_capacity({});
    }
};

// A body is taken only if its version is 1, it declares 9 to 65 slots and its length is exactly 8
// + 4 * (slots - 8). VQPL and VQRG share this form, so each case goes through both.
TEST_F(Players, SectionsOfTheRightFormAreTakenAndEveryOtherIsRejectedWhole) {
    struct Case {
        const char*          what;
        std::vector<uint8_t> bytes;
        bool                 taken;
        int                  slot_count;  // after a taken VQPL
    };
    // Type 5, race 1 and, as the last byte, colour 255, which asks for the default colour.
    const std::array<uint8_t, 4> computer = {5, 1, 0, 255};
    // Nine slots need 8 + 4 = 12 bytes and 65 need 8 + 4 * 57 = 236. The slot count afterwards is
    // one past the last slot with a type, but at least 12: slot 40 gives 41, while 20 declared
    // slots of type zero give 12.
    const Case                   cases[]  = {
                           {"nine slots in 12 bytes", body(1, 9, 1, {{8, computer}}), true, 12},
                           {"65 slots in 236 bytes", body(1, 65, 57, {{64, computer}}), true, 65},
                           {"slot 9 alone", body(1, 12, 4, {{9, computer}}), true, 12},
                           {"slot 40", body(1, 41, 33, {{40, computer}}), true, 41},
                           {"every type zero", body(1, 20, 12), true, 12},
                           {"16 bytes for nine slots", body(1, 9, 2), false, 0},
                           {"version 2", body(2, 9, 1), false, 0},
                           {"66 slots", body(1, 66, 58), false, 0},
                           {"8 slots", body(1, 8, 0), false, 0},
                           {"shorter than its header", std::vector<uint8_t>(7, 0), false, 0},
                           {"longer than 65 slots", std::vector<uint8_t>(272, 0), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the flag and count left by a case that was taken would spoil the checks on
        // a rejected one.
        reset_extended_players();
        const auto size = static_cast<uint32_t>(c.bytes.size());
        EXPECT_EQ(accept_vqpl_body(c.bytes.data(), size), c.taken);
        EXPECT_EQ(extended_players_enabled, c.taken) << "a rejected VQPL leaves the flag off";
        // With no section taken, the count is the fixed kExtendedSlotCount.
        EXPECT_EQ(extended_slot_count(), c.taken ? c.slot_count : kExtendedSlotCount);
        EXPECT_EQ(accept_vqrg_body(c.bytes.data(), size), c.taken);
    }
    // A rejected section changes no entry the last one set.
    reset_extended_players();
    ASSERT_TRUE(accept_vqpl_body(body(1, 9, 1, {{8, computer}}).data(), 12));
    // The body is well formed, and the length of 16 passed with it is what gets it rejected. Its
    // type 6 differs from the 5 in place, so a partly applied section would show in the entry read
    // back.
    const std::vector<uint8_t> bad = body(1, 9, 1, {{8, {6, 2, 3, 4}}});
    EXPECT_FALSE(accept_vqpl_body(bad.data(), 16));
    uint8_t entry[4] = {};
    ASSERT_TRUE(extended_slot_entry(8, entry));
    EXPECT_EQ(entry[0], 5);
    // Slots run to 64, so 65 has no entry.
    EXPECT_FALSE(extended_slot_entry(65, entry));
}

// The filter has two states. Until placed units have been read, the slot's type alone decides.
// After that, a slot also needs a unit of type 214 of its own.
TEST_F(Players, OnceTheUnitsAreReadOnlySlotsWithAStartPlay) {
    const std::vector<uint8_t> players =
        body(1, 14, 6, {{8, {6, 0, 0, 255}}, {12, {5, 1, 0, 255}}, {13, {6, 2, 0, 255}}});
    ASSERT_TRUE(accept_vqpl_body(players.data(), static_cast<uint32_t>(players.size())));
    // No placed units: the filter stays off and every slot of type 5 or 6 plays.
    mark_start_owners_in_units(nullptr, 0);
    // A UNIT body with no records must not switch the filter on, or no slot at all would play.
    EXPECT_FALSE(start_filter_on());
    EXPECT_EQ(extended_player_count(), 3);
    // Slot 12 has a start, slots 8 and 13 do not; slot 11 never plays.
    const std::vector<uint8_t> placed = units({{214, 12}, {176, 11}, {214, 11}, {214, 70}});
    // Type 176 gives slot 11 no start. Its 214 does not help either, as slot 11 has type 0, and
    // the owner 70 lies past the last slot.
    mark_start_owners_in_units(placed.data(), static_cast<uint32_t>(placed.size()));
    EXPECT_TRUE(start_filter_on());
    EXPECT_FALSE(extended_slot_plays(8));
    EXPECT_TRUE(extended_slot_plays(12));
    EXPECT_FALSE(extended_slot_plays(13));
    EXPECT_FALSE(extended_slot_plays(11));
    EXPECT_EQ(extended_player_count(), 1);
    // The argument counts playing slots and is no slot number: 0 is slot 12, the one still
    // playing, whose race byte is 1.
    EXPECT_EQ(extended_slot_race(0), 1);
    EXPECT_EQ(extended_slot_race(1), 6) << "fewer playing slots than asked for: random";
    // Slot 13 is the last one set and the result is 14. The filter does not lower it, although
    // slot 12 alone plays.
    EXPECT_EQ(highest_extended_slot(), 14);
}

// Calls add up until reset_placed_unit_count. The number of units comes from the length alone, at
// 36 bytes each, which is why the body can be null here.
TEST_F(Players, PlacedUnitsAreCountedAndClampedAtTheLargestTable) {
    EXPECT_EQ(count_placed_units(nullptr, 36 * 300), 1);
    EXPECT_EQ(placed_unit_count(), 300);
    count_placed_units(nullptr, 35);
    EXPECT_EQ(placed_unit_count(), 300) << "a part of a record is no unit";
    // A declared length near 4 GB adds past 32 bits: the count stops at 262,144.
    count_placed_units(nullptr, 0xFFFFFFF0u);
    // 0xFFFFFFF0 / 36 is over 119 million records. Once at the limit, the count stays there when
    // more are added, as the next call shows.
    EXPECT_EQ(placed_unit_count(), 262144);
    count_placed_units(nullptr, 36);
    EXPECT_EQ(placed_unit_count(), 262144);
    reset_placed_unit_count();
    EXPECT_EQ(placed_unit_count(), 0);
}

// unit_capacity picks the number of units from the inputs, the slots and the saved capacity, and
// extended_capacities derives the other tables from it. Each case checks both, along with the
// number kept for a recording.
TEST_F(Players, UnitCapacityFollowsThePlayersRulesAndRecordedGames) {
    struct Case {
        const char*        what;
        int                highest_slot;  // -1: extended players off
        UnitCapacityInputs in;
        int32_t            placed;
        int32_t            saved;
        int32_t            units;
        int32_t            recorded;
    };
    // Each of these inputs turns on one source, so a case shows what that source gives by itself.
    UnitCapacityInputs extended;
    extended.extended_game = true;
    UnitCapacityInputs back;
    back.playing_back = true;
    UnitCapacityInputs supply;
    supply.mutator_supply = 300;
    UnitCapacityInputs mutator;
    mutator.mutator_units = 2000;
    UnitCapacityInputs own;
    own.own_rules      = true;
    // The classic table has 1,700 units, and 5,100 is three times that. A playback with a saved
    // capacity uses it as it stands. With none saved, slots up to 20 give 5,100, and the recorded
    // number stays 0 as in the classic game.
    const Case cases[] = {
        {"the classic game", -1, {}, 0, 0, 1700, 0},
        {"slots up to 20, extended", 20, extended, 0, 0, 262144, 262144},
        {"slots up to 20, played back without a capacity", 20, back, 0, 0, 5100, 0},
        {"played back with a capacity", 20, back, 0, 9000, 9000, 9000},
        {"supply 300, 300 placed units", -1, supply, 300, 0, 5100, 5100},
        {"a units mutator of 2,000", -1, mutator, 0, 0, 2000, 2000},
        {"the program's own rules", -1, own, 0, 0, 262144, 262144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_extended_players();
        reset_placed_unit_count();
        if (c.highest_slot >= 0) {
            // For slot 20 this declares 21 slots and 13 entries, 60 bytes in all, which is the
            // exact length that accept_vqpl_body asks for.
            const std::vector<uint8_t> players =
                body(1, static_cast<uint32_t>(c.highest_slot + 1), static_cast<size_t>(c.highest_slot - 7),
                     {{c.highest_slot, {5, 0, 0, 255}}});
            ASSERT_TRUE(accept_vqpl_body(players.data(), static_cast<uint32_t>(players.size())));
        }
        count_placed_units(nullptr, static_cast<uint32_t>(36 * c.placed));
        set_saved_unit_capacity(c.saved);
        // unit_capacity has to run before recorded_unit_capacity is read below, as it is what sets
        // that number.
        const EngineCapacities cap = extended_capacities(unit_capacity(c.in), c.in.extended_game);
        EXPECT_EQ(cap.units, c.units);
        EXPECT_EQ(recorded_unit_capacity(), c.recorded);
        // A shift of 11 leaves room for 2^11 = 2048 index values, enough for 1,700 or 2,000 units.
        // Larger tables move to 24 bits, so 5,100 and 262,144 share one layout.
        EXPECT_EQ(cap.unit_id_shift, c.units < 2048 ? 11 : 24);
        // The finder holds two entries for a unit, so 262,144 units need 524,288.
        EXPECT_EQ(cap.unit_finder_entries, 2 * c.units);
    }
    // The classic set, field by field.
    reset_extended_players();
    const EngineCapacities classic = extended_capacities(unit_capacity({}), false);
    EXPECT_EQ(classic.sprites, 2500);
    EXPECT_EQ(classic.images, 5000);
    EXPECT_EQ(classic.bullets, 100);
    EXPECT_EQ(classic.thingies, 500);
    EXPECT_EQ(classic.order_nodes, 2000);
    EXPECT_EQ(classic.path_records, 1024);
    EXPECT_EQ(classic.ai_unit_pool, 1000);
    EXPECT_EQ(classic.ai_town_pool, 100);
    EXPECT_EQ(classic.position_mask, 0xFFFFu);
    // The largest extended table: pools rounded up, path records and computer pools from the units.
    const EngineCapacities wide = extended_capacities(unit_capacity(extended), extended.extended_game);
    // Pools grow with the unit count and round up: 2500 * 262144 / 1700 = 385,505.9 gives 385,506
    // sprites, and 100 * 262144 / 1700 = 15,420.2 gives 15,421 bullets. Path records and the
    // computer's unit pool get one entry for each unit instead.
    EXPECT_EQ(wide.sprites, 385506);
    EXPECT_EQ(wide.bullets, 15421);
    EXPECT_EQ(wide.path_records, 262144);
    EXPECT_EQ(wide.ai_unit_pool, 262144);
    EXPECT_EQ(wide.ai_town_pool, 15421);
    EXPECT_EQ(wide.position_shift, 1);
    // Positions take 31 bits here, against the 16 of the classic mask.
    EXPECT_EQ(wide.position_mask, 0x7FFFFFFFu);
    // The saved capacity is kept within its range.
    set_saved_unit_capacity(1699);
    // The two ends are treated differently: a value below the classic 1,700 counts as none saved,
    // while one that is too large is cut to the limit.
    EXPECT_EQ(saved_unit_capacity(), 0);
    set_saved_unit_capacity(1 << 30);
    EXPECT_EQ(saved_unit_capacity(), 262144);
}

// A slot's row is the place of its key in the list, in the order the keys were added. The key is
// the slot's own number unless set_player_row_key gave it another.
TEST_F(Players, SetUpRowsMapKeysOntoSlotsAndIgnoreSlotsPastTheTable) {
    EXPECT_EQ(player_colour_row(3, false), -1) << "no rows";
    add_setup_row(7);
    add_setup_row(3);
    EXPECT_EQ(setup_row_key(0), 7);
    EXPECT_EQ(setup_row_key(2), -1);
    // Slot 3 has no key of its own set, so 3 is looked up and found second, at row 1.
    EXPECT_EQ(player_colour_row(3, false), 1);
    EXPECT_EQ(player_colour_row(3, true), -1) << "no slot takes a row in a team game";
    // Slot 40 now goes by key 7, which was added first, hence row 0 below.
    set_player_row_key(40, 7);
    EXPECT_EQ(player_row_key(40), 7);
    EXPECT_EQ(player_colour_row(40, false), 0);
    // Slot 65 is past the table, so the key is not stored. Key 3 is in the list, so a stored one
    // would have given row 1 instead of -1.
    set_player_row_key(65, 3);
    EXPECT_EQ(player_row_key(65), 65);
    EXPECT_EQ(player_colour_row(65, false), -1);
    EXPECT_EQ(player_colour_row(-1, false), -1);
    for (int i = 0; i < 70; ++i) {
        add_setup_row(100 + i);
    }
    // Two keys were there before the loop, so 63 of its 70 fit. The last, from i = 62, is 162 and
    // sits at row 64.
    EXPECT_EQ(setup_row_key(64), 100 + 62) << "the list holds 65 keys";
    EXPECT_EQ(setup_row_key(65), -1);
    reset_player_colour_rows();
    EXPECT_EQ(setup_row_key(0), -1);
    // The reset drops the slots' keys along with the list, and slot 40 answers with its own number
    // again.
    EXPECT_EQ(player_row_key(40), 40);
}

TEST_F(Players, BuiltInColoursAndTheDefaultOrder) {
    uint8_t ramp[8];
    uint8_t minimap = 0;
    // The built-in colours run from 16 to 64, and this test needs no install for them. Both ends
    // are read here, and 15 and 65 just outside are refused below.
    ASSERT_TRUE(builtin_colour(16, ramp, &minimap));
    EXPECT_EQ(ramp[0], 113);
    EXPECT_EQ(ramp[7], 88);
    EXPECT_EQ(minimap, 113);
    ASSERT_TRUE(builtin_colour(64, ramp, &minimap));
    EXPECT_EQ(ramp[1], 166);
    // Colour 64 shows on the minimap with the second entry of its ramp, where colour 16 uses the
    // first, so the minimap value cannot be taken from the ramp's head.
    EXPECT_EQ(minimap, 166);
    EXPECT_FALSE(builtin_colour(15, ramp, &minimap));
    EXPECT_FALSE(builtin_colour(65, ramp, &minimap));
    EXPECT_FALSE(get_colour_ramp(65, ramp, &minimap));
    EXPECT_FALSE(get_colour_ramp(-1, ramp, &minimap));
    EXPECT_EQ(default_extended_colour(3), 45) << "slot 12's place";
    EXPECT_EQ(default_extended_colour(0), 18);
    // Places below zero count as place 0, and the order starts again after 56, so a caller may
    // pass any place.
    EXPECT_EQ(default_extended_colour(-4), 18);
    EXPECT_EQ(default_extended_colour(56 + 3), 45);
    // Every colour 8..64 but 14 once.
    std::vector<int> seen(65, 0);
    for (int place = 0; place < 56; ++place) {
        ++seen[static_cast<size_t>(default_extended_colour(place))];
    }
    for (int c = 8; c <= 64; ++c) {
        EXPECT_EQ(seen[static_cast<size_t>(c)], c == 14 ? 0 : 1) << c;
    }
}

// The colours that need the install's pictures: the fixture's rows are 100 + 8r + k, its minimap
// entries 200 + r.
class SlotColourSources : public Players {
protected:
    // The base class clears the shared state first, then a made-up install is written and opened,
    // as colours below 16 are read from its pictures.
    void SetUp() override {
        Players::SetUp();
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
        // The engine's colour tables and the local slot are globals that Players does not reset,
        // so they are kept here and put back in TearDown.
        std::memcpy(saved_ramps_, player_color_ramps, sizeof saved_ramps_);
        std::memcpy(saved_minimap_, player_minimap_colors, sizeof saved_minimap_);
        saved_local_ = local_player_slot;
    }
    void TearDown() override {
        std::memcpy(player_color_ramps, saved_ramps_, sizeof saved_ramps_);
        std::memcpy(player_minimap_colors, saved_minimap_, sizeof saved_minimap_);
        local_player_slot = saved_local_;
        Players::TearDown();
    }

    // The value the fixture's picture holds for colour row r, entry k: row(15, 3) is 100 + 120 + 3
    // = 223.
    static int row(int r, int k) { return fixture::kFirstPlayerColour + 8 * r + k; }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    // Built from tmp_, so it has to be declared after it. Members go in reverse order, so the
    // session ends before the folders do.
    std::string                  install_ = tmp_ / "install";
    DemoInstallSession           session_;
    uint8_t                      saved_ramps_[kClassicPlayerSlots][8]{};
    uint8_t                      saved_minimap_[kClassicPlayerSlots]{};
    int32_t                      saved_local_ = 0;
};

// Runs the two sources of slot colours in turn: first the map's colour bytes, then the set-up
// record through the rows. The map part is undone for slot 12 before the second part starts.
TEST_F(SlotColourSources, TheMapsColourBytesAndTheSetUpsColoursReachTheSlots) {
    // Slot 8 colour 15 (a row of the picture), slot 9 colour 200 (past the built-ins: wraps round them),
    // slot 10 the default, slot 12 the default (place 3: colour 45).
    const std::vector<uint8_t> players =
        body(1, 13, 5, {{8, {5, 0, 0, 15}}, {9, {5, 0, 0, 200}}, {10, {5, 0, 0, 255}}, {12, {5, 0, 0, 255}}});
    ASSERT_TRUE(accept_vqpl_body(players.data(), static_cast<uint32_t>(players.size())));
    // The 8 ramp bytes of slot 12 and its minimap colour, kept by hand because the fixture saves
    // the first kClassicPlayerSlots entries alone.
    uint8_t kept_12[9];
    std::memcpy(kept_12, player_color_ramp_entry(player_color_ramps, 12), 8);
    kept_12[8] = *player_color_entry(player_minimap_colors, 12);
    // Works from the slot entries taken above, so the VQPL body has to be accepted first.
    apply_map_slot_colours();
    uint8_t expected[8];
    uint8_t minimap = 0;
    EXPECT_EQ(player_color_ramps[8][0], row(15, 0));
    EXPECT_EQ(player_color_ramps[8][7], row(15, 7));
    EXPECT_EQ(player_minimap_colors[8], row(15, 0)) << "the map's colour below 16 takes the ramp's head";
    // There are 49 built-in colours, 16 to 64. For 200 that makes (200 - 16) % 49 = 37, and 37 +
    // 16 = colour 53.
    ASSERT_TRUE(builtin_colour((200 - 16) % 49 + 16, expected, &minimap));
    EXPECT_EQ(std::memcmp(player_color_ramps[9], expected, 8), 0);
    EXPECT_EQ(player_minimap_colors[9], minimap);
    // A place counts the slots in use and not their numbers. Slots 8, 9 and 10 have places 0 to 2,
    // and with slot 11 unused slot 12 comes next, at place 3.
    ASSERT_EQ(default_extended_colour(2), 15) << "slot 10's default is a row of the picture";
    EXPECT_EQ(player_color_ramps[10][3], row(15, 3));
    ASSERT_TRUE(builtin_colour(45, expected, &minimap));
    EXPECT_EQ(std::memcmp(player_color_ramp_entry(player_color_ramps, 12), expected, 8), 0);
    EXPECT_EQ(*player_color_entry(player_minimap_colors, 12), minimap);
    std::memcpy(player_color_ramp_entry(player_color_ramps, 12), kept_12, 8);
    *player_color_entry(player_minimap_colors, 12) = kept_12[8];

    // The set-up's colours, from the set-up record: the local slot takes entry 0, slot 5 (row 0) entry 1,
    // slot 6 (row 1) entry 2, which has no colour; slot 7 (row 2) entry 3, whose custom colour goes through
    // the looks.
    local_player_slot = 0;
    reset_setup_record();
    // The first argument is the entry of the set-up record. Entry 0 is the local player's and row
    // n takes entry n + 1. The 70 given to entry 2 lies past the last colour, 64.
    set_setup_colour(0, 11);
    set_setup_colour(1, 15);
    set_setup_colour(2, 70);
    set_slot_colour_rgb(3, 0x12, 0x34, 0x56);
    // The order matters: 5, 6 and 7 become rows 0, 1 and 2, and so take entries 1, 2 and 3.
    for (const int key : {5, 6, 7}) {
        add_setup_row(key);
    }
    const uint8_t kept_6 = player_color_ramps[6][0];
    // Cleared first so that the custom colour found below can only have come from
    // apply_setup_colours.
    clear_slot_custom_colour(7);
    apply_setup_colours(local_player_slot, false);
    EXPECT_EQ(player_color_ramps[0][0], row(11, 0));
    EXPECT_EQ(player_minimap_colors[0], fixture::kFirstMinimapColour + 11)
        << "colour 11: the minimap picture";
    EXPECT_EQ(player_color_ramps[5][0], row(15, 0));
    EXPECT_EQ(player_minimap_colors[5], row(15, 0)) << "colour 15: past the minimap picture's 12 entries";
    EXPECT_EQ(player_color_ramps[6][0], kept_6) << "an entry without a colour leaves the slot as it was";
    uint8_t rgb[3] = {};
    EXPECT_TRUE(get_slot_custom_colour(7, rgb)) << "the custom colour goes to the looks";
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), (std::vector<uint8_t>{0x12, 0x34, 0x56}));
    clear_slot_custom_colour(7);
    EXPECT_EQ(setup_row_key(0), -1) << "the rows are taken down after the colours";
    // Without the colours-set flag nothing changes, and the rows go all the same.
    reset_setup_record();
    add_setup_row(5);
    // A marker that no row of the fixture's picture gives, as those start at 100, so a colour
    // written by mistake would show.
    player_color_ramps[5][0] = 1;
    apply_setup_colours(local_player_slot, false);
    EXPECT_EQ(player_color_ramps[5][0], 1);
    EXPECT_EQ(setup_row_key(0), -1);
}

}  // namespace
