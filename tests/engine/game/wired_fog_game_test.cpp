// Whole games in this process, checked at frames: the fog falls back on a tile once its last viewer has
// left, units the map places cloaked (their type always cloaks, or the map says so) are cloaked and unseen
// by the enemy, and a game of the expansion's map started by the command line's --ums runs with the
// expansion's rules: its upgrades and techs apply.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/dialogs/vid_dlg.h"
#include "engine/game/game_direct.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/gametype.h"
#include "engine/map/Creep.h"
#include "engine/map/Gamemap.h"
#include "engine/map/los.h"
#include "engine/map/mapload.h"
#include "engine/menus/gluMain.h"
#include "engine/net/net_glue.h"
#include "engine/shell/engine_main.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/core/CUnitDisplay.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/economy/CUnitBuildSite.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/start/CUnitMapStates.h"
#include "engine/units/tech/TechState.h"
#include "engine/video/vidinimo.h"
#include "engine/world/map_state.h"
#include "port/data/port_kovelfile.h"
#include "port/game/port_vision.h"
#include "port/replay/port_state_hash.h"
#include "port/start/port_launch_options.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/fight_game.h"
#include "tests/support/frame_digest.h"
#include "tools/fixture/fixture_dat.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_triggers.h"

namespace {

using unit_scene::kFlyer;
using unit_scene::kSoldier;

constexpr int kMineralSprite       = 279;  // the first of the mineral fields' sprites
constexpr int kOrderMove           = 6;
constexpr int kExpansionUpgrade    = 50;  // an upgrade of the expansion's part of the table (46 and up)
constexpr int kFlyerCloakTech      = 9;   // the tech the flyer type cloaks by
constexpr int kUpgrades            = 61;  // the expansion's upgrade and tech counts, as its map sections hold
constexpr int kTechs               = 44;
constexpr int kTechUseRequirements = 5;  // techdata.dat's column of the use requirements' offsets

int tile_at(int32_t x, int32_t y) {
    return static_cast<int>(y / 32) * map_size.width_tiles + static_cast<int>(x / 32);
}

CUnit* unit_of(int owner, int type) {
    for (CUnit* u = first_player_unit(owner); u != nullptr; u = u->player_next) {
        if (u->unit_type == type) {
            return u;
        }
    }
    return nullptr;
}

// One unit of each side, far apart: nothing fights, nothing ends the game while the test watches.
fixture::ScenarioPlan two_unit_plan(int own_type, uint16_t own_states = 0) {
    fixture::ScenarioPlan plan;
    plan.owners = {6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    plan.units.push_back(
        {1, 320, 320, static_cast<uint16_t>(own_type), 0x1, 0, 0, 100, 100, 100, 0, 0, own_states, 0});
    plan.units.push_back({2, 1800, 1800, static_cast<uint16_t>(kSoldier), 0, 0, 1});
    return plan;
}

class WiredGame : public fight_game::FightGame {
protected:
    void TearDown() override {
        end_started_game();
        for (KovelArchive* a : extra_archives_) {
            kovel_archive_close(a);
        }
        fight_game::FightGame::TearDown();
    }

    void end_started_game() {
        if (started_) {
            stop_game_loop(4);
            set_game_clock(nullptr);
            end_game(1);
            started_ = false;
        }
    }

    // An archive of the test's own in front of the game data (its files take the place of the data's).
    void open_archive(const std::string& name, const std::vector<fixture::ArchiveFile>& files) {
        std::string error;
        ASSERT_TRUE(fixture::write_mpq(tmp_ / name, files, &error)) << error;
        KovelArchive* archive = nullptr;
        ASSERT_EQ(kovel_archive_open((tmp_ / name).c_str(), 3000, 0, &archive), 1);
        extra_archives_.push_back(archive);
    }

    std::string write_map(const std::string& name, const fixture::ScenarioPlan& plan) {
        std::string       error;
        const std::string path = tmp_ / name;
        EXPECT_TRUE(fixture::write_map_archive(path, fixture::write_scenario(plan), {}, &error)) << error;
        return path;
    }

    // run_frames_until: headless frames until `done` holds or `limit` frames ran; the frames run.
    template <class Done>
    int run_frames_until(int limit, Done done) {
        int frames = 0;
        while (frames < limit && !done()) {
            if (run_headless_frames(1) != 1) {
                ADD_FAILURE() << "the game stopped at frame " << frame_counter;
                break;
            }
            ++frames;
        }
        return frames;
    }

    std::vector<KovelArchive*> extra_archives_;
    bool                       started_ = false;
};

// --- fog ------------------------------------------------------------------------------------------------

TEST_F(WiredGame, FogFallsBackOnATileAtTheFirstVisionFrameAfterItsLastViewerLeft) {
    const std::string map = write_map("lone_walker.kxm", two_unit_plan(kSoldier));
    started_              = start_stepped_game(map);
    ASSERT_TRUE(started_);
    CUnit* walker = unit_of(0, kSoldier);
    ASSERT_NE(walker, nullptr);
    const int home = tile_at(320, 320);
    const int far  = tile_at(1000, 1000);
    EXPECT_TRUE(tile_visible_to(home, 0));
    EXPECT_TRUE(tile_explored_by(home, 0));
    EXPECT_FALSE(tile_visible_to(far, 0)) << "the whole map is seen: the test would show nothing";
    EXPECT_FALSE(tile_visible_to(home, 1)) << "the other side sees what only player 0's unit sees";

    // The walker leaves for the far side. The tile it left keeps what the last vision frame gave it until
    // the next one; on that frame it falls back into fog, and stays explored.
    order_unit_at_point(walker, kOrderMove, 320, 1600);
    int32_t   fog_countdown = -1, walker_row_at_fog = -1;
    const int walked = run_frames_until(3000, [&] {
        if (fog_countdown < 0 && !tile_visible_to(home, 0)) {
            fog_countdown     = periodic_countdown;
            walker_row_at_fog = walker->sprite->y / 32;
        }
        return walker->sprite->y >= 1590;
    });
    ASSERT_GE(walker->sprite->y, 1590) << "the walker did not arrive in " << walked << " frames";
    ASSERT_GE(fog_countdown, 0) << "a tile no unit sees any more stayed visible all the way";
    EXPECT_EQ(fog_countdown, 0) << "the fog came back on a frame that was no vision frame";
    EXPECT_GT(walker_row_at_fog - 10, 7) << "the tile went into fog while the walker still saw it";
    EXPECT_TRUE(tile_explored_by(home, 0));
    // One more vision frame: what the walker sees now is still seen, the old tile still fogged.
    run_frames_until(101, [] { return false; });
    EXPECT_FALSE(tile_visible_to(home, 0));
    EXPECT_TRUE(tile_visible_to(tile_at(walker->sprite->x, walker->sprite->y), 0))
        << "the walker's own tile went into fog";

    // The walker comes back: the tile is seen again at once (sight is applied when a unit changes tile).
    order_unit_at_point(walker, kOrderMove, 320, 320);
    run_frames_until(3000, [&] { return tile_visible_to(home, 0); });
    EXPECT_TRUE(tile_visible_to(home, 0));
}

// --- creep under the fog ------------------------------------------------------------------------------

int creep_tiles() {
    int count = 0;
    for (int row = 0; row < map_size.height_tiles; ++row) {
        for (int column = 0; column < map_size.width_tiles; ++column) {
            count += tile_is_creep(column, row) ? 1 : 0;
        }
    }
    return count;
}

// The shown megatile of a cell: the terrain as its viewer last saw it.
uint16_t shown_megatile(int tile) {
    return static_cast<uint16_t>(map_megatile_grid[static_cast<size_t>(tile)] & 0x7FFF);
}

// The swarm's hall spreads creep around itself; when it dies the creep recedes a tile at a time. Player 0
// saw the creep and left: under the fog the creep still shows as last seen, and once player 0's unit sees
// the place again, the next vision frame shows the bare ground.
TEST_F(WiredGame, CreepSpreadsRecedesAndShowsGoneOnlyOnceItsPlaceIsSeenAgain) {
    fixture::ScenarioPlan plan = two_unit_plan(kSoldier);
    plan.units[0].x            = 1200;
    plan.units[0].y            = 900;
    plan.units.push_back({3, 1200, 1200, static_cast<uint16_t>(unit_scene::kSwarmHall), 0, 0, 1});
    // Plain ground of a tile value creep can hand back (the creep layer keeps 0 for "no creep here").
    plan.tiles.assign(static_cast<size_t>(plan.width) * plan.height, 0x0001);
    const std::string map = write_map("swarm_hollow.kxm", plan);
    started_              = start_stepped_game(map);
    ASSERT_TRUE(started_);
    CUnit* walker = unit_of(0, kSoldier);
    CUnit* hall   = unit_of(1, unit_scene::kSwarmHall);
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(hall, nullptr);
    const int spread = creep_tiles();
    EXPECT_GT(spread, 9) << "the hall spread no creep beyond its footprint";
    // A creep tile player 0 sees now: it shows creep.
    int seen_creep = -1;
    for (int tile = 0; tile < map_size.width_tiles * map_size.height_tiles && seen_creep < 0; ++tile) {
        const int column = tile % map_size.width_tiles, row = tile / map_size.width_tiles;
        if (tile_is_creep(column, row) && tile_visible_to(tile, 0)) {
            seen_creep = tile;
        }
    }
    ASSERT_GE(seen_creep, 0) << "player 0 sees no creep tile";
    const uint16_t creep_look = shown_megatile(seen_creep);

    order_unit_at_point(walker, kOrderMove, 300, 300);
    run_frames_until(3000, [&] { return !tile_visible_to(seen_creep, 0); });
    ASSERT_FALSE(tile_visible_to(seen_creep, 0));
    kill_unit(hall);
    const int receded = run_frames_until(6000, [] { return creep_tiles() == 0; });
    ASSERT_EQ(creep_tiles(), 0) << "the creep did not recede in " << receded << " frames";
    EXPECT_GT(receded, spread) << "the creep went at once instead of a tile at a time";
    EXPECT_EQ(shown_megatile(seen_creep), creep_look) << "a change under the fog showed before it was seen";

    order_unit_at_point(walker, kOrderMove, 1200, 900);
    run_frames_until(3000, [&] { return tile_visible_to(seen_creep, 0); });
    ASSERT_TRUE(tile_visible_to(seen_creep, 0));
    run_frames_until(101, [&] { return shown_megatile(seen_creep) != creep_look; });
    EXPECT_NE(shown_megatile(seen_creep), creep_look) << "the bare ground never showed where the creep was";
}

// --- the fog's memory ------------------------------------------------------------------------------------

// The mineral field's picture is a resource's own sprite, so that what is remembered of it counts as one.
void minerals_drawn_as_minerals(unit_scene::UnitSceneTables& t) {
    fight_game::fight_tables(t);
    t.flingy.set(0, 3, kMineralSprite);
}

std::vector<fixture::ArchiveFile> mineral_sprite_files() {
    std::vector<fixture::ArchiveFile> files;
    for (fixture::ArchiveFile& f : unit_scene::unit_files(&minerals_drawn_as_minerals)) {
        if (f.name == "arr\\flingy.dat") {
            files.push_back(f);
        }
    }
    std::vector<fixture::SpriteDatEntry> sprites(517);
    sprites[0] = sprites[kMineralSprite] = fixture::SpriteDatEntry{0, 0, 1, 0, 0};
    sprites[1]                           = fixture::SpriteDatEntry{1, 0, 1, 0, 0};
    files.push_back({"arr\\sprites.dat", fixture::write_sprites_dat(sprites)});
    return files;
}

// A hall may not stand near a mineral field. Under the fog the placement box goes by what the player
// remembers: a field seen there once still counts; the live check alone (no view) knows nothing of it.
TEST_F(WiredGame, UnderTheFogThePlacementBoxKeepsAHallAwayFromARememberedMineralField) {
    open_archive("minerals.mpq", mineral_sprite_files());
    fixture::ScenarioPlan plan = two_unit_plan(kSoldier);
    plan.units[0].x            = 1200;
    plan.units[0].y            = 1000;
    plan.units.push_back({3, 1200, 1100, static_cast<uint16_t>(unit_scene::kMinerals), 0, 0, 11});
    const std::string map = write_map("mineral_ridge.kxm", plan);
    started_              = start_stepped_game(map);
    ASSERT_TRUE(started_);
    CUnit* walker = unit_of(0, kSoldier);
    ASSERT_NE(walker, nullptr);
    const int field = tile_at(1200, 1100);
    ASSERT_TRUE(tile_visible_to(field, 0));
    order_unit_at_point(walker, kOrderMove, 300, 300);
    run_frames_until(3000, [&] { return !tile_visible_to(field, 0); });
    run_frames_until(2, [] { return false; });  // the field's remembered copy is made as sight goes
    ASSERT_FALSE(tile_visible_to(field, 0));
    struct Site {
        const char* what;
        int         column, row;
        bool        view;
        int         code;
    };
    const Site sites[] = {
        {"beside the remembered field", 33, 31, true, kSiteNearResource},
        {"beside it, the live check alone", 33, 31, false, kSiteFine},
        {"well away from it", 42, 31, true, kSiteFine},
    };
    for (const Site& site : sites) {
        SCOPED_TRACE(site.what);
        EXPECT_EQ(check_site_terrain(unit_scene::kHall, site.column, site.row, 0, 0, site.view), site.code);
    }
}

// --- cloaking -------------------------------------------------------------------------------------------

// The soldier's type always cloaks: a copy of the game data's unit table, with the flag, in front of it.
void permanently_cloaked_soldiers(unit_scene::UnitSceneTables& t) {
    fight_game::fight_tables(t);
    t.units.set(unit_scene::kFlags, kSoldier, kTypeBattleReactions | kTypeAutoAttack | kTypePermanentCloak);
}

std::vector<fixture::ArchiveFile> units_table_only(void (*adjust)(unit_scene::UnitSceneTables&)) {
    for (const fixture::ArchiveFile& f : unit_scene::unit_files(adjust)) {
        if (f.name == "arr\\units.dat") {
            return {f};
        }
    }
    ADD_FAILURE() << "the unit files hold no units.dat";
    return {};
}

TEST_F(WiredGame, AMapUnitOfATypeThatAlwaysCloaksIsCloakedAndTheEnemyDoesNotDetectIt) {
    open_archive("cloaked_units.mpq", units_table_only(&permanently_cloaked_soldiers));
    const std::string map = write_map("cloaked_pair.kxm", two_unit_plan(kSoldier));
    started_              = start_stepped_game(map);
    ASSERT_TRUE(started_);
    ASSERT_NE(units_dat.flags[kSoldier] & kTypePermanentCloak, 0u) << "the test's unit table was not read";
    CUnit* own = unit_of(0, kSoldier);
    ASSERT_NE(own, nullptr);
    // Past the first detection pass (every 30 frames), the cloak is settled.
    run_frames_until(40, [] { return false; });
    EXPECT_NE(own->status & kUnitCloaked, 0u);
    EXPECT_EQ(own->secondary_order_id, 109) << "the unit does not keep itself cloaked";
    EXPECT_TRUE(unit_detected_by(own, 0)) << "its own side lost sight of it";
    EXPECT_FALSE(unit_detected_by(own, 1)) << "the enemy, without a detector, detects it";
    // It stays cloaked: the cloak list keeps counting its own cloak.
    run_frames_until(200, [] { return false; });
    EXPECT_NE(own->status & kUnitCloaked, 0u);
    // A new main image (as a change of form gives one) is drawn cloaked too, not in plain sight.
    const int cloaked_look = own->sprite->primary->draw_function;
    ASSERT_NE(cloaked_look, 0) << "the cloaked soldier is drawn plainly";
    unit_replace_main_image(own, false);
    ASSERT_NE(own->sprite->primary, nullptr);
    EXPECT_NE(own->sprite->primary->draw_function, 0) << "the new image showed the cloaked soldier plainly";
}

// Its own side sees the cloaked soldier in the seen form, the enemy does not: that look is each seat's view
// alone, and the game's state hash is the same on either seat's copy every frame.
TEST_F(WiredGame, ACloakedUnitsGameHashesAlikeOnItsOwnersSeatAndOnTheEnemys) {
    open_archive("cloaked_units.mpq", units_table_only(&permanently_cloaked_soldiers));
    const std::string     map = write_map("cloaked_pair.kxm", two_unit_plan(kSoldier));
    std::vector<uint64_t> hashes[2];
    int                   looks[2] = {};
    for (int seat = 0; seat < 2; ++seat) {
        SCOPED_TRACE("the seat of player " + std::to_string(seat + 1));
        // As start_stepped_game, with the local player in the seat from the start.
        choose_map(map);
        local_player_slot = seat;
        enable_game_random(true);
        ASSERT_EQ(start_game(), 1);
        enable_game_random(false);
        started_ = true;
        set_game_clock(&fight_game::still_clock);
        game_running       = true;
        periodic_countdown = 1;
        // Past the first detection passes (every 30 frames), which tell each seat whether it detects it.
        for (int frame = 0; frame < 90; ++frame) {
            ASSERT_EQ(run_headless_frames(1), 1);
            hashes[seat].push_back(game_state_hash());
        }
        const CUnit* own = unit_of(0, kSoldier);
        ASSERT_NE(own, nullptr);
        ASSERT_NE(own->sprite->primary, nullptr);
        looks[seat] = own->sprite->primary->draw_function;
        end_started_game();
        local_player_slot = 0;
    }
    EXPECT_NE(looks[0], looks[1]) << "both seats draw the cloaked soldier alike";
    test_support::expect_same_digests(hashes[0], hashes[1], "the enemy's seat against its owner's");
}

// --- the per-pass visuals -------------------------------------------------------------------------------

int32_t visuals_clock_ms = 0;
int32_t visuals_clock() {
    return visuals_clock_ms;
}

// The loop's per-pass refresh steps the palette's cycling: at most once every 10 ms, only while colour
// cycling is on and the game runs.
TEST_F(WiredGame, ThePassRefreshCyclesThePaletteAtMostEvery10MsWhileTheGameRuns) {
    started_ = start_stepped_game();
    ASSERT_TRUE(started_);
    const PaletteEntry kept[3] = {current_palette[10], current_palette[11], current_palette[12]};
    struct Case {
        const char* what;
        int32_t     later_ms;  // since the last pass that stepped
        bool        cycling_on;
        bool        paused;
        bool        steps;
    };
    const Case cases[] = {
        {"10 ms later", 10, true, false, true},
        {"9 ms later", 9, true, false, false},
        {"colour cycling switched off", 50, false, false, false},
        {"the game paused", 50, true, true, false},
        {"once more, running", 50, true, false, true},
    };
    clear_colour_cycling();
    set_colour_cycle_range(0, 1, 10, 12, nullptr, 0);
    enable_colour_cycle_range(0);
    current_palette[10] = {1, 0, 0, 0};
    current_palette[11] = {2, 0, 0, 0};
    current_palette[12] = {3, 0, 0, 0};
    set_game_clock(&visuals_clock);
    visuals_clock_ms = 100000;
    refresh_game_visuals();  // the first pass on this clock steps: every test starts from it
    int32_t last_step = visuals_clock_ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_colour_cycling_enabled(c.cycling_on);
        game_paused         = c.paused;
        visuals_clock_ms    = last_step + c.later_ms;
        const uint8_t first = current_palette[10].red;
        refresh_game_visuals();
        // A rotation by one: the last colour of the range moves to its first entry.
        const uint8_t expected = c.steps ? static_cast<uint8_t>(first == 1 ? 3 : first - 1) : first;
        EXPECT_EQ(current_palette[10].red, expected);
        if (c.steps) {
            last_step = visuals_clock_ms;
        }
    }
    set_colour_cycling_enabled(true);
    game_paused = false;
    clear_colour_cycling();
    current_palette[10] = kept[0];
    current_palette[11] = kept[1];
    current_palette[12] = kept[2];
}

// --- the expansion's map by --ums ---------------------------------------------------------------------

std::vector<fixture::ArchiveFile> game_types() {
    return {
        {"Templates\\templates.lst",
         fixture::write_templates_lst({"Melee(1).got", "Use Map Settings(1).got"})},
        {"Templates\\Melee(1).got", fixture::write_got("Melee", "", fixture::melee_template())},
        {"Templates\\Use Map Settings(1).got",
         fixture::write_got("Use Map Settings", "", fixture::use_map_settings_template())},
    };
}

// The map's "PUPx": player 0 starts with the expansion upgrade at level 1 of 1; nobody else has it.
std::vector<uint8_t> expansion_upgrade_levels() {
    std::vector<uint8_t> body(12 * kUpgrades * 3 + 2 * kUpgrades, 0);
    uint8_t*             maximum  = body.data();
    uint8_t*             starting = maximum + 12 * kUpgrades;
    maximum[kExpansionUpgrade]    = 1;
    starting[kExpansionUpgrade]   = 1;
    return body;
}

// The map's "PTEx": every tech available to everyone, the flyer's cloak researched by player 0.
std::vector<uint8_t> cloak_researched() {
    std::vector<uint8_t> body(12 * kTechs * 3 + 2 * kTechs, 0);
    std::fill(body.begin(), body.begin() + 12 * kTechs, 1);
    body[12 * kTechs + kFlyerCloakTech] = 1;
    return body;
}

class UmsExpansionGame : public WiredGame {
protected:
    void SetUp() override {
        WiredGame::SetUp();
        // The expansion's data is there (its campaign screen is the mark), and so are the game types.
        std::vector<fixture::ArchiveFile> files = game_types();
        files.push_back({kExpansionCampaigns, std::vector<uint8_t>(16, 0)});
        open_archive("types.mpq", files);
        ASSERT_TRUE(load_game_templates());
        saved_state_ = program_state;
    }
    void TearDown() override {
        end_started_game();
        stop_network_provider();
        free_game_templates(0);
        program_state     = saved_state_;
        multiplayer_setup = 0;
        WiredGame::TearDown();
    }

