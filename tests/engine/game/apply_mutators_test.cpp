// What the game's mutator set does to the engine's tables at map load: times scaled (a saved game's classic
// rows left as its tables brought them), everything researched, and the fog lifted, in the classic tile
// words and, for the players from 8 on, in the extended grids.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/player_slot.h"
#include "engine/game/apply_mutators.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/units/tech/TechState.h"
#include "engine/world/map_state.h"
#include "port/data/port_mutator_game.h"
#include "port/data/port_players.h"
#include "port/game/port_vision.h"
#include "tests/support/data_folder.h"

namespace {

// Clears the setup record, reads the text into it and then switches the mutators on through the
// rules bit. A fatal assertion in here leaves only this helper, so the calling test still runs on
// after a text that cannot be read.
void start_with(const char* text) {
    reset_setup_record();
    ASSERT_TRUE(read_mutators_text(text, &game_setup_extras().mutators)) << text;
    game_setup_extras().mutators_set = 1;
    log_game_mutators(false, false, kRulesMutatorsBit);
    ASSERT_TRUE(game_mutators_on()) << text;
}

class ApplyMutators : public ::testing::Test {
protected:
    void SetUp() override {
        *units_    = units_dat;
        *upgrades_ = upgrades_dat;
        *techs_    = tech_dat;
        // TearDown reads these by position: unit types, upgrades, techs.
        counts_    = {unit_type_count_value, upgrade_count_value, tech_count_value};
        tiles_     = map_tile_flags;
        size_      = map_size;
    }
    void TearDown() override {
        units_dat             = *units_;
        upgrades_dat          = *upgrades_;
        tech_dat              = *techs_;
        unit_type_count_value = counts_[0];
        upgrade_count_value   = counts_[1];
        tech_count_value      = counts_[2];
        map_tile_flags        = tiles_;
        map_size              = size_;
        // The fog test switches this off at the end of each case, so it is still on here only
        // after a fatal assertion left that test early.
        if (extended_players_enabled) {
            extended_players_enabled = false;
            reset_extended_vision();
        }
        // This must follow the restored tables: the reset takes each player's upgrade maxima from
        // upgrades_dat, and run earlier it would carry a test's own max_level values into the next
        // test.
        reset_tech_state();
        reset_setup_record();
        log_game_mutators(false, false, 0);
    }

    test_support::TestDataFolder data_;  // the log lines' folder
    std::unique_ptr<UnitsDat>    units_    = std::make_unique<UnitsDat>();
    std::unique_ptr<UpgradesDat> upgrades_ = std::make_unique<UpgradesDat>();
    std::unique_ptr<TechDat>     techs_    = std::make_unique<TechDat>();
    std::vector<int32_t>         counts_;
    std::vector<uint32_t>        tiles_;
    MapSize                      size_{};
};

TEST_F(ApplyMutators, TimesScaleInTheRowsOfTypesUpgradesAndTechsButNotTheReservedIds) {
    struct Row {
        uint16_t* column;
        int       index;
        uint16_t  time;
        uint16_t  new_game;    // after a new game's map load
        uint16_t  saved_game;  // after a saved game's
    };
    struct Case {
        const char*      text;
        std::vector<Row> rows;
    };
    // A time becomes time * build / 100, held between 1 and 65535 unless it was 0. At 50, 1500
    // gives 750 and 1 would give 0, so it stays 1. At 400, 20000 would give 80000 and 16384 would
    // give 65536, one too many, so both end at 65535. Unit rows to 227, upgrades to 60 and techs
    // to 43 are the classic ones that a saved game keeps; rows 256, 62 and 45 are scaled in both
    // kinds of game.
    const Case cases[] = {
        {"build=50",
         {
             {units_dat.build_time, 0, 1, 1, 1},  // 1 stays 1, never 0
             {units_dat.build_time, 1, 0, 0, 0},  // 0 stays 0
             {units_dat.build_time, 227, 1500, 750, 1500},
             {units_dat.build_time, 228, 1500, 1500, 1500},  // reserved
             {units_dat.build_time, 255, 1500, 1500, 1500},  // reserved
             {units_dat.build_time, 256, 1500, 750, 750},    // a mod's row
             {upgrades_dat.time_base, 60, 4000, 2000, 4000},
             {upgrades_dat.time_factor, 60, 480, 240, 480},
             {upgrades_dat.time_base, 61, 4000, 4000, 4000},  // reserved
             {upgrades_dat.time_factor, 62, 480, 240, 240},
             {tech_dat.research_time, 43, 1800, 900, 1800},
             {tech_dat.research_time, 44, 1800, 1800, 1800},  // reserved
             {tech_dat.research_time, 45, 1800, 900, 900},
         }},
        {"build=400",
         {
             {units_dat.build_time, 5, 20000, 65535, 20000},
             {units_dat.build_time, 257, 16384, 65535, 65535},
             {tech_dat.research_time, 2, 100, 400, 100},
         }},
        {"minerals=200",  // build 100: nothing scaled
         {
             {units_dat.build_time, 5, 1500, 1500, 1500},
             {units_dat.build_time, 256, 1500, 1500, 1500},
         }},
    };
    for (const bool saved : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.text << (saved ? ", a saved game" : ", a new game"));
            // The counts are raised so that the rows past the classic ones, such as 256, 62 and
            // 45, are inside the tables.
            unit_type_count_value = 300;
            upgrade_count_value   = 70;
            tech_count_value      = 50;
            for (const Row& r : c.rows) {
                // The scaling works in place, so each pass has to write the times anew; otherwise
                // the second one would start from 750 where the case says 1500.
                r.column[r.index] = r.time;
            }
            start_with(c.text);
            apply_mutators(saved);
            for (const Row& r : c.rows) {
                EXPECT_EQ(r.column[r.index], saved ? r.saved_game : r.new_game) << "row " << r.index;
            }
        }
    }
    // Rows past the counts are no rows.
    unit_type_count_value     = 228;
    // With a count of 228 the last row is 227, so row 256 keeps its time although it was scaled
    // above.
    units_dat.build_time[256] = 1500;
    start_with("build=50");
    apply_mutators(false);
    EXPECT_EQ(units_dat.build_time[256], 1500);
}

