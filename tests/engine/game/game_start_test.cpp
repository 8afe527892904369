// Whole games set up by start_game on a fixture map and taken down by end_game: a second game in one
// process gives the same frame digests as the first, and both the same as a game in a fresh process.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ai/AiScript.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/base/engine_capacities.h"
#include "engine/base/game_random.h"
#include "engine/base/globals_map.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/map/Gamemap.h"
#include "engine/map/maphdr.h"
#include "engine/map/mapload.h"
#include "engine/map/terrain_view.h"
#include "engine/motion/CFlingy.h"
#include "engine/net/NetTurns.h"
#include "engine/net/net_glue.h"
#include "engine/pathing/PathingData.h"
#include "engine/shell/engine_main.h"
#include "engine/shell/game_seed.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/group.h"
#include "engine/svc/svc_game.h"
#include "engine/svc/svc_map.h"
#include "engine/svc/svc_net.h"
#include "engine/svc/svc_units.h"
#include "engine/svc/svc_view.h"
#include "engine/units/CUnit.h"
#include "engine/units/CUnitWeapons.h"
#include "engine/units/PlayerTables.h"
#include "engine/video/cacheblit.h"
#include "engine/video/vidblit.h"
#include "platform/files.h"
#include "port/data/port_kovelfile.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/fight_scene.h"
#include "tests/support/frame_digest.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unit_scene_data.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_dat.h"
#include "tools/fixture/fixture_grp.h"
#include "tools/fixture/fixture_iscript.h"
#include "tools/fixture/fixture_map.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_pcx.h"

namespace {

using unit_scene::kSoldier;

constexpr uint32_t kSeed   = 4242;
constexpr int      kFrames = 120;

int32_t still_clock() {
    return 1000;
}

// The fight's data baked into the files (every game reads its tables afresh): soldiers guard, see 7 tiles
// and shoot shots of flingy 7 -> sprite 1 -> image 1, whose script flies and hits.
void fight_tables(unit_scene::UnitSceneTables& t) {
    t.units.set(23, kSoldier, 7)
        .set(13, kSoldier, fight_scene::kGuard)
        .set(14, kSoldier, fight_scene::kGuard);
    t.weapons.set(1, 0, fight_scene::kShotFlingy).set(3, 0, kTargetAir | kTargetGround).set(7, 0, 3);
    t.weapons.set(8, 0, 1).set(9, 0, 60).set(10, 0, 1).set(17, 0, 1).set(18, 0, 128);
    t.flingy.set(0, fight_scene::kShotFlingy, fight_scene::kShotSprite)
        .set(1, fight_scene::kShotFlingy, 8 * 256);
    t.flingy.set(2, fight_scene::kShotFlingy, 8 * 256).set(3, fight_scene::kShotFlingy, 0);
    t.flingy.set(4, fight_scene::kShotFlingy, 127).set(6, fight_scene::kShotFlingy, kMovementNoBraking);
}

std::vector<fixture::ArchiveFile> game_data_files() {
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
    auto tileset = fixture::write_tileset(kTilesetNames[0], fixture::plain_tileset());
    files.insert(files.end(), tileset.begin(), tileset.end());
    const std::vector<fixture::ArchiveFile> console = fixture::console_files();
    files.insert(files.end(), console.begin(), console.end());
    return files;
}

// Two blocks of six soldiers, players 0 and 1, near enough to fight at once.
std::vector<uint8_t> fight_map(const std::array<uint8_t, 12>& owners = {6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}) {
    fixture::ScenarioPlan plan;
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
    return fixture::write_scenario(plan);
}

// The program's start (its archives and the image tables) and what the set-up screens leave for a game.
class GameStart : public ::testing::Test {
protected:
    void SetUp() override {
        saved_expansion_ = expansion_mode;
        expansion_mode   = 1;
        std::string error;
        // Every archive is written before any opens (an open archive loses a file when another is made).
        map_path_ = tmp_ / "fen_skirmish.kxm";
        ASSERT_TRUE(fixture::write_map_archive(map_path_, fight_map(), {}, &error)) << error;
        four_open_path_ = tmp_ / "four_fens.kxm";
        ASSERT_TRUE(fixture::write_map_archive(four_open_path_,
                                               fight_map({0, 6, 6, 5, 6, 6, 0, 0, 0, 0, 0, 7}), {}, &error))
            << error;
        ASSERT_TRUE(fixture::write_mpq(tmp_ / "GameData.mpq", game_data_files(), &error)) << error;
        ASSERT_EQ(kovel_archive_open((tmp_ / "GameData.mpq").c_str(), 1000, 0, &data_), 1);
        ASSERT_TRUE(load_image_tables(&load_game_file_bytes, nullptr, kImageIdsWithExpansion, &error))
            << error;
        observe_set_seed(kSeed);
    }
    void TearDown() override {
        set_view_services(nullptr);
        set_game_clock(nullptr);
        release_unit_table();
        set_map_terrain(nullptr);
        set_unit_pathing_services(nullptr);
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
    }

