// Two computer players in a whole game that starts from a town each, on the unit scene run frame by frame as
// the game loop runs it (the logic frame, then the triggers): both gather minerals, build their towns (a
// supply building and barracks beside the hall, on spots the build-spot search found legal), train workers
// and soldiers, stage and launch their attacks, and fight until the melee rules of the game type give one of
// them the victory. The frame digests, with the computer players' saved state folded in, are the same in a
// fresh process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ai/AiGuards.h"
#include "engine/ai/AiRequests.h"
#include "engine/ai/AiScript.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/MilitaryStrength.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/Sai_path_areas.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/game/game_loop.h"
#include "engine/game/gametype.h"
#include "engine/game/victory.h"
#include "engine/map/los.h"
#include "engine/map/mapload.h"
#include "engine/net/net_slots.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "tests/support/ai_seats.h"
#include "tests/support/fight_scene.h"
#include "tests/support/frame_digest.h"
#include "tests/support/game_types.h"
#include "tests/support/memory_file.h"
#include "tests/support/production_scene.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene.h"
#include "tools/fixture/fixture_aiscript.h"

namespace {

using namespace unit_scene;
using production_scene::clone_type;
using production_scene::kBarracks;

constexpr int kSupply            = 109;  // the human race's supply building
constexpr int kHumanRace         = 1;
constexpr int kMostFrames        = 10000;
constexpr int kBuildingHitPoints = 400;
constexpr int kDigestEvery       = 8;  // frames between two digests of the whole state
constexpr int kWestX             = 320;
constexpr int kWestY             = 320;
constexpr int kEastX             = 1728;
constexpr int kEastY             = 1728;

// Both players' script, the human race's melee script that the melee game type starts: the town's hall and
// workers, a supply building, barracks, more workers; then an army of six soldiers staged and launched,
// again and again.
std::string economy_script() {
    const auto n = [](int v) { return std::to_string(v); };
    return ".script VMCu economy\n"
           "economy: found_town\n"
           "  town_needs_units 1 " +
           n(kHall) + " 80\n  town_needs_units 6 " + n(kWorker) + " 80\n  hold_until_town_has 4 " +
           n(kWorker) + "\n  town_needs_units 1 " + n(kSupply) + " 60\n  hold_until_town_started 1 " +
           n(kSupply) + "\n  town_needs_units 1 " + n(kBarracks) + " 60\n  hold_until_town_started 1 " +
           n(kBarracks) + "\n  town_needs_units 8 " + n(kWorker) +
           " 70\n"
           "army: clear_attack_force\n"
           "  add_attack_units 6 " +
           n(kSoldier) + "\n  hold_until_player_has 6 " + n(kSoldier) +
           "\n"
           "  stage_attack_retrying\n"
           "  pause 120\n"
           "  launch_army 0\n"
           "  pause 600\n"
           "  jump army\n";
}

// The frame's digest: every unit's fields with its sprite, then the computer players' saved state as bytes,
// in the order of their saved chunk.
uint64_t ai_state_digest(uint64_t h) {
    test_support::File file(std::tmpfile());
    EXPECT_EQ(save_ai_players(file.get()), 1);
    EXPECT_EQ(save_towns(file.get()), 1);
    EXPECT_EQ(save_captains(file.get()), 1);
    EXPECT_EQ(save_guards(file.get()), 1);
    const std::vector<uint8_t> bytes = test_support::file_bytes(file.get());
    return test_support::fnv_bytes(h, bytes.data(), bytes.size());
}

struct Side {
    int buildings = 0;
    int workers   = 0;
    int soldiers  = 0;
};

Side side_of(int player) {
    Side s;
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->owner != player || unit_is_dead(u)) {
            continue;
        }
        s.buildings += (units_dat.flags[u->unit_type] & kTypeBuilding) != 0 ? 1 : 0;
        s.workers += u->unit_type == kWorker ? 1 : 0;
        s.soldiers += u->unit_type == kSoldier ? 1 : 0;
    }
    return s;
}

// What the game showed of each side: its town growing (workers, buildings, supply, the supply building and
// barracks), its army, the frame its soldiers first stood in the other town, the frame it first lost a
// building, and the end: the melee rules' outcome of each side and the frame it came.
struct Outcome {
    std::vector<uint64_t> digests;
    int                   winner = -1;
    int                   frames = 0;
    int                   most_workers[2]{};
    int                   most_buildings[2]{};
    int                   most_supply[2]{};
    int                   most_soldiers[2]{};
    int                   supply_built_at[2]{-1, -1};
    int                   barracks_built_at[2]{-1, -1};
    int                   attack_at[2]{-1, -1};
    int                   building_lost_at[2]{-1, -1};
    int32_t               gathered_by_barracks[2]{};  // minerals gathered when the barracks stood
    int32_t               gathered[2]{};
    int                   starting_supply[2]{};
    uint8_t               outcome[2]{};
};

