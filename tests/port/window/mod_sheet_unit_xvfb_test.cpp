// A mod's unit drawn from a picture sheet, in the picture the GPU presenter shows: the demo melee game with
// the demo mod played in the program's process, the player's hall training the mod's warden (whose flingy,
// sprite and image rows lead to the sheet art/warden.png), the view moved over the warden once it stands, and
// the game's frames then drawn and presented on lavapipe under Xvfb. The capture (kept in the build's
// test-output as mod-sheet-warden.png) shows the sheet's cross, 8 x 8 pixels around the warden, in the
// palette colour the sheet's colour was matched to; and the game's replay gives every frame's hash again.
#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/game/game_loop.h"
#include "engine/map/view_services.h"
#include "engine/net/TurnBuffer.h"
#include "engine/shell/mod_data.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/record/CUnit.h"
#include "engine/video/vidblit.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlist.h"
#include "port/formats/port_modsheet.h"
#include "port/scene/port_full_scene.h"
#include "port/scene/port_scene_recorder.h"
#include "port/start/port_demo_game.h"
#include "port/svc/svc_moddata.h"
#include "port/window/port_present.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_placement.h"
#include "tests/support/mods_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_stage.h"
#include "tests/support/xvfb_window.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_demo_art.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_mods.h"

namespace {

using test_support::Picture;

constexpr uint32_t kOrderFrame = 8;
constexpr uint32_t kFrameCap   = 600;
constexpr int      kHall       = 106;
// Frames drawn and presented over the warden before the capture: the scene reaches the GPU within them.
constexpr int kShownFrames = 4;
constexpr int kCell        = 8;

// The sheet's first cell, the cross: which of its 8 x 8 pixels the sheet draws.
bool cross_pixel(int x, int y) {
    return x == 3 || x == 4 || y == 3 || y == 4;
}

// The top-left corners of the capture's 8 x 8 boxes that show the cross exactly: `colour` on the cross's
// pixels and another colour on each of the others.
std::vector<std::pair<int, int>> crosses_in(const Picture& shot, uint32_t colour) {
    std::vector<std::pair<int, int>> found;
    for (int top = 0; top + kCell <= shot.h; ++top) {
        for (int left = 0; left + kCell <= shot.w; ++left) {
            bool same = true;
            for (int y = 0; y < kCell && same; ++y) {
                for (int x = 0; x < kCell && same; ++x) {
                    same = (shot.colour_at(left + x, top + y) == colour) == cross_pixel(x, y);
                }
            }
            if (same) {
                found.emplace_back(left, top);
            }
        }
    }
    return found;
}

struct Seen {
    bool     ordered          = false;
    int      warden_image     = -1;     // the image the standing warden shows
    bool     drawn_from_sheet = false;  // that image's frames are the sheet's
    Picture  shot;
    int      screen_x = 0, screen_y = 0;  // the warden's place in the view when captured
    uint32_t captured_at = 0;
};

class ModSheetUnit : public ::testing::Test {
protected:
    void SetUp() override {
        forget();
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(fixture::write_mods_folder(mods_.path(), &error)) << error;
        rescan_mods();
    }
    void TearDown() override {
        mods_.use("");
        load_mod_data();
        forget();
    }
    static void forget() {
        reset_mod_tables();
        set_sheet_palette(SheetPalette{});
        mod_rules_on = 0;
        set_mod_requirement_lists(false);
    }

