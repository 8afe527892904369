// The demo install's melee game of the local seat against one computer, played in process under a mutator
// set chosen in the set-up: each mutator shows in the game (start resources and workers, supply, resource
// amounts, times, research, fog, the unit table), an endless field gives its loads and keeps its amount,
// and a game of mutators plays back from its replay, and goes on from a save, with the same state hashes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/shell/engine_main.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/units/tech/TechState.h"
#include "engine/world/map_state.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/data/port_mutator_game.h"
#include "port/replay/port_state_hash.h"
#include "port/start/port_demo_game.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/data_folder.h"
#include "tests/support/frame_digest.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// What a game showed of the local player and the map.
struct Seen {
    // The -1 starting values mark what was never filled in: a game that stops before its first
    // frame leaves them, where 0 could pass for a real answer.
    int32_t  minerals = -1, gas = -1;    // the local player's at the first frame
    int      workers              = 0;   // the local player's at the first frame
    int32_t  supply               = -1;  // the local race's supply given, in halves, at the first frame
    int32_t  supply_max           = -1;  // the local race's cap, in halves
    uint32_t field_amounts        = 0;   // every mineral field's amount at the first frame
    // Written again after every frame, so it holds the amount of the last frame played whatever
    // the frame cap was.
    uint32_t field_amounts_at_end = 0;   // and at the last
    int32_t  gathered_at_end      = 0;   // the computer's minerals gathered
    uint16_t worker_time          = 0;   // the build time of the local race's worker
    uint16_t upgrade_time         = 0;   // upgrade 0's base time
    uint16_t tech_time            = 0;   // tech 0's research time
    uint16_t reserved_time        = 0;   // unit type 228's build time
    int      researched           = 0;   // the local player's techs researched
    int      upgrades_at_max      = 0;   // its upgrades at a maximum above 0
    // The answers for tech 0 and upgrade 0, each with the requirement error read straight after
    // its question.
    int      tech_allowed = -1, tech_error = -1;
    int      upgrade_allowed = -1, upgrade_error = -1;
    bool     all_explored  = false;  // at the first frame: no tile's not-explored bits
    bool     all_visible   = false;  // at the first frame: no tile's not-visible bits
    // Taken at frame 260, so a fog that was lifted once and then came back shows here.
    bool     visible_after = false;  // after the second vision refresh too
    int32_t  unit_capacity = 0;
};

int race_of_local() {
    return player_slots[local_player_slot].race;
}

// Walks the visible units and adds up what unit types 176 to 178 hold. The type is tested first
// because resource_amount belongs to the resource variant of the unit record. With no such unit on
// the map the sum is 0.
uint32_t mineral_amounts() {
    uint32_t sum = 0;
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->unit_type >= 176 && u->unit_type <= 178) {
            sum += u->variant2.resource.resource_amount;
        }
    }
    return sum;
}

// True when not one tile of the map carries a bit of the mask; with two masks joined, either one
// on a tile is enough to fail. A map without tiles answers false, so a game that never loaded its
// map cannot pass for an explored one.
bool no_tile_has(uint32_t bits) {
    if (map_tile_flags.empty()) {
        return false;
    }
    // The width is widened before the multiplication, so the product is worked out in size_t. The
    // loop below is bounded by the flag table's own size too.
    const size_t tiles = static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles;
    for (size_t t = 0; t < tiles && t < map_tile_flags.size(); ++t) {
        if ((map_tile_flags[t] & bits) != 0) {
            return false;
        }
    }
    return tiles != 0;
}

