// A whole memory-address game: the fixture's map, whose triggers read and write the deaths table, the unit
// table and the map's strings through classic addresses, set up by start_game and played headless; then an
// ordinary game after it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/base/engine_capacities.h"
#include "engine/console/statbtn.h"
#include "engine/game/game_loop.h"
#include "engine/game/saveload.h"
#include "engine/game/victory.h"
#include "engine/map/mapstr.h"
#include "engine/motion/CBullet.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "port/eud/port_eud.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/fight_game.h"
#include "tests/support/rules_kept.h"
#include "tools/fixture/fixture_eud.h"
#include "tools/fixture/fixture_triggers.h"

namespace {

using fight_game::still_clock;
using unit_scene::kSoldier;

const std::vector<std::string> kStrings = {"Fixture Lowlands", "A map the fixture tool wrote.", "Cinder"};
constexpr uint32_t             kAshe    = 'A' | ('s' << 8) | ('h' << 16) | (static_cast<uint32_t>('e') << 24);

class EudGame : public fight_game::FightGame {
protected:
    void SetUp() override {
        // The maps are written before the base opens its data archive: an open archive loses a file when
        // another is made.
        const std::vector<uint8_t> strings = fixture::map_string_block(kStrings);
        fixture::EudMapPlan        plan;
        plan.soldier_type = static_cast<uint16_t>(kSoldier);
        std::memcpy(&plan.string_dword, strings.data(), 4);
        plan.first_string_at = fixture::kEudStringSection + (strings[2] | strings[3] << 8);
        plan.new_string_word = kAshe;
        plan.dat_hit_points  = 0x4000;
        eud_path_            = write_map(plan, "cinder_reach.kxm");
        plan.read_unserved   = false;
        plan.write_memory    = false;
        reads_only_path_     = write_map(plan, "cinder_quiet.kxm");
        objects_path_        = write_objects_map();
        FightGame::SetUp();
    }

    // The map of the object part: its strings hold a bullets' free list of kChainNodes nodes and two
    // button records, at addresses known once the string block is laid out.
    std::string write_objects_map() {
        std::vector<std::string> strings = kStrings;
        strings.push_back(std::string(kChainNodes * 112, 'x'));
        strings.push_back(std::string(2 * 20, 'x'));
        auto address_of = [&](size_t i) {
            const std::vector<uint8_t> block = fixture::map_string_block(strings);
            return fixture::kEudStringSection + (block[2 + 2 * i] | block[3 + 2 * i] << 8);
        };
        fixture::EudMapPlan plan;
        plan.soldier_type = static_cast<uint16_t>(kSoldier);
        std::memcpy(&plan.string_dword, fixture::map_string_block(strings).data(), 4);
        plan.write_memory      = false;
        plan.read_unserved     = false;
        plan.objects           = true;
        plan.chain_at          = address_of(3);
        plan.records_at        = address_of(4);
        plan.card_set          = kSoldier;
        plan.card_count_before = button_set(kSoldier)->count;
        strings[3]             = fixture::eud_free_chain(plan.chain_at, kChainNodes, 112);
        strings[4]             = fixture::eud_button_records(2);
        chain_at_              = plan.chain_at;
        return write_map(plan, "cinder_ledger.kxm", strings);
    }