// A soldier of the player stands within the reach of the other town's hall.
bool soldier_in_other_town(int player) {
    const int32_t x = player == 0 ? kEastX : kWestX;
    const int32_t y = player == 0 ? kEastY : kWestY;
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->owner == player && u->unit_type == kSoldier && !unit_is_dead(u) &&
            std::abs(u->position_x - x) < 400 && std::abs(u->position_y - y) < 400) {
            return true;
        }
    }
    return false;
}

class AiEconomyGame : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(saved_starts_, start_locations, sizeof saved_starts_);
        saved_frame_ = frame_counter;
        ASSERT_TRUE(test_support::open_melee_game_type(tmp_ / "GameTypes.mpq", &game_types_));
        melee_settings_ = game_settings;
    }
    void TearDown() override {
        free_ai_scripts();
        free_captains();
        init_guards();
        init_towns();
        init_ai_thread_pool();
        reset_ai_players();
        ai_frame_state = {};
        std::memcpy(start_locations, saved_starts_, sizeof saved_starts_);
        std::memset(&resource_areas, 0, sizeof resource_areas);
        elapsed_game_seconds = 0;
        frame_counter        = saved_frame_;
        release_bullet_table();
        map_tile_flags.clear();
        free_sight_shapes(sight_shapes, kSightShapeCount);
        free_trigger_lists();
        init_victory_state(false);
        free_game_templates(0);
        if (game_types_ != nullptr) {
            kovel_archive_close(game_types_);
        }
        game_settings = {};
    }

    // The scene's data with the human race's economy: a supply building, barracks, costs and build times
    // short enough for a game in a test; every type runs the computer players' idle order.
    static void economy_types() {
        production_scene::make_types();
        production_scene::computer_player_rules();
        clone_type(kHall, kSupply);
        units_dat.flags[kSupply] = kTypeBuilding;
        production_scene::set_box(kSupply, 32, 32);
        units_dat.supply_provided[kSupply] = 16;
        units_dat.minerals[kSupply]        = 100;
        units_dat.minerals[kBarracks]      = 150;
        units_dat.minerals[kWorker]        = 50;
        units_dat.minerals[kSoldier]       = 50;
        units_dat.build_time[kSupply]      = 160;
        units_dat.build_time[kBarracks]    = 200;
        units_dat.build_time[kWorker]      = 120;
        units_dat.build_time[kSoldier]     = 120;
        // Buildings that an army of six brings down within a test's game.
        for (int type : {kHall, kSupply, kBarracks}) {
            units_dat.hit_points[type] = kBuildingHitPoints * 256;
        }
        arm_soldier_weapon();
        build_strength_tables();
    }

    // A town of the player: a hall, four workers on one side of it and four mineral fields beyond them.
    static void town(int player, int x, int y, int side) {
        start_locations[player] = {static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
        production_scene::put(kHall, x, y, player);
        for (int i = 0; i < 4; ++i) {
            production_scene::put(kWorker, x + side * 96, y - 48 + 32 * i, player);
            CUnit* field = production_scene::put(kMinerals, x + side * 208, y - 144 + 96 * i, kNeutralPlayer);
            ASSERT_NE(field, nullptr);
            field->variant2.resource.resource_amount = 1500;
        }
    }

    Outcome play() {
        Outcome out;
        frame_counter = 0;
        // A game starts with its vision frame due, whatever frame the last game ended on.
        periodic_countdown = 1;
        scene_.start(1700, 7);
        // Soldiers shoot from their attack animations and their shots are bullets: the fight's data and a
        // fresh bullet table.
        EXPECT_TRUE(fight_scene::start_fresh_fight());
        economy_types();
        test_support::seat_players({{0, kSlotComputerGame}, {1, kSlotComputerGame}});
        player_slots[0].race = player_slots[1].race = kHumanRace;
        for (int p = 0; p < 2; ++p) {
            player_minerals[p] = 600;
        }
        init_ai_thread_pool();
        init_towns();
        reset_ai_players();
        init_guards();
        ai_frame_state = {};
        town(0, kWestX, kWestY, 1);
        town(1, kEastX, kEastY, -1);
        init_captains(0);
        init_captains(1);
        init_region_ai();
        script_ = fixture::assemble_ai_script(economy_script(), false);
        EXPECT_EQ(script_.error, "");
        EXPECT_TRUE(set_ai_script_file(kAiScriptFileClassic, script_.bytes.data(),
                                       static_cast<uint32_t>(script_.bytes.size())));
        // The melee game type: its rules (a side without buildings is defeated, the other wins) and each
        // computer's race script at its start location.
        game_settings = melee_settings_;
        free_trigger_lists();
        init_victory_state(false);
        EXPECT_TRUE(load_game_type_triggers());
        EXPECT_EQ(count_player_triggers(0), 2);
        EXPECT_EQ(count_player_triggers(1), 2);
        int last_buildings[2] = {side_of(0).buildings, side_of(1).buildings};
        for (int f = 0; f < kMostFrames && out.winner < 0; ++f) {
            // As the game loop runs a frame: the counter, the logic frame, then the triggers.
            ++frame_counter;
            game_logic_frame();
            const bool was = enable_game_random(true);
            run_triggers(42);
            enable_game_random(was);
            if (f % 16 == 15) {
                ++elapsed_game_seconds;
            }
            if (f % kDigestEvery == 0) {
                out.digests.push_back(
                    ai_state_digest(test_support::unit_fields_digest(0xCBF29CE484222325ull, true)));
            }
            const Side sides[2] = {side_of(0), side_of(1)};
            for (int p = 0; p < 2; ++p) {
                out.most_workers[p]   = std::max(out.most_workers[p], sides[p].workers);
                out.most_buildings[p] = std::max(out.most_buildings[p], sides[p].buildings);
                out.most_soldiers[p]  = std::max(out.most_soldiers[p], sides[p].soldiers);
                out.most_supply[p]    = std::max(out.most_supply[p], player_supply_available(kHumanRace, p));
                if (f == 0) {
                    out.starting_supply[p] = player_supply_available(kHumanRace, p);
                }
                if (out.supply_built_at[p] < 0 && player_completed_count(kSupply, p) > 0) {
                    out.supply_built_at[p] = f;
                }
                if (out.barracks_built_at[p] < 0 && player_completed_count(kBarracks, p) > 0) {
                    out.barracks_built_at[p]    = f;
                    out.gathered_by_barracks[p] = player_minerals_total[p];
                }
                out.gathered[p] = player_minerals_total[p];
                if (out.attack_at[p] < 0 && f % 16 == 0 && soldier_in_other_town(p)) {
                    out.attack_at[p] = f;
                }
                if (out.building_lost_at[p] < 0 && sides[p].buildings < last_buildings[p]) {
                    out.building_lost_at[p] = f;
                }
                last_buildings[p] = sides[p].buildings;
                out.outcome[p]    = get_game_outcome(p);
                if (out.outcome[p] == kOutcomeVictory) {
                    out.winner = p;
                }
            }
            out.frames = f + 1;
        }
        return out;
    }

    test_support::TempFolder   tmp_;
    KovelArchive*              game_types_ = nullptr;
    GameSettings               melee_settings_{};
    Scene                      scene_;
    test_support::SeatTables   seats_;
    MapPoint16                 saved_starts_[8];
    uint32_t                   saved_frame_ = 0;
    fixture::AssembledAiScript script_;
};

