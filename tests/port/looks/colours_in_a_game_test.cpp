// Colours and looks are presentation: the demo game with ally colours, `--colour` and looks on its units
// gives every frame's state hash of the same game without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "engine/base/local_player.h"
#include "engine/base/map_colour_events.h"
#include "engine/game/game_events.h"
#include "engine/units/record/PlayerTables.h"
#include "platform/files.h"
#include "port/base/port_front_log.h"
#include "port/base/port_json.h"
#include "port/base/port_rules.h"
#include "port/data/port_players.h"
#include "port/looks/port_look_colouring.h"
#include "port/looks/port_looks.h"
#include "port/looks/port_player_colours.h"
#include "port/start/port_demo_game.h"
#include "port/svc/svc_control.h"
#include "tests/support/data_folder.h"
#include "tests/support/event_watch.h"
#include "tests/support/frame_digest.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

constexpr uint32_t kFrames = 300;

class ColoursInAGame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
    }
    void TearDown() override {
        load_colour_option("");
        clear_slot_custom_colours();
        settings_.reset();
        invalidate_player_colours();
        look_list().clear();
        std::memset(player_look_bytes(), 0, kLookPlayers);
        register_look_commands();
        clear_looked_sprites();
        reset_game_setup_extras();
    }

    DemoGameResult play(std::function<void(uint32_t)> after_frame) {
        const std::string path = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        DemoGameOptions   options;
        options.map         = path;
        options.seed        = 3;
        options.frame_cap   = kFrames;
        options.hash_frames = true;
        options.after_frame = std::move(after_frame);
        return play_demo_game(options);
    }

    test_support::TestDataFolder                   data_;
    test_support::TempFolder                       tmp_;
    std::string                                    install_ = tmp_ / "install";
    DemoInstallSession                             session_;
    std::optional<test_support::TestSettingsStore> settings_;
};

TEST_F(ColoursInAGame, AllyColoursTheColourOptionAndLooksLeaveTheStateHashAlone) {
    const DemoGameResult plain = play(nullptr);
    ASSERT_TRUE(plain.ready) << plain.error;
    uint8_t plain_ramp[8];
    std::memcpy(plain_ramp, player_color_ramps[0], 8);

    settings_.emplace();
    settings_->store().set_number("vantrell", "allyColours", 1);
    invalidate_player_colours();
    load_colour_option("0:#ff0000,1:#30c0ff");
    std::string units = "[";
    for (int t = 0; t < 228; ++t) {
        units += (t > 0 ? "," : "") + std::to_string(t);
    }
    PortJson    request;
    std::string reply;
    ASSERT_TRUE(json_parse(R"({"name":"gleam","rule":"all","units":)" + units + "]}", request));
    ASSERT_TRUE(run_control_command("look", request, reply)) << reply;
    ASSERT_TRUE(json_parse(R"({"player":1,"look":"rich-violet"})", request));
    ASSERT_TRUE(run_control_command("look_player", request, reply)) << reply;

    size_t               looked = 0;
    float                team[8][3];
    uint8_t              palette[256 * 4] = {};
    const DemoGameResult dressed          = play([&](uint32_t) {
        collect_look_draws();
        looked = std::max(looked, pass_looked_sprites.size());
        for (int s = 0; s < 12; ++s) {
            slot_team_colours(s, palette, team);
            (void)slot_minimap_colour(s);
        }
    });
    ASSERT_TRUE(dressed.ready) << dressed.error;
    EXPECT_GT(looked, 0u) << "the looks reached the game's sprites";
    uint8_t rgb[3];
    ASSERT_TRUE(get_slot_custom_colour(0, rgb)) << "the set-up applied the option";
    EXPECT_EQ(rgb[0], 255);
    EXPECT_NE(std::memcmp(plain_ramp, player_color_ramps[0], 8), 0) << "slot 0's ramp was rebuilt";
    EXPECT_EQ(find_look("gleam"), 4) << "the live look survived the game's set-up";
    test_support::expect_same_digests(plain.hashes, dressed.hashes, "the game with colours and looks");
}

// What the set-up chose for the slots' colours, seen after the game's first frame: the local slot's ramp and
// the custom colour of the set-up's first row.
struct SetupColoursSeen {
    bool    seen  = false;
    int     local = -1;
    uint8_t ramps[kClassicPlayerSlots][8]{};
    bool    row_custom = false;
    uint8_t row_rgb[3]{};
};

std::function<void(uint32_t)> see_setup_colours(SetupColoursSeen* seen, int row_slot) {
    return [seen, row_slot](uint32_t) {
        if (seen->seen) {
            return;
        }
        seen->seen  = true;
        seen->local = local_player_slot;
        std::memcpy(seen->ramps, player_color_ramps, sizeof seen->ramps);
        seen->row_custom = get_slot_custom_colour(row_slot, seen->row_rgb);
    };
}