    // The set-up screens: the map chosen, its two open slots seated, the local player in slot 0.
    void choose_map() {
        ScenarioHeader header{};
        ASSERT_EQ(load_map_for_game(map_path_.c_str(), &header, false), 1);
        player_slots[0].type = player_slots[1].type = 2;
        local_player_slot                           = 0;
        game_settings                               = {};
        // The set-up screens open the game's network game (on one copy, the single-machine provider's).
        ASSERT_EQ(create_network_game(&game_settings), 1);
    }

    // One game: set up, stepped headless `frames` frames with the digest after each, ended.
    std::vector<uint64_t> play(int frames) {
        choose_map();
        enable_game_random(true);
        // A view and a view start left by an earlier map: the new game starts at this map's view start.
        screen_position_x = 320;
        screen_position_y = 96;
        view_start_column = 10;
        view_start_row    = 25;
        const int ready   = start_game();
        enable_game_random(false);
        EXPECT_EQ(ready, 1);
        int32_t left = -1, top = -1, right = -1, bottom = -1;
        view_get_map_rect(&left, &top, &right, &bottom);
        EXPECT_EQ(std::vector<int32_t>({left, top, right, bottom}),
                  std::vector<int32_t>({0, 0, screen_bitmap.width - 1, 399}))
            << "the classic view, at the map's start (none given: the corner)";
        EXPECT_EQ(view_limit_x, static_cast<uint32_t>(64 * 32 - screen_bitmap.width));
        std::vector<uint64_t> digests;
        if (ready == 1) {
            digests.push_back(test_support::frame_digest());
            int units = 0;
            for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                units += u->unit_type == kSoldier;
            }
            EXPECT_EQ(units, 12) << "the map's soldiers stand on the map";
            set_game_clock(&still_clock);
            game_running       = true;
            periodic_countdown = 1;
            for (int f = 0; f < frames; ++f) {
                EXPECT_EQ(run_headless_frames(1), 1);
                digests.push_back(test_support::frame_digest());
            }
            stop_game_loop(4);
            set_game_clock(nullptr);
        }
        end_game(ready);
        return digests;
    }

    test_support::TestDataFolder data_folder_;
    test_support::TempFolder     tmp_;
    std::string                  map_path_;
    std::string                  four_open_path_;
    KovelArchive*                data_            = nullptr;
    uint8_t                      saved_expansion_ = 0;
};

TEST_F(GameStart, ASecondGameInOneProcessAndAGameInAFreshOneGiveTheFirstGamesDigests) {
    const std::vector<uint64_t> first = play(kFrames);
    ASSERT_EQ(first.size(), static_cast<size_t>(kFrames + 1));
    EXPECT_NE(first.front(), first.back())
        << "the game must change over its frames for the check to mean anything";
    EXPECT_EQ(get_game_seed(), static_cast<int32_t>(kSeed)) << "the fixed seed is the game's";

    const std::vector<uint64_t> second = play(kFrames);
    test_support::expect_same_digests(first, second, "the second game");

    const auto fresh = test_support::digests_in_fresh_process([this] { return play(kFrames); });
    if (!fresh) {
        return;
    }
    test_support::expect_same_digests(first, *fresh, "the game in a fresh process");
}