// Fills the first-frame fields from the engine's live tables. It needs a running game with its
// units placed, which is why play calls it after frame 1 and not before the start.
void first_frame(Seen& seen) {
    const int me  = local_player_slot;
    seen.minerals = *player_minerals_entry(player_minerals, me);
    seen.gas      = *player_gas_entry(player_gas, me);
    // Keeps the type of the last worker met. Without a worker it stays -1, which must not index
    // the unit tables: the supply cap is then left at -1 and the worker's time at 0.
    int worker    = -1;
    for (CUnit* u = first_player_unit(me); u != nullptr; u = u->player_next) {
        if (units_dat.flags[u->unit_type] & kTypeWorker) {
            ++seen.workers;
            worker = u->unit_type;
        }
    }
    const int race     = race_of_local();
    seen.supply        = player_supply_available(race, me);
    seen.supply_max    = worker >= 0 ? player_supply_max_for_type(worker, me) : -1;
    seen.field_amounts = mineral_amounts();
    seen.worker_time   = worker >= 0 ? units_dat.build_time[worker] : 0;
    seen.upgrade_time  = upgrades_dat.time_base[0];
    seen.tech_time     = tech_dat.research_time[0];
    seen.reserved_time = units_dat.build_time[228];
    for (int tech = 0; tech < tech_count_value; ++tech) {
        // The comparison counts as 0 or 1, so the sum is the number of techs researched.
        seen.researched += get_tech_researched(me, tech) != 0;
    }
    for (int upgrade = 0; upgrade < upgrade_count_value; ++upgrade) {
        const uint8_t most = get_upgrade_max(me, upgrade);
        // An upgrade whose maximum is 0 is left out: its level 0 would equal its maximum and count
        // as finished. A maximum of 3 counts at level 3 and not at level 2.
        seen.upgrades_at_max += most != 0 && get_upgrade_level(me, upgrade) == most;
    }
    // Each question is followed at once by the reading of its error, because there is one last
    // error and the next question can replace it. Asking both first would leave the tech's error
    // unread.
    seen.tech_allowed    = tech_research_allowed(0, me, first_player_unit(me));
    seen.tech_error      = last_requirement_error();
    seen.upgrade_allowed = upgrade_research_allowed(0, me, first_player_unit(me));
    seen.upgrade_error   = last_requirement_error();
    seen.all_explored    = no_tile_has(kTileNotExploredMask);
    seen.all_visible     = no_tile_has(kTileNotVisibleMask);
    seen.unit_capacity   = unit_table.capacity;
}

// A clock that stands still, for the loaded game, whose frames the test steps one at a time
// instead of letting time call for them.
int32_t still_clock() {
    return 1000;
}

// Gives each test a fresh demo install, an open session on it, and play to run one game under a
// set of mutators. The engine's state is global to the process, so TearDown puts back what a test
// may have changed, also when an assertion left the test halfway.
class MutatorsGame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
        saved_state_ = program_state;
    }
    void TearDown() override {
        // Only a game left running is stopped here: a test that got to its own end has stopped its
        // game already.
        if (game_running) {
            stop_game_loop(4);
        }
        set_game_clock(nullptr);
        close_saved_game();
        clear_restoring_flag();
        // The override is dropped so that a later save does not go to a path in this test's
        // temporary folder.
        set_save_path_override(nullptr);
        program_state = saved_state_;
        reset_setup_record();
        // Reading a record of no bytes clears the mutator set in force; the set-up's choice is
        // cleared separately, by the line before.
        read_mutators_record(nullptr, 0);
    }

    // The melee game of the set (none: a classic game), `frames` frames, seed 5.
    DemoGameResult play(const char* text, uint32_t frames, Seen* seen,
                        std::function<void(uint32_t)> also = nullptr) {
        // Clears the choice of the call before, so one test can play many games in a row and a
        // null text really gives a classic game.
        reset_setup_record();
        if (text != nullptr) {
            // EXPECT and not ASSERT, since a fatal assertion needs a function that returns
            // nothing. The game is still played after a bad text, and the failure names it.
            EXPECT_TRUE(parse_mutators_text(text)) << text;
        }
        DemoGameOptions options;
        options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.melee_computers = 1;
        options.race            = "skor";
        options.computer_race   = "skor";
        options.seed            = 5;
        options.frame_cap       = frames;
        options.hash_frames     = true;
        // The hook runs inside play_demo_game, while this call's locals are alive. The caller's
        // own hook comes last, after Seen has been brought up to date.
        options.after_frame     = [&, seen, also](uint32_t frame) {
            if (seen != nullptr && frame == 1) {
                first_frame(*seen);
            }
            // By now the 100th and the 200th frame have passed, so the fog has had time to return.
            // A game capped below 260 frames leaves visible_after false.
            if (seen != nullptr && frame == 260) {
                seen->visible_after = no_tile_has(kTileNotVisibleMask | kTileNotExploredMask);
            }
            if (seen != nullptr) {
                seen->field_amounts_at_end = mineral_amounts();
                for (int slot = 0; slot < 8; ++slot) {
                    // The local seat is passed over, and with one computer in the game exactly one
                    // other slot can match.
                    if (slot != local_player_slot && player_slots[slot].type == kSlotComputerGame) {
                        seen->gathered_at_end = *player_minerals_total_entry(player_minerals_total, slot);
                    }
                }
            }
            // An empty std::function must not be called, as it would throw, so callers without a
            // hook of their own are let by here.
            if (also) {
                also(frame);
            }
        };
        return play_demo_game(options);
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    // Built from tmp_, so it has to be declared after it: members are initialised in the order of
    // their declaration. The session, declared later still, is destroyed before the temporary
    // folder.
    std::string                  install_ = tmp_ / "install";
    DemoInstallSession           session_;
    int16_t                      saved_state_ = 0;
};