// The set-up record's colours reach the game's slots at its start: the local slot (entry 0) takes a
// built-in colour, the slot of the set-up's first row (entry 1) a custom one, which the front log names.
// They are presentation: the game's frames hash as without them. The record is the coming game's alone,
// so the replay, played with the record at its defaults, gives the slots the same colours from what it
// recorded.
TEST_F(ColoursInAGame, TheSetUpRecordsColoursReachTheSlotsAndTheReplayKeepsThem) {
    // The program's own rules: the replay takes the form that records the slots' colours.
    set_setup_rules(1);
    std::vector<GameColoursSetting::Stage> stages;
    DemoGameResult                         plain;
    {
        test_support::EventWatch<GameColoursSetting, GameColoursSettingPlace> setting(game_colours_setting);
        test_support::EventWatch<MapColourReading, MapColourReadingPlace>     reading(map_colour_reading);
        ASSERT_TRUE(setting.filled(GameColoursSettingPlace::looks));
        ASSERT_TRUE(reading.filled(MapColourReadingPlace::looks));
        plain = play(nullptr);
        // The looks kept the slots' colours before the map's game data was read.
        ASSERT_FALSE(reading.heard.empty());
        EXPECT_EQ(reading.heard.front().event.stage, MapColourReading::Stage::map_data_begins);
        for (const auto& heard : setting.heard) {
            stages.push_back(heard.event.stage);
        }
    }
    ASSERT_TRUE(plain.ready) << plain.error;
    // A new game's colours: the last set-up's custom colours gone, the looks rebuilt, the map's colours, and
    // the option's last.
    using Stage = GameColoursSetting::Stage;
    EXPECT_EQ(stages, (std::vector<Stage>{Stage::set_up_begins, Stage::looks_due, Stage::map_colours_due,
                                          Stage::option_due}));

    constexpr int kBuiltIn = 40;
    constexpr int kRowSlot = 1;
    uint8_t       expected[8];
    uint8_t       minimap = 0;
    ASSERT_TRUE(builtin_colour(kBuiltIn, expected, &minimap));
    reset_game_setup_extras();
    set_setup_rules(1);
    set_setup_colour(0, kBuiltIn);
    set_slot_colour_rgb(1, 0x20, 0x80, 0xe0);
    add_setup_row(kRowSlot);
    std::vector<std::string>         lines;
    static std::vector<std::string>* heard = nullptr;
    heard                                  = &lines;
    set_front_log_listener([](const char* line) { heard->push_back(line); });
    SetupColoursSeen     live;
    const DemoGameResult coloured = play(see_setup_colours(&live, kRowSlot));
    set_front_log_listener(nullptr);
    ASSERT_TRUE(coloured.ready) << coloured.error;
    ASSERT_TRUE(live.seen);
    ASSERT_TRUE(live.local >= 0 && live.local < kClassicPlayerSlots && live.local != kRowSlot) << live.local;
    EXPECT_EQ(std::memcmp(live.ramps[live.local], expected, 8), 0)
        << "the local slot has the record's colour";
    ASSERT_TRUE(live.row_custom) << "the first row's slot has the record's custom colour";
    EXPECT_EQ(live.row_rgb[0], 0x20);
    EXPECT_EQ(live.row_rgb[1], 0x80);
    EXPECT_EQ(live.row_rgb[2], 0xe0);
    const auto logged = [&lines](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&text](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logged("colours: player " + std::to_string(live.local) + ", the set-up's row 0, colour 40"))
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(logged("colours: player 1, the set-up's row 1, #2080e0")) << ::testing::PrintToString(lines);
    test_support::expect_same_digests(plain.hashes, coloured.hashes, "the game with the set-up's colours");
    EXPECT_EQ(setup_row_key(0), -1) << "the start took the set-up's rows down";

    reset_game_setup_extras();
    clear_slot_custom_colours();
    SetupColoursSeen     replayed;
    const DemoGameResult played = play_demo_replay(data_.path() + "maps/replays/LastReplay.rep", true,
                                                   see_setup_colours(&replayed, kRowSlot));
    ASSERT_TRUE(played.ready) << played.error;
    ASSERT_TRUE(replayed.seen);
    EXPECT_EQ(std::memcmp(replayed.ramps[live.local], expected, 8), 0) << "the replay's slot has its colour";
    ASSERT_TRUE(replayed.row_custom) << "the replay gives the row's slot its custom colour";
    EXPECT_EQ(replayed.row_rgb[0], 0x20);
    EXPECT_EQ(replayed.row_rgb[1], 0x80);
    EXPECT_EQ(replayed.row_rgb[2], 0xe0);
    EXPECT_EQ(played.hashes, coloured.hashes);
}

}  // namespace