    std::string write_map(const fixture::EudMapPlan& plan, const char* name,
                          const std::vector<std::string>& strings = kStrings) {
        fixture::ScenarioPlan map;
        map.owners  = {6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
        map.strings = strings;
        map.units.push_back({1, 200, 200, static_cast<uint16_t>(kSoldier), 0, 0, 0});
        map.units.push_back({2, 260, 200, static_cast<uint16_t>(kSoldier), 0, 0, 0});
        map.units.push_back({3, 1800, 1800, static_cast<uint16_t>(kSoldier), 0, 0, 1});
        map.triggers = fixture::write_triggers(fixture::eud_map_triggers(plan));
        std::string       error;
        const std::string path = tmp_ / name;
        EXPECT_TRUE(fixture::write_map_archive(path, fixture::write_scenario(map), {}, &error)) << error;
        return path;
    }

    // Sets the game up on the map; 1 when it is running.
    int start(const std::string& map) {
        choose_map(map);
        enable_game_random(true);
        const int ready = start_game();
        enable_game_random(false);
        set_game_clock(&still_clock);
        game_running       = true;
        periodic_countdown = 1;
        return ready;
    }
    void finish(int ready) {
        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(ready);
    }
    static bool switch_on(uint32_t n) { return (trigger_switches[n / 32] >> (n % 32) & 1) != 0; }

    static constexpr uint32_t kChainNodes = 103;

    std::string eud_path_;
    std::string reads_only_path_;
    std::string objects_path_;
    uint32_t    chain_at_ = 0;
};

TEST_F(EudGame, TheMapsTriggersSeeTheLiveValuesChangeThemAndStopAtAnAddressNoItemServes) {
    const int32_t frame_time = frame_time_ms[0];
    const int     ready      = start(eud_path_);
    ASSERT_EQ(ready, 1);
    EXPECT_TRUE(eud_mode()) << "the map's triggers name memory";
    EXPECT_TRUE(eud_blocks_saving()) << "its triggers write memory";
    EXPECT_EQ(save_game(1, "Cinder", 0), 0);
    EXPECT_EQ(std::string(saved_game_error()), "a map that writes memory cannot be saved");
    const int32_t loaded_hp = units_dat.hit_points[kSoldier];
    const CUnit*  first     = &unit_table.records[1];
    ASSERT_EQ(first->unit_type, kSoldier) << "the map's first unit has record 1";
    const uint32_t frames_before = frame_counter;
    int            f             = 0;
    while (!switch_on(fixture::kEudSwitchDeaths) && f < 64) {
        ASSERT_EQ(run_headless_frames(1), 1);
        ++f;
    }
    ASSERT_TRUE(switch_on(fixture::kEudSwitchDeaths)) << "the first pass ran";
    EXPECT_EQ(first->hit_points, 0x2A00) << "the unit table's hit points were written";
    EXPECT_TRUE(switch_on(fixture::kEudSwitchUnitType)) << "the unit table's type was read";
    EXPECT_TRUE(switch_on(fixture::kEudSwitchStrings)) << "the string section was read";
    EXPECT_EQ(player_unit_counts[3 * kClassicUnitTypes + 3][1], 5u) << "the deaths table was written";
    EXPECT_EQ(std::string(get_map_string(1)), "Asheure Lowlands") << "the string was written";
    EXPECT_EQ(frame_time_ms[0], 1234);
    EXPECT_EQ(units_dat.hit_points[kSoldier], 0x4000);
    EXPECT_EQ(frame_counter, frames_before + static_cast<uint32_t>(f)) << "the frame count is read only";
    EXPECT_TRUE(eud_triggers_stopped()) << "the last trigger read 0x00401000";
    const uint32_t lines = eud_log_line_count();
    for (int i = 0; i < 90; ++i) {
        ASSERT_EQ(run_headless_frames(1), 1);
    }
    EXPECT_EQ(eud_log_line_count(), lines) << "no pass ran again, so nothing more was logged";
    EXPECT_EQ(player_unit_counts[3 * kClassicUnitTypes + 3][1], 5u) << "the add ran once";
    finish(ready);
    EXPECT_EQ(frame_time_ms[0], frame_time) << "the end of the game put the frame time back";
    EXPECT_EQ(units_dat.hit_points[kSoldier], loaded_hp);
    int changed = 0;
    for (int i = 0; i < 4; ++i) {
        changed += (loaded_hp >> (8 * i) & 0xFF) != (0x4000 >> (8 * i) & 0xFF);
    }
    EXPECT_EQ(eud_last_log_line(),
              "the bytes the last EUD game changed in the .dat tables and iscript.bin, put back: units.dat " +
                  std::to_string(changed));

    // An ordinary game after it: no memory-address mode, tables as loaded.
    const int again = start(map_path_);
    ASSERT_EQ(again, 1);
    EXPECT_FALSE(eud_mode());
    EXPECT_EQ(frame_time_ms[0], frame_time);
    EXPECT_EQ(units_dat.hit_points[kSoldier], loaded_hp);
    finish(again);
}

TEST_F(EudGame, TheSwitchTracesTheNodesOrComparesTheDatTablesWithTheirFiles) {
    ::setenv("VANTRELL_EUD", "trace", 1);
    int ready = start(reads_only_path_);
    ASSERT_EQ(ready, 1);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(run_headless_frames(1), 1);
    }
    EXPECT_TRUE(eud_recently_logged(" list 0 node 0x006DE000")) << eud_last_log_line();
    EXPECT_TRUE(eud_recently_logged(" list 0 node 0x006DE970")) << "the second node, 2,416 bytes on";
    finish(ready);

