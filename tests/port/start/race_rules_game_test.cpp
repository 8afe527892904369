// A mod race's rules in a whole game, on the demo install with the fixture's demo mod: the Tidewright are
// Velkar whose workers warp their buildings in, with a pylon of their own that powers their forge, and a
// Skor advisor who speaks two lines of their own. The player and the computer of that race build by warping
// (the buttons' order, the order gate, the computer's worker), hear and read their advisor, and the mod's
// pylon powers what needs power while the rules are on; a power source's list comes back with a saved game;
// the mod's gas well takes and gives back the geyser in every build style, and its buildings count as the
// classic ones they look like. (The program's test plays the race's game from the command line and checks
// its replay.)
#include <gtest/gtest.h>

#include <string>

#include "engine/base/game_random.h"
#include "engine/base/local_player.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/map/Creep.h"
#include "engine/net/net_slots.h"
#include "engine/shell/mod_data.h"
#include "engine/units/core/CUnitDeath.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitQueries.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/economy/CUnitProduction.h"
#include "engine/units/mods/RaceRules.h"
#include "engine/units/races/CUnitAurelic.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/start/CUnitStartUnits.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlist.h"
#include "port/data/port_modraces.h"
#include "port/start/port_demo_game.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/mod_game_stage.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_mods.h"

namespace {

constexpr uint32_t kFrames        = 1200;
constexpr int      kVelkarWorker  = 7;
constexpr int      kVelkarHall    = 106;
constexpr int      kConstruct     = 30;
constexpr int      kWarp          = 31;
constexpr int      kWarpingIn     = 48;
constexpr uint32_t kHallucination = 0x40000000;
constexpr int      kMove          = 6;
constexpr uint32_t kBuildFrame    = 160;

CUnit* unit_of(int slot, int type) {
    for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        if (u->owner == slot && u->unit_type == type && !unit_is_dead(u)) {
            return u;
        }
    }
    return nullptr;
}

int type_of(const char* name) {
    return type_id_by_name("units", name);
}

// What the game showed, frame by frame.
struct Seen {
    int  button_order           = -1;
    int  construct_allowed      = -1;
    int  construct_error        = -1;
    int  warp_allowed           = -1;
    int  hallucination_allowed  = -1;
    int  hallucination_error    = -1;
    int  computer_order         = -1;
    int  order_with_rules_off   = -1;
    bool pylon_source_rules_off = true;
    int  minerals_sound = -1, supply_sound = -1, unpowered_sound = -1, other_sound = -1;
    int  supply_text = -1, error_text = -1, other_text = -1;
    bool near_forge_powered    = false;
    bool far_forge_unpowered   = false;
    bool computer_warped_in    = false;
    bool computer_placed_by_31 = false;
};

class RaceRulesGame : public test_support::ModGameStage {
protected:
    void SetUp() override {
        ModGameStage::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        mods_.use("demo-mod");
        load_mod_data();
        ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
        tidewright_ = find_mod_race("tidewright");
        ASSERT_GT(tidewright_, 0);
    }
    void TearDown() override { ModGameStage::TearDown(); }

    // The checks of the first frame: the local worker's orders, the advisor, the computer's worker; a pylon
    // and two forges placed for the power check of the later frames.
    void first_frame(Seen& seen) {
        const int me     = local_player_slot;
        CUnit*    worker = unit_of(me, kVelkarWorker);
        CUnit*    hall   = unit_of(me, kVelkarHall);
        ASSERT_NE(worker, nullptr);
        ASSERT_NE(hall, nullptr);
        seen.button_order      = worker_build_order(worker, kConstruct);
        seen.construct_allowed = order_allowed(kConstruct, me, worker);
        seen.construct_error   = last_requirement_error();
        seen.warp_allowed      = order_allowed(kWarp, me, worker);
        worker->status |= kHallucination;
        seen.hallucination_allowed = order_allowed(kWarp, me, worker);
        seen.hallucination_error   = last_requirement_error();
        worker->status &= ~kHallucination;

        seen.minerals_sound  = mod_advisor_sound(148);
        seen.supply_sound    = mod_advisor_sound(154);
        seen.unpowered_sound = mod_advisor_sound(115);
        seen.other_sound     = mod_advisor_sound(170);
        seen.supply_text     = mod_advisor_text(845);
        seen.error_text      = mod_advisor_text(849);
        seen.other_text      = mod_advisor_text(850);

        for (int slot = 0; slot < 8; ++slot) {
            if (slot != me && player_slots[slot].type == kSlotComputerGame) {
                seen.computer_order = worker_build_order(unit_of(slot, kVelkarWorker), kConstruct);
            }
        }
        mod_rules_on                = 0;
        seen.order_with_rules_off   = worker_build_order(worker, kConstruct);
        seen.pylon_source_rules_off = is_power_source(type_of("tide_pylon"));
        mod_rules_on                = 1;

        const int32_t x = hall->position_x;
        const int32_t y = hall->position_y + 160;
        ASSERT_NE(place_completed_unit(type_of("tide_pylon"), x, y, me), nullptr);
        near_forge_ = place_completed_unit(type_of("tide_forge"), x + 64, y, me);
        // Placed where the hall stands the forge moves to the nearest free spot, outside the pylon's reach.
        far_forge_ = place_completed_unit(type_of("tide_forge"), x + (x < 1000 ? 520 : -520), y, me);
        ASSERT_NE(near_forge_, nullptr);
        ASSERT_NE(far_forge_, nullptr);
    }