    // The command line's start of a map by its own settings, then the game as the engine runs it.
    bool start_from_command_line(const std::string& map) {
        std::string   classic;
        LaunchOptions options;
        parse_launch_options("vantrell --ums --map " + map, classic, options);
        if (!start_game_from_options(options)) {
            ADD_FAILURE() << direct_start_refusal();
            return false;
        }
        enable_game_random(true);
        const int ready = start_game();
        enable_game_random(false);
        EXPECT_EQ(ready, 1) << "start_game refused the game";
        if (ready != 1) {
            return false;
        }
        started_ = true;
        set_game_clock(&fight_game::still_clock);
        game_running       = true;
        periodic_countdown = 1;
        return run_headless_frames(2) == 2;
    }

    int16_t saved_state_ = 0;
};

TEST_F(UmsExpansionGame, AnExpansionMapByUmsStartsWithTheExpansionsUpgradesAndTechs) {
    fixture::ScenarioPlan plan = two_unit_plan(kFlyer, kMapStateCloaked);
    plan.version               = 205;  // the expansion's version
    plan.owners                = {6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    plan.upgrade_levels        = expansion_upgrade_levels();
    plan.tech_state            = cloak_researched();
    const std::string map      = write_map("ashen_ford.kxm", plan);
    // The cloak's use is checked by the program's own requirement table.
    fixture::DatTable techs = fixture::techdata_dat_table();
    techs.set(kTechUseRequirements, kFlyerCloakTech, kRequirementOffsetUnbuilt);
    open_archive("techs.mpq", {{"arr\\techdata.dat", techs.bytes()}});
    expansion_mode = 0;  // as the classic game left it
    ASSERT_TRUE(start_from_command_line(map));
    EXPECT_EQ(expansion_mode, 1);
    EXPECT_EQ(game_settings.game_template[0], 10) << "not a game by the map's own settings";

    EXPECT_EQ(get_upgrade_max(0, kExpansionUpgrade), 1);
    EXPECT_EQ(get_upgrade_level(0, kExpansionUpgrade), 1) << "the expansion's upgrade of the map was dropped";
    EXPECT_EQ(get_upgrade_level(1, kExpansionUpgrade), 0);
    EXPECT_EQ(get_tech_researched(0, kFlyerCloakTech), 1);

    // The map says the flyer starts cloaked, and its owner has the tech: it is cloaked.
    CUnit* flyer = unit_of(0, kFlyer);
    ASSERT_NE(flyer, nullptr);
    run_frames_until(40, [] { return false; });
    EXPECT_NE(flyer->status & kUnitCloaked, 0u) << "the map's cloaked state was ignored";

    EXPECT_FALSE(unit_detected_by(flyer, 1));
}

}  // namespace