// Plays one classic game as the measure, then the same map, seed and races once for each mutator,
// and compares what the two games showed. The 300 frames reach past frame 260, where the fog is
// looked at again.
TEST_F(MutatorsGame, EachMutatorShowsInTheGame) {
    Seen       classic;
    const auto base = play(nullptr, 300, &classic);
    ASSERT_TRUE(base.ready) << base.error;
    EXPECT_FALSE(game_mutators_on());
    // These checks make the measure usable: with 4 workers both 6 and 1 are a change, and times,
    // amounts or supply of 0 would look the same after scaling.
    ASSERT_EQ(classic.workers, 4);
    ASSERT_GT(classic.worker_time, 1);
    ASSERT_GT(classic.field_amounts, 0u);
    ASSERT_GT(classic.supply, 0);

    struct Case {
        const char*                      text;
        std::function<void(const Seen&)> check;
    };
    // Supply is counted in halves, so supply=300 must read back as 600. The checks hold the
    // classic game by reference and compare with it where the expected value depends on the map or
    // the tables.
    const Case cases[] = {
        {"start=500/200",
         [&](const Seen& s) {
             EXPECT_EQ(s.minerals, 500);
             EXPECT_EQ(s.gas, 200);
             EXPECT_NE(classic.minerals, 500);
         }},
        {"workers=6", [&](const Seen& s) { EXPECT_EQ(s.workers, 6); }},
        {"workers=1", [&](const Seen& s) { EXPECT_EQ(s.workers, 1); }},
        {"supply=300", [&](const Seen& s) { EXPECT_EQ(s.supply_max, 600); }},
        {"supply=unlimited", [&](const Seen& s) { EXPECT_EQ(s.supply_max, 16777216); }},
        {"boost=100", [&](const Seen& s) { EXPECT_EQ(s.supply, 2 * classic.supply); }},
        {"minerals=50",
         [&](const Seen& s) {
             // Each field holds half, rounded: within one of half per field.
             EXPECT_GE(s.field_amounts * 100, classic.field_amounts * 49);
             // Both sides are multiplied to stay in whole numbers. If the classic fields held 8000
             // in all, the sum would have to lie between 3920 and 4080.
             EXPECT_LE(s.field_amounts * 100, classic.field_amounts * 51);
         }},
        {"build=50",
         [&](const Seen& s) {
             // The expected times come from the scaling function itself, so its rounding is not
             // tested here, only that it reached the unit, upgrade and tech tables once each.
             EXPECT_EQ(s.worker_time, scale_mutator_time(classic.worker_time, 50));
             EXPECT_EQ(s.upgrade_time, scale_mutator_time(classic.upgrade_time, 50));
             EXPECT_EQ(s.tech_time, scale_mutator_time(classic.tech_time, 50));
             EXPECT_EQ(s.reserved_time, classic.reserved_time) << "the reserved ids are no rows";
         }},
        {"build=400",
         [&](const Seen& s) { EXPECT_EQ(s.worker_time, scale_mutator_time(classic.worker_time, 400)); }},
        {"tech=all",
         [&](const Seen& s) {
             // Asks for more than the classic game had rather than for a full count, since the
             // demo's tables decide how many there are to have.
             EXPECT_GT(s.researched, classic.researched);
             EXPECT_GT(s.upgrades_at_max, classic.upgrades_at_max);
         }},
        {"tech=noupgrades",
         [&](const Seen& s) {
             EXPECT_EQ(s.upgrade_allowed, 0);
             EXPECT_EQ(s.upgrade_error, 14);
             EXPECT_EQ(s.tech_allowed, classic.tech_allowed) << "research stays as it was";
             EXPECT_EQ(s.tech_error, classic.tech_error);
         }},
        {"tech=noresearch",
         [&](const Seen& s) {
             EXPECT_EQ(s.tech_allowed, 0);
             EXPECT_EQ(s.tech_error, 2);
             // Without research the upgrades are refused too, with the same error 14 that
             // tech=noupgrades gives, while the tech has its own error 2.
             EXPECT_EQ(s.upgrade_error, 14);
         }},
        {"fog=explored",
         [&](const Seen& s) {
             EXPECT_TRUE(s.all_explored);
             EXPECT_FALSE(s.all_visible) << "the fog of war stays over explored land";
         }},
        {"fog=none",
         [&](const Seen& s) {
             EXPECT_TRUE(s.all_explored);
             EXPECT_TRUE(s.all_visible);
             EXPECT_TRUE(s.visible_after) << "every 100th frame the fog is lifted again";
         }},
        {"units=5000", [&](const Seen& s) { EXPECT_EQ(s.unit_capacity, 5000); }},
    };
    // The classic land must start unexplored, or the fog cases would pass without their mutator.
    EXPECT_FALSE(classic.all_explored);
    // All these games run in one process, so each case also shows that the set before it left
    // nothing behind that changes its own answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Seen       seen;
        const auto game = play(c.text, 300, &seen);
        ASSERT_TRUE(game.ready) << game.error;
        EXPECT_TRUE(game_mutators_on());
        EXPECT_TRUE((rules_flags() & kRulesMutatorsBit) != 0);
        c.check(seen);
    }
}