    void later_frame(uint32_t frame, Seen& seen) {
        if (frame == 60 && near_forge_ != nullptr && far_forge_ != nullptr) {
            seen.near_forge_powered  = !(near_forge_->status & kUnitDisabled);
            seen.far_forge_unpowered = (far_forge_->status & kUnitDisabled) != 0;
        }
        for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            if (u->owner == local_player_slot) {
                continue;
            }
            seen.computer_placed_by_31 = seen.computer_placed_by_31 || u->order_id == kWarp;
            seen.computer_warped_in =
                seen.computer_warped_in || ((units_dat.flags[u->unit_type] & kTypeBuilding) &&
                                            u->order_id == kWarpingIn && u->unit_type != kVelkarHall);
        }
    }

    DemoGameResult play(Seen* seen) {
        DemoGameOptions options;
        options.computer_race   = "tidewright";
        options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.melee_computers = 1;
        options.race            = "tidewright";
        options.seed            = 7;
        options.frame_cap       = kFrames;
        options.after_frame     = [this, seen](uint32_t frame) {
            if (frame == 1) {
                first_frame(*seen);
            } else if (frame > 1) {
                later_frame(frame, *seen);
            }
        };
        return play_demo_game(options);
    }

    int    tidewright_ = 0;
    CUnit* near_forge_ = nullptr;
    CUnit* far_forge_  = nullptr;
};

TEST_F(RaceRulesGame, TheWarpRaceBuildsHearsAndPowersByItsRules) {
    Seen       seen;
    const auto game = play(&seen);
    ASSERT_TRUE(game.ready) << game.error;

    EXPECT_EQ(seen.button_order, kWarp) << "the build buttons place by warping";
    EXPECT_EQ(seen.construct_allowed, 0);
    EXPECT_EQ(seen.construct_error, 25) << "the Velkar order is another race's to give";
    EXPECT_EQ(seen.warp_allowed, 1);
    EXPECT_EQ(seen.hallucination_allowed, 0);
    EXPECT_EQ(seen.hallucination_error, 22);
    EXPECT_EQ(seen.computer_order, kWarp) << "the computer's worker of the race warps too";
    EXPECT_EQ(seen.order_with_rules_off, kConstruct);
    EXPECT_FALSE(seen.pylon_source_rules_off) << "without the rules the mod's pylon powers nothing";

    EXPECT_EQ(seen.minerals_sound, type_id_by_name("sounds", "tide_call")) << "the race's own line";
    EXPECT_EQ(seen.unpowered_sound, type_id_by_name("sounds", "tide_hush"));
    EXPECT_EQ(seen.supply_sound, 153) << "the Skor advisor's supply line";
    EXPECT_EQ(seen.other_sound, 170) << "a sound of no line is the classic one";
    EXPECT_EQ(seen.supply_text, 844);
    EXPECT_EQ(seen.error_text, 847);
    EXPECT_EQ(seen.other_text, 850);

    EXPECT_TRUE(seen.near_forge_powered) << "the mod's pylon powers its owner's forge";
    EXPECT_TRUE(seen.far_forge_unpowered) << "a forge outside every field is switched off";

    EXPECT_TRUE(seen.computer_placed_by_31) << "the computer's worker places by warping";
    EXPECT_TRUE(seen.computer_warped_in) << "and what it placed warps in";
}

