// Giving the mod races to a game's slots: the direct start's local choice only on the race's base, the
// computers' choices to the first free computer of the base with a line in the mods' log, a replay's
// pending races, nothing while the rules are off; and what a slot's race changes when the start units are
// made: the classic types it goes without, the new techs and upgrades at their defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/net/net_slots.h"
#include "engine/shell/mod_read.h"
#include "engine/units/mods/ModRaces.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/world/map_state.h"
#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modraces.h"
#include "port/data/port_players.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"

namespace {

// Slots 0 to 3: the local player (Velkar), a Skor computer, two Velkar computers; the rest open.
class ModRaceSlots : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_slots_, player_slots, sizeof player_slots);
        saved_local_ = local_player_slot;
        reset_mod_tables();
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            player_slots[s].type = kSlotInactive;
            player_slots[s].race = kRaceVelkar;
        }
        const struct {
            uint8_t type, race;
        } seats[] = {{kSlotHumanOccupied, kRaceVelkar},
                     {kSlotComputerGame, kRaceSkor},
                     {kSlotComputerGame, kRaceVelkar},
                     {kSlotComputer, kRaceVelkar}};
        for (int s = 0; s < 4; ++s) {
            player_slots[s].type = seats[s].type;
            player_slots[s].race = seats[s].race;
        }
        local_player_slot = 0;
        mod_rules_on      = 1;
        const std::string types =
            R"({"races": {"fen": {"name": "Fen Wardens", "base": "velkar", "without": [1, 5]},
                          "hive": {"name": "Deep Hive", "base": "skor"}}})";
        ASSERT_TRUE(read_mod_types("m", folder_ / "", &types, nullptr, nullptr)) << mod_error_text();
        fen_  = find_mod_race("fen");
        hive_ = find_mod_race("hive");
    }
    void TearDown() override {
        std::memcpy(player_slots, saved_slots_, sizeof player_slots);
        local_player_slot = saved_local_;
        replay_playing    = false;
        clear_mod_race_choices();
        clear_pending_slot_races();
        reset_mod_tables();
        reset_unit_availability();
        mod_rules_on = 0;
    }
    std::string log() const {
        std::ifstream      in(data_ / "vantrell_mods.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string races() const {
        std::string out;
        for (int s = 0; s < 5; ++s) {
            out += std::to_string(player_mod_race(s));
        }
        return out;
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     folder_;
    PlayerSlot                   saved_slots_[kClassicPlayerSlots];
    int32_t                      saved_local_ = 0;
    int                          fen_ = 0, hive_ = 0;
};

TEST_F(ModRaceSlots, TheChoicesGoToTheSlotsOfTheirBase) {
    const struct {
        const char* what;
        int         local;
        int         rows[3];
        uint8_t     local_race;
        const char* races;  // slots 0 to 4
    } cases[] = {
        {"the local choice on its base", 1, {0, 0, 0}, kRaceVelkar, "10000"},
        {"a local choice of another base keeps the classic race", 1, {0, 0, 0}, kRaceAurelic, "00000"},
        {"a computer's choice to the first computer of its base", 0, {1, 0, 0}, kRaceVelkar, "00100"},
        {"two choices of one race to two computers", 0, {1, 1, 0}, kRaceVelkar, "00110"},
        {"a race whose base no free computer plays", 0, {1, 1, 1}, kRaceVelkar, "00110"},
        {"the Skor computer's race", 0, {2, 0, 0}, kRaceVelkar, "02000"},
        {"every choice", 1, {2, 1, 0}, kRaceVelkar, "12100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player_slots[0].race = c.local_race;
        const int index[3]   = {0, fen_, hive_};
        set_local_mod_race(index[c.local]);
        for (int row = 0; row < 3; ++row) {
            set_computer_mod_race(row, index[c.rows[row]]);
        }
        assign_mod_races(false);
        EXPECT_EQ(races(), c.races);
        clear_mod_race_choices();
    }
    EXPECT_NE(log().find("mods: slot 2 is a computer of Fen Wardens\n"), std::string::npos) << log();
    EXPECT_NE(log().find("mods: slot 1 is a computer of Deep Hive\n"), std::string::npos) << log();
}

// With the set-up screen's rows, a computer's choice goes to the slot of its row when that slot plays the
// race's base; a row of another base, or no row, leaves the choice to the first free computer of the base.
TEST_F(ModRaceSlots, AComputersChoiceGoesToTheSlotOfItsSetUpRow) {
    const struct {
        const char*      what;
        std::vector<int> row_slots;   // the slot of each set-up row
        int              choices[3];  // 1 Fen Wardens, 2 Deep Hive
        bool             team_game;
        const char*      races;  // slots 0 to 4
    } cases[] = {
        {"the first row's slot before the first free computer", {3}, {1, 0, 0}, false, "00010"},
        {"each row to its own slot", {3, 2, 1}, {1, 1, 2}, false, "02110"},
        {"a row whose slot plays another base", {1}, {1, 0, 0}, false, "00100"},
        {"a choice past the rows", {3}, {0, 1, 0}, false, "00100"},
        {"a team game, whose slots take no rows", {3}, {1, 0, 0}, true, "00100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_player_colour_rows();
        for (const int slot : c.row_slots) {
            add_setup_row(slot);
        }
        const int index[3] = {0, fen_, hive_};
        for (int row = 0; row < 3; ++row) {
            set_computer_mod_race(row, index[c.choices[row]]);
        }
        assign_mod_races(c.team_game);
        EXPECT_EQ(races(), c.races);
        clear_mod_race_choices();
    }
    reset_player_colour_rows();
}

TEST_F(ModRaceSlots, AReplaysRacesTakeTheirSlotsAndAreUsedUp) {
    set_local_mod_race(fen_);
    replay_playing           = true;
    const uint8_t pending[5] = {static_cast<uint8_t>(hive_), 0, static_cast<uint8_t>(fen_), 9, 0};
    set_pending_slot_races(pending, sizeof pending);
    assign_mod_races(false);
    EXPECT_EQ(races(), "20100") << "a byte that names no race is a classic race; the choices do not apply";
    EXPECT_EQ(pending_slot_race(0), 0);
    // Without the rules no slot plays a mod race, and what a replay carried is dropped all the same.
    set_pending_slot_races(pending, sizeof pending);
    mod_rules_on = 0;
    assign_mod_races(false);
    EXPECT_EQ(races(), "00000");
    EXPECT_EQ(pending_slot_race(2), 0);
}

TEST_F(ModRaceSlots, ASlotsRaceGoesWithoutItsLeftOutTypes) {
    reset_unit_availability();
    set_slot_mod_race(2, fen_);
    remove_race_without_units();
    EXPECT_FALSE(unit_type_available(1, 2));
    EXPECT_FALSE(unit_type_available(5, 2));
    EXPECT_TRUE(unit_type_available(2, 2));
    EXPECT_TRUE(unit_type_available(1, 3)) << "another slot keeps it";
    EXPECT_TRUE(valid_race_unit_type(0));
    EXPECT_FALSE(valid_race_unit_type(230)) << "228 to 255 are never a type";
    EXPECT_FALSE(valid_race_unit_type(unit_type_count_value));
}

}  // namespace
