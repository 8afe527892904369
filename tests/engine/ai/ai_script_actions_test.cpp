/*
 * Each test writes a short script in opcode text, has it assembled, runs it on a thread and then
 * reads the player record, the units or the globals that the opcodes changed. Most tests go
 * through the fixture's run, which appends a mark after the ops, so its result tells whether the
 * thread got past them or ended, jumped or waited on the way. The tables involved belong to the
 * process, so the fixture saves several of them before a test and puts them back afterwards. Tests
 * that loop over cases reset the game or the AI records between cases where an earlier case would
 * otherwise show through.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/ai/AiAttacks.h"
#include "engine/ai/AiLevel.h"
#include "engine/ai/AiScript.h"
#include "engine/ai/AiScriptOpcodes.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/MilitaryStrength.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/base/engine_capacities.h"
#include "engine/base/game_random.h"
#include "engine/game/victory.h"
#include "engine/net/net_slots.h"
#include "engine/pathing/PathingData.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/combat/CUnitMissile.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/orders/CUnitCargo.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_aiscript.h"

namespace {

using namespace unit_scene;
using production_scene::clone_type;

// The types the unit opcodes name, made from the scene's rows.
constexpr int kCaller         = 1;  // calls missile strikes
constexpr int kMissile        = 14;
// This type and 125 are copied from the hall's row in make_types, while the other types named here
// are copied from the soldier's, so a change to either scene row reaches them too.
constexpr int kLaunchBuilding = 108;
constexpr int kCasterA        = 60;
constexpr int kCasterB        = 71;
constexpr int kTransport      = 11;
constexpr int kShelter        = 125;

// The area every thread of these tests is started for, and its centre.
constexpr int32_t kArea[4] = {256, 256, 768, 512};
// Midpoints of kArea, written out by hand: (256 + 768) / 2 = 512 and (256 + 512) / 2 = 384. They
// have to change together with the area, since the cast and strike tests compare order targets
// with them.
constexpr int32_t kCentreX = 512;
constexpr int32_t kCentreY = 384;

// Player 0 is the computer, 1 and 2 human enemies; all other slots are closed.
class AiScriptActions : public ::testing::Test {
protected:
    // The slot table, the alliances, the vision masks and the AI frame's countdowns are the process's: the
    // next test finds them as this one did.
    void SetUp() override {
        // The copies must be taken before new_game, which rewrites the slots, the alliances and
        // the shared vision; taken later they would hold this test's own setup, and TearDown would
        // hand that on.
        std::memcpy(saved_slots_, player_slots, sizeof saved_slots_);
        std::memcpy(saved_alliances_, player_alliances, sizeof saved_alliances_);
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            saved_vision_[s] = *player_vision_entry(s);
        }
        saved_frame_state_ = ai_frame_state;
        new_game();
    }
    void TearDown() override {
        std::memcpy(player_slots, saved_slots_, sizeof saved_slots_);
        std::memcpy(player_alliances, saved_alliances_, sizeof saved_alliances_);
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            *player_vision_entry(s) = saved_vision_[s];
        }
        ai_frame_state = saved_frame_state_;
        reset_ai_players();
        enable_game_random(was_random_on_);
        free_ai_scripts();
        init_ai_thread_pool();
        init_towns();
        std::memset(ai_level_words, 0, sizeof ai_level_words);
        reset_engine_capacities();
    }

    // Table tests call this again before a case, so it has to set everything a case may have
    // changed: slots, alliances, resources, vision, clock, level words, AI records and type rows.
    // A value that a case needs must therefore be set after this call, not before it.
    void new_game() {
        scene_.start();
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            // Closing every slot first leaves exactly slots 0, 1 and 2 in play, whatever types the
            // table held before.
            player_slots[s].type = kSlotInactive;
        }
        player_slots[0].type = kSlotComputerGame;
        player_slots[1].type = kSlotHumanOccupied;
        player_slots[2].type = kSlotHumanOccupied;
        for (int a = 0; a < kClassicPlayerSlots; ++a) {
            for (int b = 0; b < kClassicPlayerSlots; ++b) {
                // Each player is allied with itself alone, so players 1 and 2 are enemies of each
                // other as well as of player 0.
                player_alliances[a][b] = a == b ? 1 : 0;
            }
            player_minerals[a] = 0;
            player_gas[a]      = 0;
        }
        reset_shared_vision();
        elapsed_game_seconds = 0;
        std::memset(ai_level_words, 0, sizeof ai_level_words);
        // A fixed seed makes the draws the same in every run of a test.
        seed_game_random(4242);
        was_random_on_ = enable_game_random(true);
        reset_ai_players();
        make_types();
    }

    static void make_types() {
        // A computer player's new unit starts in its type's computer idle order.
        for (int t = 0; t < kClassicUnitTypes; ++t) {
            units_dat.ai_idle_order[t] = kOrderComputerIdle;
        }
        // The rows are cloned before the individual fields below are set; cloning afterwards would
        // replace those fields with the soldier's or the hall's values.
        for (int t : {kCaller, kMissile, kCasterA, kCasterB, kTransport}) {
            clone_type(kSoldier, t);
        }
        for (int t : {kLaunchBuilding, kShelter}) {
            clone_type(kHall, t);
        }
        // Replaces the flags copied from the hall with the plain building flag, so the shelter
        // keeps none of the hall's other abilities.
        units_dat.flags[kShelter]            = kTypeBuilding;
        units_dat.space_provided[kShelter]   = 4;
        units_dat.space_provided[kTransport] = 8;
        // A soldier takes 1 space, so both the transport with 8 and the shelter with 4 have room
        // for it.
        units_dat.space_required[kSoldier]   = 1;
        // Nothing carries a transport or a shelter.
        units_dat.space_required[kTransport] = 255;
        units_dat.space_required[kShelter]   = 255;
    }

    // run: assembles the ops as the body of a script that marks its thread at the end and ends, starts it
    // for player 0 in the test area and runs one frame. True when the thread went on through every op to the
    // mark (a record keeps its mark when its thread ends).
    bool run(const std::string& ops, int player = 0) {
        // The mark and the end come after the caller's ops, so ops may carry labels of their own:
        // a jump to an end_thread inside them ends the thread before the mark, and run returns
        // false. Several tests use this to see which way a jump went.
        script_ = fixture::assemble_ai_script("go: " + ops + "\nmark_thread\nend_thread\n", false);
        EXPECT_EQ(script_.error, "");
        EXPECT_TRUE(set_ai_script_file(kAiScriptFileClassic, script_.bytes.data(),
                                       static_cast<uint32_t>(script_.bytes.size())));
        // The pool is set up anew for each run, so a thread that an earlier run left waiting does
        // not take part in this frame.
        init_ai_thread_pool();
        thread_ = start_ai_thread(player, script_.label("go"), kArea, kAiScriptFileClassic);
        EXPECT_NE(thread_, nullptr);
        run_ai_scripts();
        return (thread_->flags & kAiThreadMark) != 0;
    }

    static CUnit* unit_of(int type, int player, int x, int y) {
        CUnit* u = production_scene::put(type, x, y, player);
        EXPECT_NE(u, nullptr) << "type " << type;
        return u;
    }

    Scene                      scene_;
    fixture::AssembledAiScript script_;
    // The thread of the latest run. It is still read after the frame, for its flags here and for
    // its wait in the attack tests.
    AiScriptThread*            thread_        = nullptr;
    bool                       was_random_on_ = false;
    PlayerSlot                 saved_slots_[kClassicPlayerSlots];
    uint8_t                    saved_alliances_[kClassicPlayerSlots][kClassicPlayerSlots];
    uint32_t                   saved_vision_[kClassicPlayerSlots];
    AiFrameState               saved_frame_state_{};
};

// attack_entries: how many entries of player 0's attack force hold the value.
int attack_entries(uint16_t value) {
    // Entries hold the unit type plus 1, because 0 marks an empty entry. Soldiers, type 0, are
    // therefore counted with the value 1, and type 8 with 9.
    int n = 0;
    for (uint16_t e : ai_player(0)->attack_force) {
        n += e == value ? 1 : 0;
    }
    return n;
}

// A script started by id for the computer player runs in the next AI frame, from the newest start, and its
// world opcodes change the player's record and its units; a human slot does not run it.
TEST_F(AiScriptActions, AStartedScriptActsInTheNextAiFrame) {
    // The script gets a name here because start_ai_script finds it by id, where run starts its
    // thread at a label. The pause splits it in two: the ops before it act in the first frame, the
    // last add only after the wait.
    script_ = fixture::assemble_ai_script(
        ".script Test go\n"
        "go: set_default_need 60\nbuild_vs_air 2 8\nadd_attack_units 3 0\norder_187_in_area\n"
        "pause 5\nadd_attack_units 1 8\nend_thread\n",
        false);
    ASSERT_EQ(script_.error, "");
    ASSERT_TRUE(set_ai_script_file(kAiScriptFileClassic, script_.bytes.data(),
                                   static_cast<uint32_t>(script_.bytes.size())));
    init_ai_thread_pool();
    CUnit* soldier = unit_of(kSoldier, 0, 400, 400);
    start_ai_script(ai_script_id("Test"), 1, kArea);
    start_ai_script(ai_script_id("Test"), 0, kArea);
    EXPECT_EQ(ai_player(0)->default_need, 0) << "nothing runs before the frame";
    ai_frame();
    const AiPlayer& r = *ai_player(0);
    EXPECT_EQ(r.default_need, 60);
    // The op adds two of type 8, so entries 0 and 1 both hold 8 + 1 = 9; looking at the second
    // shows that the count was followed.
    EXPECT_EQ(r.defence_lists[kDefenceBuildAir][1], 9);
    EXPECT_EQ(attack_entries(1), 3);
    EXPECT_EQ(soldier->order_id, 187);
    EXPECT_EQ(ai_player(1)->default_need, 0) << "a human slot runs no such script";
    // The first frame runs up to the pause, the next five pass while the thread waits, and the
    // frame after them goes on. Index 3 is watched because the three soldiers already fill entries
    // 0 to 2.
    for (int f = 0; f < 5; ++f) {
        ai_frame();
    }
    EXPECT_EQ(r.attack_force[3], 0) << "still waiting";
    ai_frame();
    EXPECT_EQ(r.attack_force[3], 9);
    // The script has reached its end_thread by now, so no thread remains in the run list.
    EXPECT_EQ(ai_thread_run_list.head, nullptr);
}

// --- the player's switches and values
// -------------------------------------------------------------------------------------------

TEST_F(AiScriptActions, SwitchOpcodesSetTheirFieldAndGoOn) {
    struct Case {
        const char*                          what;
        std::string                          ops;
        std::function<void(AiPlayer&)>       before;
        std::function<void(const AiPlayer&)> check;
    };
    auto none = [](AiPlayer&) {};
    // Builds a check for one flag bit, either set or clear; the bit and the wanted state are
    // copied into the returned function, which runs long after this call has returned.
    auto flag = [](uint16_t bit, bool set) {
        return [bit, set](const AiPlayer& r) { EXPECT_EQ((r.flags & bit) != 0, set); };
    };
    // Sets the bit before the script runs. An opcode that clears a flag needs this, as a fresh
    // record has the bit clear already and the check would pass even if the opcode did nothing.
    auto       preset  = [](uint16_t bit) { return [bit](AiPlayer& r) { r.flags |= bit; }; };
    const Case cases[] = {
        {"default need", "set_default_need 77", none,
         [](const AiPlayer& r) { EXPECT_EQ(r.default_need, 77); }},
        {"surplus off", "surplus_production_off", none, flag(kAiNoSurplus, true)},
        {"surplus on", "surplus_production_on", preset(kAiNoSurplus), flag(kAiNoSurplus, false)},
        {"closing requests off", "closing_requests_off", none, flag(kAiNoClosingRequests, true)},
        {"closing requests on", "closing_requests_on", preset(kAiNoClosingRequests),
         flag(kAiNoClosingRequests, false)},
        {"supply when out", "supply_when_out", none, flag(kAiSupplyWhenOut, true)},
        {"supply in advance", "supply_in_advance", preset(kAiSupplyWhenOut), flag(kAiSupplyWhenOut, false)},
        {"script flag", "set_script_flag", none, flag(kAiScriptFlag, true)},
        {"placement rule 4 sets", "set_type143_placement 4", none, flag(kAiType143Placement, true)},
        {"placement rule 3 clears", "set_type143_placement 3", preset(kAiType143Placement),
         flag(kAiType143Placement, false)},
        {"attack counter armed", "arm_attack_counter", none, flag(kAiAttackCounterArmed, true)},
        {"attack counter", "set_attack_counter 200", none,
         [](const AiPlayer& r) { EXPECT_EQ(r.attack_counter, 200); }},
        {"missile delay", "set_missile_delay 3", none,
         [](const AiPlayer& r) { EXPECT_EQ(r.missile_delay, 3); }},
        {"missile delay restarts a second from now", "restart_missile_delay",
         [](AiPlayer&) { elapsed_game_seconds = 100; },
         [](const AiPlayer& r) { EXPECT_EQ(r.missile_stamp, 101u); }},
        {"need cap", "set_need_cap 60000", none, [](const AiPlayer& r) { EXPECT_EQ(r.need_cap, 60000); }},
        {"expansion script", "set_expansion_script 0x4321", none,
         [](const AiPlayer& r) { EXPECT_EQ(r.expansion_script, 0x4321); }},
        {"type limit", "set_type_limit 255 7\nset_type_limit 3 227", none,
         [](const AiPlayer& r) {
             // The opcode takes the limit first and the type second, so 255 goes to type 7 and 3
             // to type 227, the last classic type.
             EXPECT_EQ(r.type_limits[7], 255);
             EXPECT_EQ(r.type_limits[227], 3);
         }},
        {"a type limit past the classic types changes nothing", "set_type_limit 9 228\nset_type_limit 9 256",
         none,
         [](const AiPlayer& r) {
             // The whole table is looked at, so a limit written to some other type, for example by
             // a type number cut down to a byte, would show up as well.
             for (uint8_t limit : r.type_limits) {
                 EXPECT_EQ(limit, 0);
             }
         }},
        {"remembered area", "remember_area", none,
         [](const AiPlayer& r) {
             EXPECT_EQ(r.area_left, kArea[0]);
             EXPECT_EQ(r.area_top, kArea[1]);
             EXPECT_EQ(r.area_right, kArea[2]);
             EXPECT_EQ(r.area_bottom, kArea[3]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        new_game();
        // This has to follow new_game, which resets the AI records and the clock and would wipe
        // out a preset flag or the clock value of 100.
        c.before(*ai_player(0));
        ASSERT_TRUE(run(c.ops));
        c.check(*ai_player(0));
    }
}

TEST_F(AiScriptActions, TopUpGivesEachResourceBelowFiveHundredTwoThousand) {
    // The rows pin down the threshold and the amount: 499 is below it and becomes 2499, 500 is not
    // and stays. The opcode adds 2000 and does not fill up to 2000, so 12 becomes 2012, and each
    // resource is judged by itself.
    const struct {
        int32_t minerals, gas, minerals_after, gas_after;
    } cases[] = {{499, 500, 2499, 500}, {0, 0, 2000, 2000}, {500, 12, 500, 2012}};
    for (const auto& c : cases) {
        player_minerals[0] = c.minerals;
        player_gas[0]      = c.gas;
        ASSERT_TRUE(run("top_up_resources"));
        EXPECT_EQ(player_minerals[0], c.minerals_after);
        EXPECT_EQ(player_gas[0], c.gas_after);
    }
}

// --- the defence lists
// ------------------------------------------------------------------------------------------------------

TEST_F(AiScriptActions, EachDefenceOpcodeFillsItsOwnListFromTheFirstEmptyEntry) {
    // The order of the names is the order of the lists in the record, since the loop uses one
    // index for both: the four build lists come first, then the four use lists for the same needs.
    const char* names[kAiDefenceLists] = {
        "build_vs_ground", "build_vs_air", "build_vs_ground_inaccessible", "build_vs_air_inaccessible",
        "use_vs_ground",   "use_vs_air",   "use_vs_ground_inaccessible",   "use_vs_air_inaccessible"};
    for (int list = 0; list < kAiDefenceLists; ++list) {
        SCOPED_TRACE(names[list]);
        reset_ai_players();
        // Filling entry 0 beforehand shows that an add appends. Three of type 7 then take entries
        // 1 to 3 with the value 8, the 9 stays in front and entry 4 stays empty.
        ai_player(0)->defence_lists[list][0] = 9;
        ASSERT_TRUE(run(std::string(names[list]) + " 3 7"));
        for (int l = 0; l < kAiDefenceLists; ++l) {
            const uint16_t* e = ai_player(0)->defence_lists[l];
            if (l == list) {
                EXPECT_EQ(e[0], 9);
                EXPECT_EQ(e[1], 8);
                EXPECT_EQ(e[3], 8);
                EXPECT_EQ(e[4], 0);
            } else {
                EXPECT_EQ(e[0], 0) << "list " << l;
            }
        }
    }
}

TEST_F(AiScriptActions, DefenceListAddsKeepToTheirLimits) {
    // Two limits meet here: one add takes at most 10 units, and a list has 20 entries. Asking for
    // 11 is refused outright and not cut to 10, whereas an accepted add stops where the list ends,
    // so 8 units onto 15 filled entries give 20.
    const struct {
        const char* what;
        std::string ops;
        int         filled_before;
        int         filled_after;
    } cases[] = {
        {"ten is the most one add takes", "build_vs_ground 10 0", 0, 10},
        {"eleven adds nothing", "build_vs_ground 11 0", 0, 0},
        {"with five entries free, eight fill five", "build_vs_ground 8 0", 15, 20},
        {"a full list takes nothing", "build_vs_ground 1 0", 20, 20},
        {"a type past the classic ones without a mod adds nothing", "build_vs_ground 2 228", 0, 0},
        {"a mod type that does not exist adds nothing", "build_vs_ground 2 256", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_ai_players();
        uint16_t* list = ai_player(0)->defence_lists[kDefenceBuildGround];
        for (int i = 0; i < c.filled_before; ++i) {
            // The filler 5 differs from the 1 that an added soldier stores, so the check of the
            // last filled entry can tell a new entry from an old one.
            list[i] = 5;
        }
        ASSERT_TRUE(run(c.ops)) << "an ignored add goes on";
        int filled = 0;
        // The index is tested before the entry is read, because a full list has no empty entry to
        // stop at.
        while (filled < kAiDefenceListSize && list[filled] != 0) {
            ++filled;
        }
        EXPECT_EQ(filled, c.filled_after);
        if (c.filled_after > c.filled_before) {
            EXPECT_EQ(list[c.filled_after - 1], 1);
        }
    }
}

// A mod's unit types (256 up to the type count) go into the defence and attack lists like classic ones, but
// the per-type build limits cover the classic types only.
TEST_F(AiScriptActions, ModTypesJoinTheListsButGetNoBuildLimit) {
    const int32_t types   = unit_type_count_value;
    // With a count of 300, types 256 to 299 exist. Type 299 is thus the highest one a script can
    // name, and it is stored as 300.
    unit_type_count_value = 300;
    const bool went_on    = run("use_vs_air 2 299\nadd_attack_units 1 256\nset_type_limit 7 256");
    // The count goes back before the assertion, which returns from the test when it fails and
    // would otherwise leave 300 types to the tests that follow.
    unit_type_count_value = types;
    ASSERT_TRUE(went_on);
    EXPECT_EQ(ai_player(0)->defence_lists[kDefenceUseAir][0], 300);
    EXPECT_EQ(ai_player(0)->defence_lists[kDefenceUseAir][1], 300);
    EXPECT_EQ(ai_player(0)->attack_force[0], 257);
    for (uint8_t limit : ai_player(0)->type_limits) {
        EXPECT_EQ(limit, 0);
    }
}

TEST_F(AiScriptActions, ClearingEmptiesTheBuildAndUseListOfOneNeed) {
    // Only the index of the build list is given; the use list for the same need lies
    // kDefenceUseGround places further on. For air, index 1, the op has to empty lists 1 and 5 and
    // leave the other six alone.
    const struct {
        const char* op;
        int         build;
    } cases[] = {{"clear_vs_ground", 0},
                 {"clear_vs_air", 1},
                 {"clear_vs_ground_inaccessible", 2},
                 {"clear_vs_air_inaccessible", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        reset_ai_players();
        for (auto& list : ai_player(0)->defence_lists) {
            // Two entries are filled, and the second is checked later, so clearing just the head
            // of a list would not pass.
            list[0] = list[1] = 3;
        }
        ASSERT_TRUE(run(c.op));
        for (int l = 0; l < kAiDefenceLists; ++l) {
            const bool cleared = l == c.build || l == c.build + kDefenceUseGround;
            EXPECT_EQ(ai_player(0)->defence_lists[l][1], cleared ? 0 : 3) << "list " << l;
        }
    }
}

// --- the attack force
// -------------------------------------------------------------------------------------------------------

TEST_F(AiScriptActions, AttackUnitsAreScaledByTheLevelAndCountedFromWhatThePlayerHas) {
    struct Case {
        const char*           what;
        std::string           ops;
        std::function<void()> before;
        // The value expected in the list, which is the type plus 1: 1 for a soldier and 31 for
        // type 30.
        uint16_t              entry;
        int                   entries;
    };
    auto none     = [] {};
    auto soldiers = [](int n) {
        return [n] {
            for (int i = 0; i < n; ++i) {
                unit_of(kSoldier, 0, 300 + 40 * i, 300);
            }
        };
    };
    // add_attack_from_count takes less, least and type. Two soldiers with less 5 give the least,
    // 3; seven soldiers with less 2 give 7 - 2 = 5. At very easy the plain add is scaled down, ten
    // units to two, but a count above 0 never drops to none.
    const Case cases[] = {
        {"classic counts stay", "add_attack_units 3 0", none, 1, 3},
        {"a count of 0 adds nothing", "add_attack_units 0 0", none, 1, 0},
        {"very easy: one unit rounds to none and is raised to one", "add_attack_units 1 0",
         [] { ai_level_words[0] = 1; }, 1, 1},
        {"very easy: ten units are two", "add_attack_units 10 0", [] { ai_level_words[0] = 1; }, 1, 2},
        {"fewer units than less: least", "add_attack_from_count 5 3 0", soldiers(2), 1, 3},
        {"units beyond less", "add_attack_from_count 2 1 0", soldiers(7), 1, 5},
        {"the two forms of type 5 count together", "add_attack_from_count 0 0 30",
         [] {
             // The units placed are kTank while the op names type 30, so a result of 2 shows that
             // both forms are counted; the entries hold 31, for the type that the op named.
             unit_of(kTank, 0, 300, 300);
             unit_of(kTank, 0, 400, 300);
         },
         31, 2},
        {"at level byte 0, unscaled", "add_attack_units_at_level_0 4 0",
         [] {
             // The level word is set to very easy on purpose: a scaled add of 4 would come out
             // smaller, so four entries show that this opcode skips the scaling once the level
             // byte matches. The next row leaves the byte as new_game set it, and there the op
             // adds nothing.
             ai_level_words[0]        = 1;
             ai_player(0)->level_byte = 0;
         },
         1, 4},
        {"at level byte 1, nothing", "add_attack_units_at_level_0 4 0", none, 1, 0},
        {"clearing empties the list", "add_attack_units 6 0\nclear_attack_force", none, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        new_game();
        c.before();
        ASSERT_TRUE(run(c.ops));
        EXPECT_EQ(attack_entries(c.entry), c.entries);
        EXPECT_EQ(ai_player(0)->attack_force[c.entries], 0) << "the entries follow each other";
    }
}

TEST_F(AiScriptActions, AnAttackTypeThatNamesNothingEndsTheThread) {
    // A false result means the thread ended before the mark. The player has no town here, yet that
    // is not the reason for the town opcodes: with operands that name something they go on without
    // a town, as a later test shows, so the operands alone end the thread.
    for (const char* ops :
         {"add_attack_units 2 300", "add_attack_from_count 0 1 4000", "add_attack_units_at_level_0 1 229",
          "place_unit 300 100 100", "post_guard_at_town 228 0", "town_needs_upgrade 1 61 50",
          "town_needs_tech 44 50"}) {
        SCOPED_TRACE(ops);
        EXPECT_FALSE(run(ops));
        EXPECT_EQ(ai_player(0)->attack_force[0], 0);
    }
}

TEST_F(AiScriptActions, AttackStepsWaitForTheLevelsAttackDelay) {
    // An op that acts sets the timer to clock + 5 - 180, for example 1000 - 175 = 825, while 0
    // means the timer was left alone. Clocks are chosen on both sides of a gate, 622 and 623 at
    // very easy, and the launch at clock 300 arms well before that gate.
    const struct {
        const char* what;
        std::string ops;
        int         level;
        uint32_t    clock;
        uint32_t    timer;  // the attack timer after the op
    } cases[] = {
        {"classic never waits", "stage_attack_and_arm", 0, 1000, 1000 + 5 - 180},
        {"very easy before clock 623 does nothing", "stage_attack_and_arm", 1, 622, 0},
        {"very easy at clock 623 arms", "stage_attack_and_arm", 1, 623, 623 + 5 - 180},
        {"medium waits for 445", "stage_attack_and_arm", 3, 444, 0},
        {"a launch always arms", "launch_army 1", 1, 300, 300 + 5 - 180},
        {"a retrying stage before the gate goes on at once", "stage_attack_retrying", 1, 0, 0},
        {"a stage before the gate goes on at once", "stage_attack", 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        new_game();
        // Level and clock are set after new_game, which puts both back to 0.
        ai_level_words[0]    = static_cast<uint16_t>(c.level);
        elapsed_game_seconds = c.clock;
        ASSERT_TRUE(run(c.ops));
        EXPECT_EQ(ai_player(0)->attack_timer, c.timer);
    }
}

TEST_F(AiScriptActions, ALaunchClearsTheAttackForce) {
    // Add and launch run in the same frame, so the five entries exist when the launch empties the
    // list. The timer becomes 400 + 5 - 180 = 225.
    elapsed_game_seconds = 400;
    ASSERT_TRUE(run("add_attack_units 5 0\nlaunch_army 0"));
    EXPECT_EQ(attack_entries(1), 0);
    EXPECT_EQ(ai_player(0)->gathering_captain, 0);
    EXPECT_EQ(ai_player(0)->attack_timer, 400u + 5 - 180);
}

// --- alliances, vision and the slot
// ---------------------------------------------------------------------------------------------

TEST_F(AiScriptActions, AlliancesTowardTheOwnersOfUnitsInTheAreaChangeOneWay) {
    // The friendly opcode stores 2 and not 1, the value that new_game gives a player toward
    // itself, so the two kinds of ally can be told apart.
    const struct {
        const char* op;
        uint8_t     before;
        uint8_t     after;
    } cases[] = {{"turn_hostile_in_area", 1, 0}, {"turn_friendly_in_area", 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        new_game();
        unit_of(kSoldier, 1, 400, 400);  // inside
        unit_of(kSoldier, 2, 900, 900);  // outside
        unit_of(kSoldier, 0, 420, 400);  // the player's own
        for (int other : {1, 2}) {
            // Both directions start from the same value, so a change of just player 0's entry
            // stands out against the untouched entry of the other player.
            player_alliances[0][other] = c.before;
            player_alliances[other][0] = c.before;
        }
        ASSERT_TRUE(run(c.op));
        EXPECT_EQ(player_alliances[0][1], c.after);
        EXPECT_EQ(player_alliances[1][0], c.before) << "the other player's entry stays";
        EXPECT_EQ(player_alliances[0][2], c.before) << "a unit outside the area counts for nothing";
        EXPECT_EQ(player_alliances[0][0], 1);
    }
}

TEST_F(AiScriptActions, SharingVisionSetsThePlayersBitInTheOthersMask) {
    ASSERT_TRUE(run("share_vision 2"));
    // Bit 0 stands for player 0 in the mask of player 2: the opcode names whose mask changes, and
    // the thread's own player gives the bit.
    EXPECT_NE(*player_vision_entry(2) & 1u, 0u);
    ASSERT_TRUE(run("unshare_vision 2"));
    EXPECT_EQ(*player_vision_entry(2) & 1u, 0u);
    const uint32_t masks_before = *player_vision_entry(1);
    ASSERT_TRUE(run("share_vision 200")) << "a player byte out of play is ignored";
    EXPECT_EQ(*player_vision_entry(1), masks_before);
}

TEST_F(AiScriptActions, ARescuableComputerAlliesWithEverySlotAndItsUnitsWait) {
    CUnit* a     = unit_of(kSoldier, 0, 300, 300);
    CUnit* b     = unit_of(kWorker, 0, 360, 300);
    CUnit* enemy = unit_of(kSoldier, 1, 500, 300);
    ASSERT_TRUE(run("become_rescuable"));
    EXPECT_EQ(player_slots[0].type, kSlotRescuable);
    // The loop covers both directions and slot 0 itself, closed slots included, so the alliance
    // does not depend on who is in play.
    for (int s = 0; s < kClassicPlayerSlots; ++s) {
        EXPECT_EQ(player_alliances[0][s], 1) << s;
        EXPECT_EQ(player_alliances[s][0], 1) << s;
    }
    EXPECT_EQ(a->order_id, 161);
    EXPECT_EQ(b->order_id, 161);
    EXPECT_NE(enemy->order_id, 161);
}

// --- group orders in the area
// ---------------------------------------------------------------------------------------------------

TEST_F(AiScriptActions, GroupOrdersGoToThePlayersUnitsInTheAreaOnly) {
    // One unit is the player's inside the area, one the player's outside it, and one an enemy's
    // inside it, so the checks tell a missing owner test from a missing area test.
    CUnit* inside  = unit_of(kSoldier, 0, 400, 400);
    CUnit* outside = unit_of(kSoldier, 0, 900, 900);
    CUnit* enemy   = unit_of(kSoldier, 1, 440, 400);
    ASSERT_TRUE(run("order_187_in_area"));
    EXPECT_EQ(inside->order_id, 187);
    EXPECT_NE(outside->order_id, 187);
    EXPECT_NE(enemy->order_id, 187);

    // The remembered area of another thread is where the units go.
    ai_player(0)->area_left   = 1000;
    ai_player(0)->area_top    = 1200;
    ai_player(0)->area_right  = 1101;
    ai_player(0)->area_bottom = 1300;
    ASSERT_TRUE(run("send_to_remembered_area"));
    EXPECT_EQ(inside->order_id, 152);
    // The middle of 1000 and 1101 is 1050.5 and is rounded down to 1050; the odd edge is there to
    // show the rounding. The thread's own area, centred on 512, still decides which units are
    // sent.
    EXPECT_EQ(inside->order_target_x, 1050);
    EXPECT_EQ(inside->order_target_y, 1250);
    EXPECT_NE(outside->order_id, 152);
}

TEST_F(AiScriptActions, UnitsBoardTheNearestTransportOrShelterThatTakesThem) {
    CUnit* soldier = unit_of(kSoldier, 0, 400, 400);
    CUnit* far     = unit_of(kTransport, 0, 700, 300);
    CUnit* near    = unit_of(kTransport, 0, 470, 400);
    // Standing 20 pixels away, it is nearer than the player's own transports at 70 and about 316
    // pixels, so a choice by distance alone would pick it.
    unit_of(kTransport, 1, 420, 400);  // an enemy's is never boarded
    ASSERT_TRUE(run("board_transports"));
    EXPECT_EQ(soldier->order_id, 92);
    EXPECT_EQ(soldier->order_target_unit, near);
    EXPECT_NE(far->order_id, 92);

    // The walker and the shelter are made after the first run, so that run could not give them an
    // order. The transport at 470 is nearer to the walker than the shelter at 600, which shows
    // that the kind of container counts before the distance.
    CUnit* walker  = unit_of(kSoldier, 0, 320, 300);
    CUnit* shelter = unit_of(kShelter, 0, 600, 300);
    ASSERT_TRUE(run("board_shelters"));
    EXPECT_EQ(walker->order_id, 92);
    EXPECT_EQ(walker->order_target_unit, shelter) << "a shelter is a building; the transports are not";
}

TEST_F(AiScriptActions, TransportsInTheAreaUnloadWhereTheyStand) {
    CUnit* transport = unit_of(kTransport, 0, 400, 400);
    CUnit* soldier   = unit_of(kSoldier, 0, 440, 440);
    CUnit* away      = unit_of(kTransport, 0, 900, 900);
    ASSERT_TRUE(run("unload_in_area"));
    EXPECT_EQ(transport->order_id, 112);
    EXPECT_EQ(transport->order_target_x, transport->sprite->x);
    // Only units with cargo space get the order; the soldier stands inside the area too, so its
    // position is not what spares it.
    EXPECT_NE(soldier->order_id, 112) << "a unit without cargo space is no transport";
    EXPECT_NE(away->order_id, 112);
}

// --- casts and missiles
// -----------------------------------------------------------------------------------------------------

// The player's unit list holds its newest unit first: the tests make their units in the reverse of the
// order the opcodes meet them.
TEST_F(AiScriptActions, ACastGoesToTheFirstFreeCasterWithTheEnergy) {
    const struct {
        const char* op;
        int         type;
        int         energy;
        int         order;
    } cases[] = {{"cast_type60_at_area", kCasterA, 50, 181}, {"cast_type71_at_area", kCasterB, 75, 137}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        new_game();
        // The costs equal the energies in the cases, so a caster with exactly the cost is enough
        // and one with a fraction less is not.
        tech_dat.energy[25] = 50;
        tech_dat.energy[21] = 75;
        CUnit* next         = unit_of(c.type, 0, 420, 300);
        CUnit* ready        = unit_of(c.type, 0, 380, 300);
        CUnit* busy         = unit_of(c.type, 0, 340, 300);
        CUnit* weak         = unit_of(c.type, 0, 300, 300);
        // The rest of the test depends on this order: weak, busy, ready, next. If the list were
        // met the other way round, next would cast and the checks would fail for the wrong reason.
        ASSERT_EQ(first_player_unit(0), weak);
        for (CUnit* u : {weak, busy, ready, next}) {
            set_unit_order(u, 156);
            // Energy is kept in 1/256 units, hence the shift: 50 becomes 12800, and the weak
            // caster gets 12799, a single unit too little.
            u->energy = static_cast<uint16_t>(c.energy << 8);
        }
        weak->energy = static_cast<uint16_t>((c.energy << 8) - 1);
        // Order 6 counts as busy and 156 as free. It has to be set after the loop, which gives all
        // four casters order 156.
        set_unit_order(busy, 6);
        ASSERT_TRUE(run(c.op));
        EXPECT_EQ(ready->order_id, c.order);
        EXPECT_EQ(ready->order_target_x, kCentreX);
        EXPECT_EQ(ready->order_target_y, kCentreY);
        for (CUnit* u : {weak, busy, next}) {
            EXPECT_NE(u->order_id, c.order);
        }
    }
}

TEST_F(AiScriptActions, AMissileBuildingIsArmedOnceWithAHiddenFinishedMissile) {
    // The building made last heads the player's list and is armed first, so the variable names
    // follow the order of arming, not of creation.
    CUnit* second = unit_of(kLaunchBuilding, 0, 600, 300);
    CUnit* first  = unit_of(kLaunchBuilding, 0, 300, 300);
    ASSERT_TRUE(run("arm_missile_building"));
    CUnit* missile = first->variant2.link.linked;
    ASSERT_NE(missile, nullptr);
    EXPECT_EQ(missile->unit_type, kMissile);
    EXPECT_EQ(missile->owner, 0);
    EXPECT_NE(missile->status & kUnitCompleted, 0u);
    EXPECT_EQ(missile->connected_unit.get(), first);
    // The missile has to enter the player's completed count exactly once; a second entry would
    // leave the count wrong after the missile is gone.
    EXPECT_EQ(player_completed_count(kMissile, 0), 1u) << "counted once";
    EXPECT_EQ(second->variant2.link.linked.get(), nullptr);
    EXPECT_EQ(find_loaded_missile_building(first, false, nullptr), first);
    // The first building is passed over because its link is already taken, so a repeated op moves
    // on to the next building and does not replace a missile.
    ASSERT_TRUE(run("arm_missile_building"));
    EXPECT_NE(second->variant2.link.linked.get(), nullptr) << "the next building without a missile";
    EXPECT_EQ(first->variant2.link.linked.get(), missile);
}

TEST_F(AiScriptActions, AStrikeIsCalledByTheFirstFreeCallerOnly) {
    CUnit* building = unit_of(kLaunchBuilding, 0, 300, 300);
    ASSERT_TRUE(run("arm_missile_building"));
    CUnit* missile = building->variant2.link.linked;
    ASSERT_NE(missile, nullptr);
    CUnit* other  = unit_of(kCaller, 0, 420, 400);
    CUnit* caller = unit_of(kCaller, 0, 380, 400);
    CUnit* busy   = unit_of(kCaller, 0, 340, 400);
    set_unit_order(busy, 6);
    // Orders 160 and 156 both leave a caller free, so other could answer as well; it is left out
    // only because caller is met before it.
    set_unit_order(caller, 160);
    set_unit_order(other, 156);
    ASSERT_TRUE(run("missile_at_point 1000 1100"));
    EXPECT_EQ(caller->order_id, 126);
    EXPECT_EQ(caller->order_target_x, 1000);
    EXPECT_EQ(caller->order_target_y, 1100);
    // Until the strike the missile's connected unit is its building. Calling the strike changes it
    // to the caller, and that is what marks the missile as taken.
    EXPECT_EQ(missile->connected_unit.get(), caller) << "the missile is claimed for the caller";
    EXPECT_NE(other->order_id, 126);

    // The claimed missile is not free for another caller; the first free one is still asked, and only it.
    set_unit_order(caller, 6);
    ASSERT_TRUE(run("missile_at_area"));
    // With busy and caller both in order 6, other is the first free caller. It is asked, but the
    // one missile is already connected to caller, so no strike order follows.
    EXPECT_NE(other->order_id, 126);
    EXPECT_EQ(missile->connected_unit.get(), caller);
}

TEST_F(AiScriptActions, AStrikeAtTheAreaWithoutATargetGoesToItsCentre) {
    CUnit* building = unit_of(kLaunchBuilding, 0, 300, 300);
    ASSERT_TRUE(run("arm_missile_building"));
    CUnit* caller = unit_of(kCaller, 0, 380, 400);
    // No enemy unit exists in this test, so the search for a target comes back empty and the
    // strike falls back to the centre of the thread's area.
    set_unit_order(caller, 2);
    ASSERT_TRUE(run("missile_at_area"));
    EXPECT_EQ(caller->order_id, 126);
    EXPECT_EQ(caller->order_target_x, kCentreX);
    EXPECT_EQ(caller->order_target_y, kCentreY);
    EXPECT_EQ(building->variant2.link.linked->connected_unit.get(), caller);

    ASSERT_TRUE(run("missile_at_point 65535 100")) << "a point off the map is ignored";
}

// --- placing units and the seed
// -------------------------------------------------------------------------------------------------

TEST_F(AiScriptActions, PlacedUnitsBelongToThePlayerWhereTheScriptSays) {
    ASSERT_TRUE(run("place_unit 0 640 700\nplace_unit 8 1000 700"));
    EXPECT_EQ(player_unit_count(kSoldier, 0), 1u);
    EXPECT_EQ(player_unit_count(kFlyer, 0), 1u);
    // The list starts with the newest unit, so this is the second one placed. Type 8 is kFlyer,
    // and the operands after the type are x and y.
    CUnit* flyer = first_player_unit(0);
    ASSERT_NE(flyer, nullptr);
    EXPECT_EQ(flyer->unit_type, kFlyer);
    EXPECT_EQ(flyer->sprite->x, 1000);
    EXPECT_EQ(flyer->sprite->y, 700);
}

// The game's seed value is kept apart from the generator's state: the draws go on as they would have.
TEST_F(AiScriptActions, ReseedingSetsTheGameSeedAndLeavesTheDrawsAlone) {
    const uint32_t state = get_random_state();
    // The top bit of the value is set, so the check also covers a full 32-bit operand; the seed is
    // cast to unsigned to compare the same bits.
    ASSERT_TRUE(run("reseed_random 0x81020304"));
    EXPECT_EQ(static_cast<uint32_t>(get_game_seed()), 0x81020304u);
    EXPECT_EQ(get_random_state(), state);
}

// --- towns
// -----------------------------------------------------------------------------------------------------------------

TEST_F(AiScriptActions, TownOpcodesWithoutATownGoOnAndAFailedFoundingEndsTheThread) {
    EXPECT_TRUE(
        run("town_needs_units 31 0 50\ntown_needs_units 30 0 50\ntown_needs_upgrade 1 3 50\n"
            "town_needs_tech 3 40\ntown_needs_player_units 2 0\npull_workers 3\nseek_expansion 2 0\n"
            "claim_area_and_run 250 0\nclaim_area_and_run 0 0"));
    // Founding is the exception among the town opcodes: the others go on when there is no town,
    // while a founding that fails ends the thread.
    EXPECT_FALSE(run("found_town")) << "a player without units founds no town";
    EXPECT_EQ(ai_player(0)->flags & kAiHasTown, 0);
    EXPECT_EQ(town_count(0), 0);

    CUnit* worker = unit_of(kWorker, 0, 400, 400);
    // The same two requests as above now have a town to go to. The count of 30 is accepted and
    // fills the first task, the count of 31 is refused and leaves the second one empty, and the
    // thread goes on after both.
    EXPECT_TRUE(run("found_town\ntown_needs_units 30 0 50\ntown_needs_units 31 0 50"));
    EXPECT_NE(ai_player(0)->flags & kAiHasTown, 0);
    ASSERT_EQ(town_count(0), 1);
    EXPECT_EQ(unit_town(worker), first_town(0)) << "the player's free worker joined the town";
    EXPECT_EQ(town_task_count(first_town(0)->tasks[0]), 30);
    EXPECT_EQ(town_task_count(first_town(0)->tasks[1]), 0) << "a count of 31 adds no task";
}

// Opcode 57 jumps by the race of the owner of the enemy building nearest to the town: human or none to
// the first place, swarm to the second, psionic to the third; the thread marks itself only at the third.
TEST_F(AiScriptActions, TheNearestEnemysRaceChoosesTheJump) {
    // The last label has no op of its own and runs on into the mark that run appends, so only the
    // third jump returns true.
    const std::string script =
        "found_town\njump_by_enemy_race human swarm psionic\nhuman: end_thread\nswarm: end_thread\npsionic: ";
    // The worker gives found_town something to found with; without a unit the thread would end
    // before it reached the jump.
    unit_of(kWorker, 0, 400, 400);
    struct Case {
        int  race;
        bool marks;
    };
    for (const Case& c : {Case{2, true}, Case{0, false}, Case{1, false}}) {
        SCOPED_TRACE(c.race);
        player_slots[1].race = static_cast<uint8_t>(c.race);
        EXPECT_EQ(run(script), false) << "no enemy building yet: the first place";
        CUnit* hall = unit_of(kHall, 1, 900, 400);
        EXPECT_EQ(run(script), c.marks);
        // The hall is removed so that the next round again begins without an enemy building, as
        // its first check expects.
        remove_unit(hall);
    }
    EXPECT_TRUE(run("found_town\njump_if_small_ground 0 small\nmark_thread\nend_thread\nsmall: end_thread"))
        << "no ground is too little for an amount of 0";
}

// The attack tests of the scripts: opcode 66 goes on while the listed force outweighs the enemies at the
// target the test stages, 73 while the enemy's army matches the pattern, and 99 waits while a captain of the
// player attacks. The test's own staged attack never leaves 73 with an armed timer.
TEST_F(AiScriptActions, AttackTestsJumpOrWaitByWhatTheAttackCodeAnswers) {
    // The weapon row has to be filled before build_strength_tables, which works the strengths out
    // of the data rows, and type_ground_strength is read after both.
    weapons_dat.damage[0]        = 6;
    weapons_dat.damage_factor[0] = 1;
    weapons_dat.cooldown[0]      = 15;
    weapons_dat.max_range[0]     = 128;
    for (int t = 0; t < kClassicUnitTypes; ++t) {
        units_dat.ai_idle_order[t] = 23;  // the counted units stand
    }
    build_strength_tables();
    init_captains(0);
    init_captains(1);
    elapsed_game_seconds = 100;
    finish_unit(unit_of(kHall, 0, kCentreX, kCentreY));
    finish_unit(unit_of(kHall, 1, 1800, 1800));
    const uint32_t      one = type_ground_strength(kSoldier);
    std::vector<CUnit*> guards;
    for (int i = 0; i < 3; ++i) {
        CUnit* g = unit_of(kSoldier, 1, 1700 + 30 * i, 1700);
        finish_unit(g);
        g->ground_strength = static_cast<uint16_t>(i < 1 ? one : 0);
        g->air_strength    = 0;
        guards.push_back(g);
    }
    struct Case {
        const char* what;
        const char* ops;
        // How many of the three guards keep a soldier's strength; the others are set to 0. The
        // player's listed force is two soldiers, so it outweighs one guard and loses to three.
        int         enemy_strong;  // guards with strength
        int         attacking;     // a captain of the player in this state before the run
        bool        marks;
    } cases[] = {
        {"a force of 2 against 1 goes on", "jump_unless_force_stronger away", 1, kCaptainIdle, true},
        {"a force of 2 against 3 jumps", "jump_unless_force_stronger away", 3, kCaptainIdle, false},
        {"an army the pattern takes goes on", "jump_unless_rush 2 away", 3, kCaptainIdle, true},
        {"a pattern beyond the table jumps", "jump_unless_rush 14 away", 3, kCaptainIdle, false},
        {"no attack under way goes on", "hold_while_attacking", 1, kCaptainIdle, true},
        {"an attack under way waits", "hold_while_attacking", 1, kCaptainAttack, false},
        {"a staged attack waits", "hold_while_attacking", 1, kCaptainStage, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scene is shared by all the cases, so what the last one left behind, a staged attack
        // or a captain's state, is cleared here; otherwise hold_while_attacking would wait on an
        // attack from an earlier case.
        clear_attack_force(0, true);
        for (int r = 1; r < captain_count(); ++r) {
            captain_at(0, r)->state = kCaptainIdle;
        }
        ai_player(0)->attack_force[0] = kSoldier + 1;
        ai_player(0)->attack_force[1] = kSoldier + 1;
        for (int i = 0; i < 3; ++i) {
            guards[i]->ground_strength = static_cast<uint16_t>(i < c.enemy_strong ? one : 0);
        }
        // This comes after the loop that sets the captains idle, which would undo it. The point
        // lies away from both halls, so the op has to look through the player's captains and not
        // just at the one by the town.
        captain_at(0, region_at(100, 1900))->state = static_cast<uint8_t>(c.attacking);
        // The ops bring their own mark and end ahead of the away label. Without them a thread that
        // does not jump would run into away's end_thread and look as if it had jumped.
        EXPECT_EQ(run(std::string(c.ops) + "\nmark_thread\nend_thread\naway: end_thread\n"), c.marks);
        // A missing mark alone could also mean that the thread ended, so for the hold opcode the
        // wait of 30 is what shows that it is still alive.
        if (std::string(c.ops).rfind("hold", 0) == 0 && !c.marks) {
            EXPECT_EQ(thread_->wait, 30u) << "the thread waits to try again";
        }
    }
    // The captains made in this test are freed here because the fixture's TearDown does not free
    // them.
    free_captains();
}

}  // namespace