TEST_F(RaceRulesGame, TheModsBuildingsCountAsTheClassicOnesTheyLookLikeAndSlot12StaysClassic) {
    const int well  = type_of("tide_well");
    const int mound = type_of("tide_mound");
    const int hive  = type_of("tide_hive");
    ASSERT_GE(well, 256);
    ASSERT_GE(mound, 256);
    ASSERT_GE(hive, 256);
    bool       checked = false;
    const auto checks  = [&] {
        EXPECT_EQ(mod_gas_building_type(well), 110);
        EXPECT_TRUE(is_mod_gas_building(well));
        EXPECT_TRUE(is_gas_building_type(well));
        EXPECT_FALSE(is_mod_gas_building(110)) << "a classic type is no mod's";
        EXPECT_FALSE(is_gas_building_type(type_of("tide_forge")));
        EXPECT_EQ(mod_creep_building(mound), 143);
        EXPECT_TRUE(building_spreads_creep(mound, 1));
        EXPECT_FALSE(building_spreads_creep(mound, 0)) << "like the colony, only once completed";
        EXPECT_EQ(mod_creep_building(hive), 131);
        EXPECT_EQ(mod_creep_building(type_of("tide_forge")), type_of("tide_forge"));
        CUnit* made = place_completed_unit(hive, 600, 600, local_player_slot);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(is_type_131_to_133(made)) << "the hive makes spawnlings like the Skor hall";
        // A lifted mod building lands as itself where it looks like the button's type, and uses its
        // look-alike's add-on position.
        const int forge = type_of("tide_forge");
        CUnit     lifted{};
        lifted.unit_type = static_cast<uint16_t>(forge);
        EXPECT_EQ(landing_unit_type(&lifted, 113), forge);
        EXPECT_EQ(landing_unit_type(&lifted, 106), 106);
        EXPECT_EQ(landing_unit_type(nullptr, 113), 113);
        EXPECT_EQ(addon_position(forge), addon_position(113));
        EXPECT_EQ(addon_position(kVelkarWorker), 0u) << "no building of the add-on range";
        EXPECT_TRUE(mod_type_requires_power(forge));
        EXPECT_FALSE(mod_type_requires_power(113));
        // A player past slot 11 keeps the classic build order whatever race it plays.
        set_slot_mod_race(12, find_mod_race("tidewright"));
        CUnit far_worker{};
        far_worker.unit_type = kVelkarWorker;
        far_worker.owner     = 12;
        EXPECT_EQ(worker_build_order(&far_worker, kConstruct), kConstruct);
        set_slot_mod_race(12, 0);
        mod_rules_on = 0;
        EXPECT_EQ(mod_creep_building(mound), mound);
        EXPECT_FALSE(mod_type_requires_power(forge));
        EXPECT_EQ(landing_unit_type(&lifted, 113), forge) << "landing does not wait for the rules";
        EXPECT_TRUE(is_mod_gas_building(well)) << "the gas questions do not wait for the rules";
        mod_rules_on = 1;
        checked      = true;
    };
    DemoGameOptions options;
    options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    options.melee_computers = 1;
    options.race            = "velkar";
    options.frame_cap       = 4;
    options.after_frame     = [&](uint32_t frame) {
        if (frame == 1) {
            checks();
        }
    };
    ASSERT_TRUE(play_demo_game(options).ready);
    EXPECT_TRUE(checked);
}

// The geyser a worker of the local player builds the mod's gas well on, in each build style: the well takes
// the geyser's place, and when it dies the geyser is back where it stood.
TEST_F(RaceRulesGame, TheModsGasWellTakesAndGivesBackTheGeyserInEveryBuildStyle) {
    const int mod_well = type_of("tide_well");
    const struct {
        const char* style;
        const char* race;
        int         worker;
        int         order;
    } cases[] = {
        {"warp", "tidewright", kVelkarWorker, kWarp},
        {"construct", "velkar", kVelkarWorker, kConstruct},
        {"morph", "skor", 41, 25},
        {"the classic Aurelic gas building, warped in", "aurelic", 64, kWarp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        const int       well   = c.worker == 64 ? 157 : mod_well;
        CUnit*          geyser = nullptr;
        int32_t         gx = 0, gy = 0;
        int             took_at = 0, back_at = 0;
        CUnit*          builder = nullptr;
        DemoGameOptions options;
        options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.melee_computers = 1;
        options.race            = c.race;
        options.seed            = 11;
        options.frame_cap       = 900;
        options.after_frame     = [&](uint32_t frame) {
            const int me = local_player_slot;
            if (frame == 1) {
                const CUnit* hall = nullptr;
                for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                    if (u->owner == me && (units_dat.flags[u->unit_type] & kTypeResourceDepot)) {
                        hall = u;
                    }
                }
                ASSERT_NE(hall, nullptr);
                int64_t best = -1;
                for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                    const int64_t dx = u->position_x - hall->position_x;
                    const int64_t dy = u->position_y - hall->position_y;
                    if (u->unit_type == 188 && (best < 0 || dx * dx + dy * dy < best)) {
                        best   = dx * dx + dy * dy;
                        geyser = u;
                    }
                }
                ASSERT_NE(geyser, nullptr);
                gx                  = geyser->position_x;
                gy                  = geyser->position_y;
                player_minerals[me] = 5000;
                player_gas[me]      = 5000;
                CUnit* worker       = unit_of(me, c.worker);
                ASSERT_NE(worker, nullptr);
                ASSERT_EQ(worker_build_order(worker, c.order), c.order);
                // The worker walks below the geyser's long side first, within every style's reach of its
                // centre, then builds.
                builder = worker;
                order_unit_at_point(worker, kMove, gx, gy + 60);
                return;
            }
            if (frame == kBuildFrame) {
                order_unit_with_type_at_point(builder, c.order, well, gx, gy);
                unit_clear_queue(builder);
                unit_queue_production(builder, well);
            }
            bool   well_there = false, geyser_there = false;
            CUnit* standing = nullptr;
            for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                if (u->position_x == gx && u->position_y == gy) {
                    well_there   = well_there || u->unit_type == well;
                    geyser_there = geyser_there || u->unit_type == 188;
                    standing     = u->unit_type == well ? u : standing;
                }
            }
            if (took_at == 0 && well_there && !geyser_there) {
                took_at = static_cast<int>(frame);
                kill_unit(standing);
            } else if (took_at != 0 && back_at == 0 && geyser_there && !well_there) {
                back_at = static_cast<int>(frame);
            }
        };
        ASSERT_TRUE(play_demo_game(options).ready);
        EXPECT_GT(took_at, 0) << "the well takes the geyser's place";
        EXPECT_GT(back_at, took_at) << "and gives it back when it dies";
    }
}