TEST_F(AiEconomyGame, TwoTownsGrowTrainAttackAndOneWinsByTheMeleeRulesAlikeInAFreshProcess) {
    const Outcome first = play();
    ASSERT_FALSE(first.digests.empty());
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p == 0 ? "west" : "east");
        EXPECT_GT(first.most_workers[p], 4) << "the hall trained workers beside the four it started with";
        EXPECT_GE(first.supply_built_at[p], 0) << "a worker built the supply building";
        EXPECT_GE(first.barracks_built_at[p], 0) << "and the barracks";
        EXPECT_GE(first.most_buildings[p], 3);
        EXPECT_GT(first.most_supply[p], first.starting_supply[p]) << "the supply grew";
        EXPECT_GE(first.most_soldiers[p], 6) << "the barracks trained an army";
        // Its workers gathered, and went on gathering once the town's buildings stood beside the hall and
        // the fields: the spots the town chose left the walkways open.
        EXPECT_GT(first.gathered_by_barracks[p], 0);
        EXPECT_GT(first.gathered[p], first.gathered_by_barracks[p]);
    }
    ASSERT_GE(first.winner, 0) << "no side won within " << kMostFrames << " frames";
    const int winner = first.winner;
    const int loser  = 1 - winner;
    EXPECT_EQ(first.outcome[loser], kOutcomeDefeat) << "the side without buildings is defeated";
    EXPECT_EQ(side_of(loser).buildings, 0);
    EXPECT_GT(side_of(winner).buildings, 0);
    // The winner's army came to the other town once its own town had grown, and the loser's buildings
    // fell to it before the end.
    ASSERT_GE(first.attack_at[winner], 0);
    EXPECT_GT(first.attack_at[winner], first.barracks_built_at[winner]) << "only after its town had grown";
    ASSERT_GE(first.building_lost_at[loser], 0);
    EXPECT_GT(first.building_lost_at[loser], first.attack_at[winner]);
    EXPECT_GT(first.frames - 1, first.building_lost_at[loser]);
    std::printf("winner %s at frame %d; its army came at %d, the first building fell at %d\n",
                winner == 0 ? "west" : "east", first.frames, first.attack_at[winner],
                first.building_lost_at[loser]);

    const auto fresh = test_support::digests_in_fresh_process([this] { return play().digests; });
    if (!fresh) {
        return;
    }
    test_support::expect_same_digests(first.digests, *fresh, "the game in a fresh process");
}

}  // namespace