    // The melee game with the demo mod, drawn and presented every frame once the warden stands; the capture
    // and what the warden shows kept in `seen`.
    DemoGameResult play_and_capture(const test_support::XvfbWindow& x, int warden, Seen* seen) {
        const int       sheet = row_id_by_name(kModImages, "warden_sheet");
        int             shown = 0;
        DemoGameOptions o;
        o.map             = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        o.seed            = 5;
        o.melee_computers = 1;
        o.race            = "velkar";
        o.frame_cap       = kFrameCap;
        o.hash_frames     = true;
        o.after_frame     = [&](uint32_t frame) {
            program_state = 3;  // the shell's state while a game runs
            const int me  = local_player_slot;
            if (frame == kOrderFrame) {
                CUnit* hall   = demo_placement::own_unit(me, kHall);
                seen->ordered = hall != nullptr && send_selection_change(1, &hall) && send_cmd_train(warden);
            }
            if (seen->captured_at != 0) {
                return;
            }
            const CUnit* unit = demo_placement::own_unit(me, warden);
            if (unit == nullptr || (unit->status & kUnitCompleted) == 0 || unit->sprite == nullptr ||
                unit->sprite->primary == nullptr) {
                return;
            }
            if (shown == 0) {
                demo_placement::centre_view_on(unit);
                seen->warden_image     = unit->sprite->primary->image_id;
                seen->drawn_from_sheet = unit->sprite->primary->grp != nullptr &&
                                         unit->sprite->primary->grp == mod_image_grp(sheet);
            }
            // The pass the program's loop makes after its frames, drawn and presented.
            refresh_game_visuals();
            refresh_screen();
            request_present();
            present_frame();
            if (++shown < kShownFrames) {
                return;
            }
            int32_t left = 0, top = 0, right = 0, bottom = 0;
            view_get_map_rect(&left, &top, &right, &bottom);
            seen->screen_x    = unit->position_x - left;
            seen->screen_y    = unit->position_y - top;
            seen->captured_at = frame;
            seen->shot        = test_support::present_and_capture(
                           x.display(), "VantrellSheetX", test_support::test_output_path("mod-sheet-warden.png"));
        };
        return play_demo_game(o);
    }

    test_support::TestSettingsStore settings_;
    test_support::TempFolder        tmp_;
    test_support::TestModsFolder    mods_;
    std::string                     install_ = tmp_ / "install";
};

TEST_F(ModSheetUnit, TheTrainedWardenShowsTheSheetsCrossAndItsReplayGivesEveryHashAgain) {
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_GPU_SCENE", "gpu");
        test_support::XvfbWindow x;
        if (!x.start_server("800x600x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        ASSERT_TRUE(x.open_gpu("VantrellSheetX"));
        SDL_SetWindowSize(x.window(), 640, 480);
        SDL_PumpEvents();
        test_support::settle_window();
        set_full_colour(false);
        ASSERT_EQ(gpu_scene_mode(), kSceneModeScreen);

        test_support::GameScreen screen;
        std::string              error;
        DemoInstallSession       session;
        ASSERT_TRUE(session.open(install_, &error)) << error;
        mods_.use("demo-mod");
        load_mod_data();
        ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
        const int warden = row_id_by_name(kModUnits, "demo_warden");
        const int sheet  = row_id_by_name(kModImages, "warden_sheet");
        ASSERT_GE(warden, 228);
        ASSERT_GE(sheet, 999);

        Seen                 seen;
        const DemoGameResult game = play_and_capture(x, warden, &seen);
        ASSERT_TRUE(game.ready) << game.error;
        ASSERT_TRUE(seen.ordered) << "the hall was not told to train the warden";
        ASSERT_NE(seen.captured_at, 0u) << "no warden stood before frame " << kFrameCap;
        EXPECT_EQ(seen.warden_image, sheet) << "the warden's sprite shows another image than the sheet";
        EXPECT_TRUE(seen.drawn_from_sheet) << "the warden's image is not drawn with the sheet's frames";
        if (seen.shot.w == 0) {
            SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
        }

        // The sheet's colour as the game shows it: the palette entry the sheet was matched to.
        const uint32_t c     = fixture::kDemoSheetColour;
        const int      index = nearest_sheet_colour(sheet_palette(), static_cast<uint8_t>(c >> 16),
                                                    static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c));
        const std::vector<uint8_t> palette = fixture::demo_palette();
        const uint8_t*             p       = &palette[static_cast<size_t>(index) * 4];
        const uint32_t             shown   = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        const auto                 found   = crosses_in(seen.shot, shown);
        ASSERT_EQ(found.size(), 1u) << "the cross in entry " << index << " shows " << found.size()
                                    << " times in " << test_support::test_output_path("mod-sheet-warden.png");
        // The cross is centred on the warden: the sheet's origin (4, 4) is the unit's place.
        EXPECT_EQ(found[0].first, seen.screen_x - 4);
        EXPECT_EQ(found[0].second, seen.screen_y - 4);

        const DemoGameResult replayed =
            play_demo_replay(settings_.folder() + "maps/replays/LastReplay.rep", true);
        ASSERT_TRUE(replayed.ready) << replayed.error;
        ASSERT_EQ(replayed.hashes.size(), game.hashes.size());
        EXPECT_EQ(replayed.hashes, game.hashes) << "the replay of the game with the warden";
    });
}

}  // namespace