TEST_F(ApplyMutators, EverythingResearchedRaisesEachPlayersTechsAndUpgradesButNotAtALoad) {
    upgrades_dat.max_level[3]  = 3;
    // The reserved upgrade gets a maximum above 0, so that a level of 0 at the end shows it was
    // skipped and not merely capped.
    upgrades_dat.max_level[61] = 2;
    // The reset copies the new maxima to the players, which the assertion below confirms before
    // anything relies on it.
    reset_tech_state();
    ASSERT_EQ(get_upgrade_max(4, 3), 3);
    start_with("tech=all");
    apply_mutators(true);
    EXPECT_EQ(get_tech_researched(4, 0), 0) << "a saved game brought its research with it";
    EXPECT_EQ(get_upgrade_level(4, 3), 0);
    apply_mutators(false);
    for (int player = 0; player < 12; ++player) {
        EXPECT_EQ(get_tech_researched(player, 0), 1) << player;
        EXPECT_EQ(get_tech_researched(player, 44), 0) << "tech 44 is reserved";
        EXPECT_EQ(get_upgrade_level(player, 3), 3) << player;
        EXPECT_EQ(get_upgrade_level(player, 61), 0) << "upgrade 61 is reserved";
    }
    // A tech the player may not research stays as it was.
    reset_tech_state();
    // The reset before this matters: tech 7 was researched for all twelve players above and would
    // still read 1. Tech 8 shows that only the barred tech is left out for player 2.
    set_tech_available(2, 7, 0);
    apply_mutators(false);
    EXPECT_EQ(get_tech_researched(2, 7), 0);
    EXPECT_EQ(get_tech_researched(2, 8), 1);
}

TEST_F(ApplyMutators, TheFogIsLiftedInTheTileWordsAndTheExtendedGrids) {
    struct Case {
        const char* text;
        bool        extended;
        uint32_t    word;         // every tile's word after the call, from 0xFFFF
        bool        unexplored;   // player 40 still has not explored a tile
        bool        not_visible;  // player 40 still does not see it
    };
    // A set bit means hidden. Lifting to explored clears the high byte, 0xFFFF to 0x00FF, and
    // lifting everything clears the low byte too. The grid columns count only in the extended
    // cases, as the grids are not looked at in the others.
    const Case cases[] = {
        {"fog=explored", false, 0x00FF, true, true}, {"fog=none", false, 0x0000, true, true},
        {"fog=explored", true, 0x00FF, false, true}, {"fog=none", true, 0x0000, false, false},
        {"workers=6", true, 0xFFFF, true, true},  // fog 0: nothing lifted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << (c.extended ? ", 65 slots" : ""));
        set_map_size(8, 6);
        // The map is 8 by 6, so its tiles are 0 to 47. The vector is then made longer, and tile 50
        // must keep its word: the loop has to stop at the map's size and not at the vector's.
        map_tile_flags.assign(48, 0xFFFF);
        map_tile_flags.resize(64, 0xFFFF);  // room past the map: no tile of it
        extended_players_enabled = c.extended;
        // After this reset every player is taken to see and to have explored nothing; the case
        // without fog expects both bits still set.
        reset_extended_vision();
        start_with(c.text);
        apply_mutators(false);
        for (size_t t = 0; t < 48; ++t) {
            ASSERT_EQ(map_tile_flags[t], c.word) << "tile " << t;
        }
        EXPECT_EQ(map_tile_flags[50], 0xFFFFu);
        if (c.extended) {
            const VisionMask128* unexplored = extended_unexplored_grid();
            const VisionMask128* unseen     = extended_fog_grid();
            ASSERT_NE(unexplored, nullptr);
            // The first and the last tile are looked at, and player 64 is the last of the 65
            // slots, so a loop that ends one short in either direction is noticed.
            EXPECT_EQ(unexplored[0].has(40), c.unexplored);
            EXPECT_EQ(unexplored[47].has(64), c.unexplored);
            EXPECT_EQ(unseen[47].has(40), c.not_visible);
        }
        // The periodic call clears them again over what the fog refresh laid down.
        map_tile_flags.assign(48, 0xFFFF);
        // Called by itself, without apply_mutators: the fog part has to work alone, as often as it
        // is called.
        apply_fog_mutator();
        EXPECT_EQ(map_tile_flags[10], c.word);
        extended_players_enabled = false;
        reset_extended_vision();
    }
    // Without mutators, or before a map, nothing happens.
    log_game_mutators(false, false, 0);
    map_tile_flags.assign(48, 0xFFFF);
    apply_fog_mutator();
    EXPECT_EQ(map_tile_flags[0], 0xFFFFu);
    start_with("fog=none");
    // The map size is still 8 by 6 here, so the call has to notice the empty vector itself before
    // it touches 48 tiles.
    map_tile_flags.clear();
    apply_fog_mutator();
    EXPECT_TRUE(map_tile_flags.empty());
}

}  // namespace
