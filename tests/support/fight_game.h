// A whole fight on a fixture install, for the tests of games set up by start_game: the game data (soldiers
// who guard, see and shoot), a 64 x 64 map with two blocks of six soldiers of players 0 and 1 near enough to
// fight at once, and a fixture that writes both, opens the data and leaves the game's set-up as the set-up
// screens would.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/ai/AiScript.h"
#include "engine/base/engine_capacities.h"
#include "engine/base/game_random.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_seed.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/game/victory.h"
#include "engine/map/Gamemap.h"
#include "engine/map/maphdr.h"
#include "engine/map/mapload.h"
#include "engine/map/view_services.h"
#include "engine/net/NetTurns.h"
#include "engine/net/PlayerResults.h"
#include "engine/net/net_glue.h"
#include "engine/shell/engine_main.h"
#include "engine/sprites/CImage.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/combat/CUnitWeapons.h"
#include "engine/units/record/CUnit.h"
#include "engine/world/map_state.h"
#include "port/data/port_kovelfile.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/data_folder.h"
#include "tests/support/fight_scene.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene_data.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_dat.h"
#include "tools/fixture/fixture_grp.h"
#include "tools/fixture/fixture_iscript.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_pcx.h"

namespace fight_game {

using unit_scene::kSoldier;

// The seed of every game the fixture sets up.
inline constexpr uint32_t kSeed = 4242;

// A clock that stands still: headless frames then run one by one, as the test steps them.
inline int32_t still_clock() {
    return 1000;
}

// army_script: the computer script of the fight games: a town of the free units, the six soldiers as the
// attack force, the attack staged and launched with every unit charging the nearest enemy.
inline std::string army_script() {
    const std::string soldier = std::to_string(kSoldier);
    return ".script Fgt1 fight\n"
           "fight: found_town\n"
           "  add_attack_units 6 " +
           soldier +
           "\n"
           "  stage_attack\n"
           "  launch_army 1\n"
           "wait: hold_while_attacking\n"
           "  pause 60\n"
           "  jump wait\n";
}

// The fight's data baked into the files (every game reads its tables afresh): soldiers guard, see 7 tiles,
// answer right clicks by moving or attacking, may take every order the built-in requirements allow, and
// shoot shots of flingy 7 -> sprite 1 -> image 1, whose script flies and hits.
inline constexpr int kComputerIdleColumn = 12;  // soldiers of computer players guard too
inline constexpr int kRightClickColumn   = 28;
inline constexpr int kRequirementsColumn = 17;  // of orders.dat; 0xFFFF: from the built-in table

inline void fight_tables(unit_scene::UnitSceneTables& t) {
    t.units.set(23, kSoldier, 7)
        .set(kRightClickColumn, kSoldier, 1)
        .set(kComputerIdleColumn, kSoldier, fight_scene::kGuard)
        .set(13, kSoldier, fight_scene::kGuard)
        .set(14, kSoldier, fight_scene::kGuard);
    for (int o = 0; o < 189; ++o) {
        t.orders.set(kRequirementsColumn, o, 0xFFFF);
    }
    t.weapons.set(1, 0, fight_scene::kShotFlingy).set(3, 0, kTargetAir | kTargetGround).set(7, 0, 3);
    t.weapons.set(8, 0, 1).set(9, 0, 60).set(10, 0, 1).set(17, 0, 1).set(18, 0, 128);
    t.flingy.set(0, fight_scene::kShotFlingy, fight_scene::kShotSprite)
        .set(1, fight_scene::kShotFlingy, 8 * 256);
    t.flingy.set(2, fight_scene::kShotFlingy, 8 * 256).set(3, fight_scene::kShotFlingy, 0);
    t.flingy.set(4, fight_scene::kShotFlingy, 127).set(6, fight_scene::kShotFlingy, kMovementNoBraking);
}

inline std::vector<fixture::ArchiveFile> game_data_files() {
    std::vector<fixture::ArchiveFile>   files = unit_scene::unit_files(&fight_tables);
    std::vector<fixture::GrpFrameImage> frames(34);
    for (fixture::GrpFrameImage& f : frames) {
        f.width  = 4;
        f.height = 4;
        f.pixels.assign(16, 7);
    }
    std::vector<fixture::ImageDatEntry> images(999);
    images[0] = fixture::ImageDatEntry{1, 1, 1, 1, 0, 0, 0, 0, {}};
    images[1] = fixture::ImageDatEntry{1, 1, 1, 1, 0, 0, 0, 3, {}};
    std::vector<fixture::SpriteDatEntry> sprites(517);
    sprites[0]                             = fixture::SpriteDatEntry{0, 0, 1, 0, 0};
    sprites[1]                             = fixture::SpriteDatEntry{1, 0, 1, 0, 0};
    const fixture::AssembledIscript script = fixture::assemble_iscript(fight_scene::kFightScripts);
    EXPECT_EQ(script.error, "");
    std::vector<uint8_t> select(8 * 2, 1);
    files.push_back({"scripts\\iscript.bin", script.bytes});
    files.push_back({"arr\\images.dat", fixture::write_images_dat(images)});
    files.push_back({"arr\\sprites.dat", fixture::write_sprites_dat(sprites)});
    files.push_back({"arr\\images.tbl", fixture::write_string_table({"pic.grp"})});
    files.push_back({"unit\\pic.grp", fixture::write_grp(8, 8, frames)});
    files.push_back({"game\\tselect.pcx", fixture::write_pcx(8, 2, select)});
    // The computer players' script files, each only its empty table: no script runs in these games.
    std::vector<uint8_t> classic_scripts(4 + kAiScriptEntryClassic, 0);
    std::vector<uint8_t> expansion_scripts(4 + kAiScriptEntryExpansion, 0);
    classic_scripts[0] = expansion_scripts[0] = 4;
    files.push_back({"scripts\\aiscript.bin", classic_scripts});
    files.push_back({"scripts\\zrscript.bin", expansion_scripts});
    const std::vector<fixture::ArchiveFile> console = fixture::console_files();
    files.insert(files.end(), console.begin(), console.end());
    auto tileset = fixture::write_tileset(kTilesetNames[0], fixture::plain_tileset());
    files.insert(files.end(), tileset.begin(), tileset.end());
    return files;
}

// Two blocks of six soldiers, players 0 and 1, near enough to fight at once.
// With reserves, three more soldiers of player 0 wait far from the fight, out of its sight, for orders.
inline std::vector<uint8_t> fight_map(const std::array<uint8_t, 12>& owners = {6, 6, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                               0, 7},
                                      bool reserves = false, bool extended = false) {
    fixture::ScenarioPlan plan;
    if (extended) {
        // The program's own player section for nine slots, the ninth closed: the map makes an extended
        // game of the same fight.
        plan.extended_players = {1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0};
    }
    plan.width      = 64;
    plan.height     = 64;
    plan.owners     = owners;
    uint32_t serial = 1;
    for (int i = 0; i < 6; ++i) {
        plan.units.push_back({serial++, static_cast<uint16_t>(600 + 30 * (i / 3)),
                              static_cast<uint16_t>(400 + 30 * (i % 3)), static_cast<uint16_t>(kSoldier), 0,
                              0, 0});
        plan.units.push_back({serial++, static_cast<uint16_t>(700 + 30 * (i / 3)),
                              static_cast<uint16_t>(410 + 30 * (i % 3)), static_cast<uint16_t>(kSoldier), 0,
                              0, 1});
    }
    for (int i = 0; reserves && i < 3; ++i) {
        plan.units.push_back(
            {serial++, static_cast<uint16_t>(200 + 30 * i), 1500, static_cast<uint16_t>(kSoldier), 0, 0, 0});
    }
    return fixture::write_scenario(plan);
}

// What a set-up game's run came to: the frames it ran until the local player's outcome was decided (or the
// limit), that outcome, and the state the engine goes to next: 6 after a victory, 7 after a defeat, as the
// end dialog's answer gives them (4, the menus, for a game still undecided).
struct PlayedGame {
    int     frames     = 0;
    uint8_t outcome    = kOutcomeNone;
    int     next_state = 4;
};

// play_set_up_game: the game the set-up screens (or a test) left, as the engine runs it once the menus
// hand over: start_game with the synced random, the first frames, then headless frames one by one until
// the map's rules decide the local player's outcome or frame_limit frames ran; then the game ends as the
// end of a game ends it. after_start runs once the first frames have begun the game. A start that
// start_game refuses fails the test.
inline PlayedGame play_set_up_game(int frame_limit, const std::function<void()>& after_start = nullptr) {
    PlayedGame played;
    clear_player_outcomes();
    enable_game_random(true);
    const int ready = start_game();
    enable_game_random(false);
    EXPECT_EQ(ready, 1) << "start_game refused the game";
    if (ready != 1) {
        end_game(0);
        return played;
    }
    set_game_clock(&still_clock);
    game_running       = true;
    periodic_countdown = 1;
    run_first_frames();
    set_game_started();
    if (after_start) {
        after_start();
    }
    while (played.frames < frame_limit && *player_outcome_entry(local_player_slot) == kOutcomeNone) {
        if (run_headless_frames(1) != 1) {
            ADD_FAILURE() << "the game stopped running at frame " << played.frames;
            break;
        }
        ++played.frames;
    }
    played.outcome    = *player_outcome_entry(local_player_slot);
    played.next_state = played.outcome == kOutcomeVictory ? 6 : played.outcome == kOutcomeDefeat ? 7 : 4;
    stop_game_loop(played.next_state);
    set_game_clock(nullptr);
    end_game(0);
    return played;
}

// The program's start (its archives and the image tables) and what the set-up screens leave for a game,
// over a stage of its own (a test that also needs the dialogs' stage names it).
template <class Stage>
class FightGameOn : public Stage {
protected:
    void SetUp() override {
        saved_expansion_ = expansion_mode;
        expansion_mode   = 1;
        std::string error;
        // Every archive is written before any opens (an open archive loses a file when another is made).
        map_path_ = tmp_ / "fen_skirmish.kxm";
        ASSERT_TRUE(fixture::write_map_archive(map_path_, fight_map(), {}, &error)) << error;
        reserves_path_ = tmp_ / "fen_reserves.kxm";
        ASSERT_TRUE(fixture::write_map_archive(
            reserves_path_, fight_map({6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, true), {}, &error))
            << error;
        extended_reserves_path_ = tmp_ / "fen_reserves_extended.kxm";
        ASSERT_TRUE(fixture::write_map_archive(
            extended_reserves_path_, fight_map({6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, true, true), {}, &error))
            << error;
        four_open_path_ = tmp_ / "four_fens.kxm";
        ASSERT_TRUE(fixture::write_map_archive(four_open_path_,
                                               fight_map({0, 6, 6, 5, 6, 6, 0, 0, 0, 0, 0, 7}), {}, &error))
            << error;
        ASSERT_TRUE(fixture::write_mpq(tmp_ / "GameData.mpq", game_data_files(), &error)) << error;
        // The stage's own archives are written now, before this one opens.
        Stage::SetUp();
        ASSERT_EQ(kovel_archive_open((tmp_ / "GameData.mpq").c_str(), 1000, 0, &data_), 1);
        ASSERT_TRUE(load_image_tables(&load_game_file_bytes, nullptr, kImageIdsWithExpansion, &error))
            << error;
        observe_set_seed(kSeed);
        // The speed a fresh process starts its games at: the stage's games are run frame by frame, past the
        // run's start that sets it, so an earlier test's Fastest game would pace them otherwise; and no
        // custom game's speed armed by a set-up that made a game it never ran.
        game_speed = 4;
        set_custom_game_speed(-1);
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            saved_slot_types_[s] = player_slots[s].type;
        }
    }
    void TearDown() override {
        // A game seated as computer players leaves no computer player to the scenes after it.
        for (int s = 0; s < kClassicPlayerSlots; ++s) {
            player_slots[s].type = saved_slot_types_[s];
        }
        // A game leaves every player's shared-vision word set (each sees itself); tests after it start
        // from none.
        for (int p = 0; p < kClassicPlayerSlots; ++p) {
            *player_vision_entry(p) = 0;
        }
        hide_game_view();
        set_game_clock(nullptr);
        release_unit_table();
        set_map_terrain(nullptr);
        enable_game_random(false);
        reset_engine_capacities();
        free_image_tables();
        kovel_archive_close(data_);
        expansion_mode                 = saved_expansion_;
        game_settings.game_template[8] = 1;  // melee
        map_tileset_index              = 0;
        local_player_slot              = 0;
        current_map_path[0]            = '\0';
        new_local_game_requested       = false;
        local_player_name[0]           = '\0';
        Stage::TearDown();
    }

    // The set-up screens: the map chosen, its two open slots seated, the local player in slot 0.
    void choose_map(const std::string& path = {}) {
        ScenarioHeader header{};
        ASSERT_EQ(load_map_for_game((path.empty() ? map_path_ : path).c_str(), &header, false), 1);
        player_slots[0].type = player_slots[1].type = 2;
        local_player_slot                           = 0;
        game_settings                               = {};
        // The set-up screens open the game's network game (on one copy, the single-machine provider's).
        ASSERT_EQ(create_network_game(&game_settings), 1);
    }

    // start_player_fight: a new single-player fight on the chosen map (the fight map, or the map at `path`),
    // the local player `name` in slot 0 and slot 1's soldiers seated as `opponent` (by default no player
    // seat holds them); true when start_game took it, its loop not yet running.
    bool start_player_fight(const char* name, const std::string& path = {}, uint8_t opponent = kSlotUnused) {
        choose_map(path);
        player_slots[1].type = opponent;
        std::snprintf(local_player_name, sizeof local_player_name, "%s", name);
        std::snprintf(player_slots[0].name, sizeof player_slots[0].name, "%s", name);
        enable_game_random(true);
        const int ready = start_game();
        enable_game_random(false);
        return ready == 1;
    }

    // use_save_base: `base` a folder of the test's own, made the archives' base path: the player's saves go
    // below it.
    void use_save_base(std::string* base) {
        *base = tmp_ / "base";
        std::filesystem::create_directories(*base);
        ASSERT_EQ(kovel_set_base_path(base->c_str()), 1);
    }

    // run_started_game: what run_game does before its frames, for a test that steps the headless frames
    // itself: the still clock, the game running, the first frames and the game marked started (a restored
    // game keeps its place in the 100-frame block and steps no first frames).
    void run_started_game() {
        set_game_clock(&still_clock);
        game_running = true;
        if (!is_restoring_saved_game()) {
            periodic_countdown = 1;
        }
        run_first_frames();
        set_game_started();
    }

    // start_running_player_game: start_player_fight's game, run as a single-player game's run leaves it
    // before its frames: at the normal speed (the frames of a turn, and so the frame at which a command sent
    // now is carried out, are this game's, not those of a speed an earlier game left) and with the state
    // loop's word of a running game (a load from inside the game stops it for the loaded one; a word an
    // earlier test left, such as the menus', would take the load for one from the menus).
    bool start_running_player_game(const char* name) {
        if (!start_player_fight(name)) {
            return false;
        }
        game_speed    = 4;
        program_state = 3;
        run_started_game();
        return true;
    }

    // start_stepped_game: the chosen map's game (the fight map, or the map at `path`) started as the set-up
    // screens leave it, on the still clock (the test steps the loop), and its first two frames run; false,
    // with the failure noted, when it did not.
    bool start_stepped_game(const std::string& path = {}) {
        choose_map(path);
        enable_game_random(true);
        const int ready = start_game();
        enable_game_random(false);
        EXPECT_EQ(ready, 1);
        if (ready != 1) {
            return false;
        }
        set_game_clock(&still_clock);
        game_running       = true;
        periodic_countdown = 1;
        return run_headless_frames(2) == 2;
    }

    test_support::TestDataFolder data_folder_;
    test_support::TempFolder     tmp_;
    std::string                  map_path_;
    std::string                  reserves_path_;
    std::string                  four_open_path_;
    std::string                  extended_reserves_path_;  // the reserves' map with the own player section
    KovelArchive*                data_            = nullptr;
    uint8_t                      saved_expansion_ = 0;
    uint8_t                      saved_slot_types_[kClassicPlayerSlots]{};
};

class FightGame : public FightGameOn<::testing::Test> {};

}  // namespace fight_game