    ::setenv("VANTRELL_EUD", "dat", 1);
    ready = start(reads_only_path_);
    ASSERT_EQ(ready, 1);
    for (int i = 0; i < 40 && !eud_recently_logged("dat read-back: "); ++i) {
        ASSERT_EQ(run_headless_frames(1), 1);
    }
    ::unsetenv("VANTRELL_EUD");
    EXPECT_TRUE(eud_recently_logged(" fields, ")) << eud_last_log_line();
    // The tables the engine keeps are served as their files hold them, but for the one field the engine
    // computes at load: each type's target range is raised to its weapons' reach.
    for (const char* table : {"weapons.dat field", "orders.dat field", "techdata.dat field",
                              "flingy.dat field", "sprites.dat field", "images.dat field"}) {
        EXPECT_FALSE(eud_recently_logged(std::string("dat read-back: ") + table)) << table;
    }
    EXPECT_TRUE(eud_recently_logged("dat read-back: units.dat field 23 at 0x00662DB8"))
        << eud_last_log_line();
    EXPECT_TRUE(eud_recently_logged("; 1 differ from their files")) << eud_last_log_line();
    finish(ready);
}

// The map reads the engine's free bullets and command card, then lays out a free list of its own and points
// the soldier's card at button records of its own: the bullet table grows by the nodes past its own free
// list, whose records stand for the map's nodes, and the card shows the map's buttons, hidden since their
// routines are none of this program's. The next game has both as before.
TEST_F(EudGame, TheMapsOwnFreeListAndCommandCardReachTheEngineTables) {
    // Both games under the classic rules, whose table of 100 bullets the map's free list runs past.
    const test_support::ClassicGames classic;
    const uint32_t                   bullets = static_cast<uint32_t>(engine_capacities.bullets);
    const uint32_t                   buttons = button_set(kSoldier)->count;
    const int                        ready   = start(objects_path_);
    ASSERT_EQ(ready, 1);
    ASSERT_TRUE(eud_mode());
    for (int f = 0; f < 64 && !switch_on(fixture::kEudSwitchCardCount); ++f) {
        ASSERT_EQ(run_headless_frames(1), 1);
    }
    EXPECT_TRUE(switch_on(fixture::kEudSwitchBulletHead)) << "the bullets' head read as the engine's";
    EXPECT_TRUE(switch_on(fixture::kEudSwitchCardCount)) << "the card row read as the engine's";
    EXPECT_FALSE(eud_triggers_stopped());
    EXPECT_EQ(static_cast<uint32_t>(bullet_table.capacity), kChainNodes)
        << "the engine's " << bullets << " free bullets and one record for each node of the map's past them";
    EXPECT_EQ(eud_pointer_to_classic(bullet_by_number(bullets + 1)), chain_at_);
    EXPECT_EQ(eud_pointer_to_classic(bullet_by_number(bullets + 3)), chain_at_ + 2 * 112);
    const ButtonSet* card = button_set(kSoldier);
    ASSERT_EQ(card->count, 2u);
    EXPECT_EQ(card->buttons[1].position, 2);
    EXPECT_EQ(card->buttons[1].icon, 229);
    EXPECT_EQ(card->buttons[0].condition, &cond_never);
    EXPECT_TRUE(eud_recently_logged("functions not ones Vantrell has, not shown"));
    finish(ready);

    const int again = start(map_path_);
    ASSERT_EQ(again, 1);
    EXPECT_FALSE(eud_mode());
    EXPECT_EQ(static_cast<uint32_t>(bullet_table.capacity), bullets);
    EXPECT_EQ(button_set(kSoldier)->count, buttons);
    finish(again);
}

TEST_F(EudGame, AMapThatOnlyReadsMemoryRunsOnAndMaySaveItsGame) {
    const int ready = start(reads_only_path_);
    ASSERT_EQ(ready, 1);
    EXPECT_TRUE(eud_mode());
    EXPECT_FALSE(eud_blocks_saving());
    for (int i = 0; i < 70; ++i) {
        ASSERT_EQ(run_headless_frames(1), 1);
    }
    EXPECT_TRUE(switch_on(fixture::kEudSwitchStrings));
    EXPECT_TRUE(switch_on(fixture::kEudSwitchUnitType));
    EXPECT_FALSE(switch_on(fixture::kEudSwitchDeaths)) << "nothing wrote the deaths it waits for";
    EXPECT_FALSE(eud_triggers_stopped());
    finish(ready);
}

}  // namespace
