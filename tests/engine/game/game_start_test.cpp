// Whole games set up by start_game on a fixture map and taken down by end_game: a second game in one
// process gives the same frame digests as the first, and both the same as a game in a fresh process.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ai/AiScript.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/base/local_player.h"
#include "engine/console/game_palette.h"
#include "engine/dialogs/modeless.h"
#include "engine/game/game_events.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_seed.h"
#include "engine/game/game_setup.h"
#include "engine/map/Gamemap.h"
#include "engine/map/mapload.h"
#include "engine/map/terrain_view.h"
#include "engine/scenario/scenario_events.h"
#include "engine/shell/init.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/video/cacheblit.h"
#include "engine/video/font.h"
#include "engine/video/game_view.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/event_watch.h"
#include "tests/support/fight_game.h"
#include "tests/support/frame_digest.h"
#include "tools/fixture/fixture_map.h"

namespace {

using fight_game::kSeed;
using fight_game::still_clock;
using unit_scene::kSoldier;

constexpr int kFrames = 120;

class GameStart : public fight_game::FightGame {
protected:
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
        EXPECT_TRUE(game_palette_effect_running()) << "dialogs over the game blend through its palette";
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
        EXPECT_FALSE(game_palette_effect_running());
        return digests;
    }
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

// The console hears a game's set-up, each pass's refresh and the game's end in their stages, each once and in
// order, and does its part at each: the palette effect runs from the set-up to the end; the screen puts the
// game view's layer on as the view comes and off as the game leaves, after every other place. The replays
// hear each finished frame in its two stages, every place in its order.
TEST_F(GameStart, TheConsoleAndTheReplaysHearTheSetUpAFrameAPassAndTheEndInTheirStages) {
    test_support::EventWatch<GameSettingUp, GameSettingUpPlace>           setting_up(game_setting_up);
    test_support::EventWatch<GamePassRefreshing, GamePassRefreshingPlace> pass(game_pass_refreshing);
    test_support::EventWatch<GameEnding, GameEndingPlace>                 ending(game_ending);
    EXPECT_TRUE(setting_up.filled(GameSettingUpPlace::shell));
    EXPECT_TRUE(setting_up.filled(GameSettingUpPlace::console));
    EXPECT_TRUE(setting_up.filled(GameSettingUpPlace::dialogs));
    EXPECT_TRUE(pass.filled(GamePassRefreshingPlace::console));
    EXPECT_TRUE(ending.filled(GameEndingPlace::console));
    EXPECT_TRUE(setting_up.filled(GameSettingUpPlace::screen));
    EXPECT_TRUE(ending.filled(GameEndingPlace::screen));
    screen_layers[kGameViewLayer] = ScreenLayer{};

    choose_map();
    ingame_menu_depth = 3;  // what a last game's menus could leave counted
    enable_game_random(true);
    const int ready = start_game();
    enable_game_random(false);
    ASSERT_EQ(ready, 1);
    EXPECT_EQ(ingame_menu_depth, 0) << "a game starts with no in-game menu counted";
    // Every place hears each stage, the places in their order.
    const GameSettingUp::Stage stages[] = {
        GameSettingUp::Stage::map_chosen, GameSettingUp::Stage::palette_loaded,
        GameSettingUp::Stage::map_read, GameSettingUp::Stage::view_coming, GameSettingUp::Stage::view_placed};
    constexpr std::size_t kSetUpPlaces = static_cast<std::size_t>(GameSettingUpPlace::count);
    ASSERT_EQ(setting_up.heard.size(), std::size(stages) * kSetUpPlaces);
    for (std::size_t i = 0; i < setting_up.heard.size(); ++i) {
        EXPECT_EQ(setting_up.heard[i].event.stage, stages[i / kSetUpPlaces]) << i;
        EXPECT_EQ(setting_up.heard[i].place, static_cast<GameSettingUpPlace>(i % kSetUpPlaces)) << i;
    }
    EXPECT_NE(setting_up.heard[kSetUpPlaces].event.palette, nullptr);
    EXPECT_TRUE(game_palette_effect_running());
    EXPECT_EQ(screen_layers[kGameViewLayer].on, 1) << "the game view's layer is on";
    EXPECT_EQ(screen_layers[kGameViewLayer].draw, &cell_refresh);
    EXPECT_TRUE(pass.heard.empty()) << "the set-up runs no pass";
    EXPECT_TRUE(ending.heard.empty());

    test_support::EventWatch<GameFrameFinished, GameFrameFinishedPlace> frame(game_frame_finished);
    constexpr std::size_t kFramePlaces = static_cast<std::size_t>(GameFrameFinishedPlace::count);
    for (std::size_t place = 0; place < kFramePlaces; ++place) {
        EXPECT_TRUE(frame.filled(static_cast<GameFrameFinishedPlace>(place))) << place;
    }
    set_game_clock(&still_clock);
    game_running          = true;
    periodic_countdown    = 1;
    const uint32_t before = frame_counter;
    EXPECT_EQ(run_headless_frames(1), 1);
    stop_game_loop(4);
    set_game_clock(nullptr);
    ASSERT_EQ(frame.heard.size(), 2 * kFramePlaces);
    for (std::size_t i = 0; i < frame.heard.size(); ++i) {
        EXPECT_EQ(frame.heard[i].place, static_cast<GameFrameFinishedPlace>(i % kFramePlaces)) << i;
        EXPECT_EQ(frame.heard[i].event.stage,
                  i < kFramePlaces ? GameFrameFinished::Stage::checked : GameFrameFinished::Stage::recorded)
            << i;
        EXPECT_EQ(frame.heard[i].event.frame, before + 1) << i;
    }

    refresh_game_visuals();
    ASSERT_EQ(pass.heard.size(), 2u);
    EXPECT_EQ(pass.heard[0].event.stage, GamePassRefreshing::Stage::lines_and_cursor);
    EXPECT_EQ(pass.heard[1].event.stage, GamePassRefreshing::Stage::panel);

    end_game(ready);
    constexpr std::size_t kEndPlaces = static_cast<std::size_t>(GameEndingPlace::count);
    ASSERT_EQ(ending.heard.size(), 2 * kEndPlaces);
    for (std::size_t i = 0; i < ending.heard.size(); ++i) {
        EXPECT_EQ(ending.heard[i].place, static_cast<GameEndingPlace>(i % kEndPlaces)) << i;
        EXPECT_EQ(ending.heard[i].event.stage,
                  i < kEndPlaces ? GameEnding::Stage::leaving : GameEnding::Stage::view_freed)
            << i;
    }
    EXPECT_FALSE(game_palette_effect_running());
    EXPECT_EQ(screen_layers[kGameViewLayer].on, 0) << "the game view's layer is off";
    EXPECT_EQ(screen_layers[kGameViewLayer].draw, nullptr);
    EXPECT_EQ(setting_up.heard.size(), std::size(stages) * kSetUpPlaces) << "the end sets nothing up";
}

// The console's lines and tooltips draw in the game's font set: the game's start loads it whatever set was
// there before, and a set-up that fails for want of a map touches no font.
// A game's load tells the game of the map's forces once and, its start units placed, of the map's view start
// once: the game's listeners stand in their places, and the view goes to the start (none given: the corner).
TEST_F(GameStart, TheMapsForcesAndViewStartAreToldToTheGameOnceEach) {
    test_support::EventWatch<MapForcesRead, MapForcesReadPlace>           forces(map_forces_read);
    test_support::EventWatch<MapViewStartChosen, MapViewStartChosenPlace> view_start(map_view_start_chosen);
    EXPECT_TRUE(forces.filled(MapForcesReadPlace::game));
    EXPECT_TRUE(view_start.filled(MapViewStartChosenPlace::game));
    choose_map();
    screen_position_x = 320;
    screen_position_y = 96;
    enable_game_random(true);
    const int ready = start_game();
    enable_game_random(false);
    ASSERT_EQ(ready, 1);
    EXPECT_EQ(forces.heard.size(), 1u);
    ASSERT_EQ(view_start.heard.size(), 1u);
    EXPECT_EQ(view_start.heard[0].event.column, 0xFFFF);
    EXPECT_EQ(view_start.heard[0].event.row, 0xFFFF);
    EXPECT_EQ(screen_position_x, 0u);
    EXPECT_EQ(screen_position_y, 0u);
    end_game(ready);
}

// A started game cycles its tileset's colour ranges (the water, the lights): the screen holds each range of
// the map's tileset, on, and a step of the game's colour cycling moves their colours while the ground's,
// outside every range, stays.
TEST_F(GameStart, AStartedGameCyclesItsTilesetsColours) {
    clear_colour_cycling();
    choose_map();
    enable_game_random(true);
    const int ready = start_game();
    enable_game_random(false);
    ASSERT_EQ(ready, 1);
    uint8_t   firsts[kColourCycleRanges] = {}, lasts[kColourCycleRanges] = {};
    const int count = tileset_cycle_ranges(map_tileset_index & 7, firsts, lasts, kColourCycleRanges);
    ASSERT_GT(count, 0) << "the fixture's map is on a tileset that cycles";
    for (int i = 0; i < kColourCycleRanges; ++i) {
        SCOPED_TRACE(i);
        const ColourCycleRange& range = colour_cycle_ranges[i];
        if (i < count) {
            EXPECT_EQ(range.on, 1);
            EXPECT_GT(range.period, 0);
            EXPECT_EQ(range.first, firsts[i]);
            EXPECT_EQ(range.last, lasts[i]);
        } else {
            EXPECT_EQ(range.period, 0) << "the list of ranges ends after the tileset's own";
        }
    }
    EXPECT_EQ(tileset_colour_cycles(fixture::kTilesetGroundColour), 0) << "the ground does not cycle";
    // Each entry a colour of its own, so that a range's move shows (a headless game shows no palette).
    for (int i = 0; i < kPaletteSize; ++i) {
        current_palette[i].red   = static_cast<uint8_t>(i);
        current_palette[i].green = static_cast<uint8_t>(255 - i);
    }
    const std::vector<PaletteEntry> before(current_palette, current_palette + kPaletteSize);
    for (int step = 0; step < colour_cycle_ranges[0].period + 1; ++step) {
        colour_cycle_step();
    }
    bool moved = false;
    for (int i = firsts[0]; i <= lasts[0]; ++i) {
        moved = moved ||
                std::memcmp(&current_palette[i], &before[static_cast<size_t>(i)], sizeof(PaletteEntry)) != 0;
    }
    EXPECT_TRUE(moved) << "the first range's colours moved";
    EXPECT_EQ(std::memcmp(&current_palette[fixture::kTilesetGroundColour],
                          &before[fixture::kTilesetGroundColour], sizeof(PaletteEntry)),
              0);
    end_game(ready);
}

TEST_F(GameStart, TheGameDrawsInTheGamesFontSet) {
    free_fonts();
    current_map_path[0] = '\0';
    EXPECT_EQ(start_game(), 0);
    end_game(0);
    EXPECT_EQ(loaded_font_set, 0) << "no map, no game: the fonts stay as they were";

    choose_map();
    enable_game_random(true);
    const int ready = start_game();
    enable_game_random(false);
    ASSERT_EQ(ready, 1);
    EXPECT_EQ(loaded_font_set, 2);
    const int game_set[kFontSlots] = {8, 10, 16, 16};
    for (int slot = 0; slot < kFontSlots; ++slot) {
        ASSERT_NE(font_slots[slot], nullptr) << "slot " << slot;
        EXPECT_EQ(font_slots[slot]->bytes[7], game_set[slot]) << "slot " << slot << "'s line height";
    }
    end_game(ready);
    free_fonts();
}

// A console look is one of three of a race's console; outside a campaign each game takes the next of the
// three, the first one chosen by a draw; a campaign mission's look follows its place in the campaign.
TEST(ConsoleLook, EachRaceHasThreeLooksTakenInTurnsOrByTheMissionsPlace) {
    const struct {
        const char* why;
        int         kind;
        uint16_t    current;
        int         race, mission, draw, remembered;
        uint16_t    look;
        int         remembered_after;
    } cases[] = {
        {"the first game: the draw mod 3 plus one", 0, 1, 0, 0, 7, -1, 3, 2},
        {"a draw of 2 wraps to the first look", 1, 1, 1, 0, 5, -1, 4, 0},
        {"a later game: the next look, the draw unused", 2, 1, 2, 0, 1, 0, 8, 1},
        {"after the third look, the first", 1, 9, 1, 0, 0, 2, 4, 0},
        {"a kind of no race keeps the current race's looks", 5, 8, 2, 0, 0, 0, 8, 1},
        {"a kind of no race without a look yet: the first race's", 5, 0, 0, 0, 0, 1, 3, 2},
        {"mission 14 of the first race's campaign", 0, 1, 0, 14, 9, 1, 3, 1},
        {"the first mission of the second race's", 1, 1, 1, 1, 9, 1, 4, 1},
        {"the third race's fifth", 2, 1, 2, 26, 9, 1, 8, 1},
        {"the expansion's campaigns begin at 49, 40 and 32", 0, 1, 0, 51, 0, 1, 3, 1},
        {"the third race's expansion campaign", 2, 1, 2, 33, 0, 1, 8, 1},
        {"a mission before its race's first still gives one of the three", 2, 1, 2, 21, 0, 1, 9, 1},
    };
    for (const auto& c : cases) {
        int remembered = c.remembered;
        EXPECT_EQ(choose_console_look(c.kind, c.current, c.race, c.mission, c.draw, &remembered), c.look)
            << c.why;
        EXPECT_EQ(remembered, c.remembered_after) << c.why << ": a mission leaves the turns as they were";
    }
}

// A game's start tells the menus once that its slots are settled, so that its computers take their names.
TEST_F(GameStart, TheMenusHearOnceThatAStartingGamesSlotsAreSettled) {
    test_support::EventWatch<GameSlotsSettled, GameSlotsSettledPlace> settled(game_slots_settled);
    EXPECT_TRUE(settled.filled(GameSlotsSettledPlace::menus));
    choose_map();
    enable_game_random(true);
    const int ready = start_game();
    enable_game_random(false);
    ASSERT_EQ(ready, 1);
    EXPECT_EQ(settled.heard.size(), 1u);
    end_game(ready);
    EXPECT_EQ(settled.heard.size(), 1u) << "the end settles nothing";
}

// The screen chooses the interface colours from the palette before any other place hears it loaded, and
// stops the colour cycling once, as the ended game has left the network.
TEST_F(GameStart, TheScreenChoosesTheColoursFirstAndStopsTheCyclingAsTheGameLeavesTheNetwork) {
    test_support::EventWatch<GameSettingUp, GameSettingUpPlace>               setting_up(game_setting_up);
    test_support::EventWatch<EndedGameLeftNetwork, EndedGameLeftNetworkPlace> left(ended_game_left_network);
    EXPECT_TRUE(setting_up.filled(GameSettingUpPlace::palette));
    EXPECT_TRUE(left.filled(EndedGameLeftNetworkPlace::screen));
    choose_map();
    enable_game_random(true);
    const int ready = start_game();
    enable_game_random(false);
    ASSERT_EQ(ready, 1);
    const auto loaded = std::find_if(setting_up.heard.begin(), setting_up.heard.end(), [](const auto& heard) {
        return heard.event.stage == GameSettingUp::Stage::palette_loaded;
    });
    ASSERT_NE(loaded, setting_up.heard.end());
    EXPECT_EQ(loaded->place, GameSettingUpPlace::palette);
    EXPECT_TRUE(left.heard.empty());
    end_game(ready);
    EXPECT_EQ(left.heard.size(), 1u);
}

// Every start chooses the game's look for the local player's race and starts the music it plays: two
// games in a row take two looks of the same console, one after the other.
TEST_F(GameStart, EachGameTakesTheNextLookOfItsRacesConsoleAndItsMusic) {
    std::vector<uint16_t> looks;
    for (int game = 0; game < 2; ++game) {
        choose_map();
        enable_game_random(true);
        const int ready = start_game();
        enable_game_random(false);
        ASSERT_EQ(ready, 1);
        const uint16_t look = game_console_look();
        looks.push_back(look);
        const int race = std::min<int>(local_race, 2);
        EXPECT_GE(look, race * 3 + 1) << "the local race's console";
        EXPECT_LE(look, race * 3 + 3);
        EXPECT_EQ(game_music_track(), look) << "without a mod race the look's own music";
        end_game(ready);
    }
    EXPECT_EQ((looks[0] - 1) % 3 == 2 ? looks[0] - 2 : looks[0] + 1, looks[1]);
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

}  // namespace