TEST_F(GameStart, TheComputerPlayersAreSetUpWithTheGameAndReleasedAtItsEnd) {
    PlayerSlot kept[kClassicPlayerSlots];
    std::memcpy(kept, player_slots, sizeof kept);
    choose_map();
    player_slots[1].type = kSlotComputerGame;
    // What an earlier game left in the records and the frame's countdowns is gone at the set-up.
    ai_players[1].flags                = kAiHasTown;
    ai_players[1].attack_timer         = 77;
    ai_frame_state.town_step_countdown = 3;
    enable_game_random(true);
    const int ready = start_game();
    enable_game_random(false);
    ASSERT_EQ(ready, 1);
    EXPECT_NE(ai_script_files[kAiScriptFileClassic].bytes, nullptr) << "the script files load with the game";
    EXPECT_NE(ai_script_files[kAiScriptFileExpansion].bytes, nullptr);
    EXPECT_EQ(ai_players[1].flags & kAiHasTown, 0);
    EXPECT_EQ(ai_players[1].attack_timer, 0u);
    EXPECT_EQ(ai_players[1].level_byte, 1);
    EXPECT_EQ(ai_players[1].budget_minerals, player_minerals[1]);
    EXPECT_EQ(ai_frame_state.town_step_countdown, 60u);
    EXPECT_EQ(ai_frame_state.countdown_300, 15u);
    EXPECT_EQ(ai_frame_state.six_count, 6u);

    // Every logic frame steps the computer players: the first town step comes at the 61st frame.
    set_game_clock(&still_clock);
    game_running = true;
    EXPECT_EQ(run_headless_frames(60), 60);
    EXPECT_EQ(ai_frame_state.town_step_countdown, 0u);
    EXPECT_EQ(ai_frame_state.town_step_cursor, 0);
    EXPECT_EQ(run_headless_frames(1), 1);
    EXPECT_EQ(ai_frame_state.town_step_cursor, 1);
    EXPECT_EQ(ai_frame_state.town_step_countdown, 7u);
    stop_game_loop(4);
    set_game_clock(nullptr);
    end_game(0);
    EXPECT_EQ(ai_script_files[kAiScriptFileClassic].bytes, nullptr) << "the game's end frees the scripts";
    EXPECT_EQ(ai_script_files[kAiScriptFileExpansion].bytes, nullptr);
    std::memcpy(player_slots, kept, sizeof kept);
}

TEST_F(GameStart, ANewSinglePlayerGameKeepsOneOpenSlotAndFailsPlainlyWithoutItsTemplate) {
    // The set-up screens asked for a new game on a map whose slots 1, 2, 4 and 5 are open for humans.
    set_map_path(four_open_path_.c_str(), false);
    std::snprintf(local_player_name, sizeof local_player_name, "%s", "Wren of the Fen");
    new_local_game_requested = true;
    game_speed               = 4;
    EXPECT_EQ(start_game(), 0) << "the data holds no \"Use Map Settings\" template, so none can be had";
    end_game(0);
    EXPECT_FALSE(new_local_game_requested) << "the request is taken once";
    const uint8_t types[8] = {player_slots[0].type, player_slots[1].type, player_slots[2].type,
                              player_slots[3].type, player_slots[4].type, player_slots[5].type,
                              player_slots[6].type, player_slots[7].type};
    const uint8_t want[8]  = {0, 6, 5, 5, 5, 5, 0, 0};
    EXPECT_EQ(std::memcmp(types, want, 8), 0)
        << "the first open slot stays for the player, later ones become computers";
    EXPECT_EQ(std::string(game_settings.game_name), "Wren of the Fen");
    EXPECT_EQ(std::string(game_settings.map_title), "Fixture Lowlands");
    EXPECT_EQ(game_settings.players, 1);
    EXPECT_EQ(game_settings.places, 1);
    EXPECT_EQ(game_settings.speed, 4);
}

}  // namespace