// The classic game is the control: over the same 2400 frames its fields must shrink, which shows
// that equal amounts in the endless game do not come from workers standing idle.
TEST_F(MutatorsGame, AnEndlessFieldGivesItsLoadsAndKeepsItsAmount) {
    struct Case {
        const char* text;
        bool        endless;
    };
    const Case cases[] = {{nullptr, false}, {"minerals=endless", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "classic");
        Seen       seen;
        const auto game = play(c.text, 2400, &seen);
        ASSERT_TRUE(game.ready) << game.error;
        EXPECT_GT(seen.gathered_at_end, 50) << "the computer's workers gathered";
        if (c.endless) {
            EXPECT_EQ(seen.field_amounts_at_end, seen.field_amounts);
        } else {
            EXPECT_LT(seen.field_amounts_at_end, seen.field_amounts);
        }
    }
}

// One recorded game is the reference for two others, its replay and its save carried on. It runs
// to frame 900 although it saves at 600, so that there are hashes to compare the loaded game's
// later frames with.
TEST_F(MutatorsGame, AGameOfMutatorsPlaysBackAndLoadsWithItsHashes) {
    constexpr uint32_t           kSaveFrame = 600;
    const char*                  text = "minerals=200,start=500/200,workers=6,build=50,boost=25,fog=explored";
    std::map<uint32_t, uint64_t> by_frame;
    std::vector<uint16_t>        times_at_save;
    const auto                   saving = play(text, 900, nullptr, [&](uint32_t frame) {
        // Each frame's hash is kept under its number, because the loaded game starts in the middle
        // and has to look up its own frames.
        by_frame[frame] = game_state_hash();
        if (frame == kSaveFrame) {
            // The rows below 228 only, leaving out the reserved ids that the build mutator does
            // not scale.
            times_at_save.assign(units_dat.build_time, units_dat.build_time + 228);
            const std::string path = tmp_ / "mutators.snx";
            // Set for this one save and dropped right after it. The path string must outlive the
            // override, which is given only its characters.
            set_save_path_override(path.c_str());
            EXPECT_EQ(save_game(1, "Mutators", 0), 1) << saved_game_error();
            set_save_path_override(nullptr);
        }
    });
    ASSERT_TRUE(saving.ready) << saving.error;
    ASSERT_GT(saving.frames, kSaveFrame + 40);

    // Played before any other game, because the next one would leave its own replay under the same
    // name.
    const DemoGameResult replayed = play_demo_replay(data_.path() + "maps/replays/LastReplay.rep", true);
    ASSERT_TRUE(replayed.ready) << replayed.error;
    EXPECT_TRUE(game_mutators_on());
    PortMutators asked;
    // The text is parsed again into a set of its own, so the set the replay brought is compared
    // value by value and not by its spelling.
    ASSERT_TRUE(read_mutators_text(text, &asked));
    EXPECT_TRUE(mutators_equal(game_mutators(), asked)) << mutators_to_text(game_mutators());
    EXPECT_EQ(mutators_revision(), kMutatorsNewRevision);
    test_support::expect_same_digests(saving.hashes, replayed.hashes, "the replay played back");

    // A classic game between them leaves nothing of the set behind for the load.
    reset_setup_record();
    read_mutators_record(nullptr, 0);
    ASSERT_TRUE(play(nullptr, 10, nullptr).ready);
    EXPECT_FALSE(game_mutators_on());

    ASSERT_EQ(open_saved_game_path((tmp_ / "mutators.snx").c_str()), 1) << saved_game_error();
    enable_game_random(true);
    // The answer is kept and checked two lines down, so that the random numbers are switched off
    // again even when the start fails.
    const int ready = start_game();
    enable_game_random(false);
    ASSERT_EQ(ready, 1) << saved_game_error();
    EXPECT_TRUE(game_mutators_on()) << "the save brought its set";
    EXPECT_EQ(std::vector<uint16_t>(units_dat.build_time, units_dat.build_time + 228), times_at_save)
        << "the classic rows came back scaled once, not scaled again";
    set_game_clock(&still_clock);
    begin_game_run();
    std::vector<uint64_t> expected, loaded;
    // Stops at frame 640 or at the first frame that does not run. Both lists grow together, so
    // they stay aligned even if the game stops early.
    while (frame_counter < kSaveFrame + 40 && run_headless_frames(1) == 1) {
        const auto at = by_frame.find(frame_counter);
        ASSERT_TRUE(at != by_frame.end()) << frame_counter;
        expected.push_back(at->second);
        loaded.push_back(game_state_hash());
    }
    // From frame 600 the loop can give 40 hashes. The minimum keeps a game that stopped at once
    // from passing with two empty lists.
    EXPECT_GE(loaded.size(), 36u);
    test_support::expect_same_digests(expected, loaded, "the loaded game");
    // This game was started by hand, so the test also stops its loop and ends it, in that order.
    stop_game_loop(4);
    set_game_clock(nullptr);
    end_game(0);
}

}  // namespace