// The power list's links of a power source are saved with its unit record: the loaded game has the source
// among its power sources again and the forge beside it stays powered, for the mod's pylon as for the
// classic power building.
TEST_F(RaceRulesGame, APowerSourcesListSurvivesASaveAndLoad) {
    const int forge = type_of("tide_forge");
    const struct {
        const char* what;
        int         source;
    } cases[] = {
        {"the mod's pylon", type_of("tide_pylon")},
        {"the classic power building", 156},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = settings_.folder() + "tide.snx";
        std::string       save_error;
        bool              powered_before = false;
        DemoGameOptions   options;
        options.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        options.melee_computers = 1;
        options.race            = "tidewright";
        options.seed            = 5;
        options.frame_cap       = 50;
        options.after_frame     = [&](uint32_t frame) {
            const int me = local_player_slot;
            if (frame == 1) {
                const CUnit* hall = unit_of(me, kVelkarHall);
                ASSERT_NE(hall, nullptr);
                CUnit* source = place_completed_unit(c.source, hall->position_x, hall->position_y + 160, me);
                ASSERT_NE(source, nullptr);
                // The fixture's classic power building idles with the stop order, where the game's data
                // gives it the power order: it joins the power list here as that order joins it.
                add_power_source(source);
                near_forge_ = place_completed_unit(forge, hall->position_x + 64, hall->position_y + 160, me);
                ASSERT_NE(near_forge_, nullptr);
            } else if (frame == 40) {
                powered_before = !(near_forge_->status & kUnitDisabled) && first_power_source() != nullptr;
                set_save_path_override(path.c_str());
                if (save_game(1, "Tidewright", 0) != 1) {
                    save_error = saved_game_error();
                }
                set_save_path_override(nullptr);
            }
        };
        ASSERT_TRUE(play_demo_game(options).ready);
        ASSERT_EQ(save_error, "");
        ASSERT_TRUE(powered_before);

        ASSERT_EQ(open_saved_game_path(path.c_str()), 1) << saved_game_error();
        enable_game_random(true);
        const int ready = start_game();
        for (int frame = 0; ready == 1 && frame < 4; ++frame) {
            game_logic_frame();
        }
        enable_game_random(false);
        ASSERT_EQ(ready, 1) << saved_game_error();
        int sources = 0;
        for (CUnit* s = first_power_source(); s != nullptr; s = next_power_source(s)) {
            sources += s->unit_type == c.source ? 1 : 0;
        }
        EXPECT_EQ(sources, 1) << "the loaded game's power list holds the source";
        const CUnit* loaded_forge = unit_of(local_player_slot, forge);
        EXPECT_TRUE(loaded_forge != nullptr && !(loaded_forge->status & kUnitDisabled))
            << "and its field still powers the forge";
        // The loaded game ends as the program ends one, so that the next game starts afresh.
        set_game_clock([] { return int32_t{1000}; });
        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(0);
        close_saved_game();
        clear_restoring_flag();
    }
}

}  // namespace
