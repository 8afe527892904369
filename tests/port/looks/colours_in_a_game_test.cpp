// Colours and looks are presentation: the demo game with ally colours, `--colour` and looks on its units
// gives every frame's state hash of the same game without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "engine/units/record/PlayerTables.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/looks/port_look_colouring.h"
#include "port/looks/port_looks.h"
#include "port/looks/port_player_colours.h"
#include "port/start/port_demo_game.h"
#include "port/svc/svc_control.h"
#include "tests/support/data_folder.h"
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
        looked = std::max(looked, looked_sprites().size());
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

}  // namespace
