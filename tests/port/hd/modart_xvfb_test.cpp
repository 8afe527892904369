// A mod's unit drawn in HD from its picture sheet: the demo melee game with the demo mod and the demo's
// Vividset HD art, played in the program's process and presented on lavapipe under Xvfb at HD scale 2. The
// hall trains the mod's warden (whose image is the sheet art/warden.png); once it stands the renderer asks
// the mod art store for the image, the builder cuts the sheet, and the HD view draws the warden from the cut
// image: in the sheet's own true colour, not the palette colour the classic frames were matched to. The
// capture is kept in the build's test-output as modart-warden-hd.png.
#include <SDL2/SDL.h>

#include <cstdlib>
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
#include "port/base/port_settings.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlist.h"
#include "port/formats/port_modsheet.h"
#include "port/hd/port_hd_renderer.h"
#include "port/hd/port_modart.h"
#include "port/scene/port_full_scene.h"
#include "port/scene/port_scene_recorder.h"
#include "port/start/port_demo_game.h"
#include "port/svc/svc_moddata.h"
#include "port/window/port_present.h"
#include "tests/port/hd/hd_demo_edition.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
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
constexpr uint32_t kFrameCap   = 700;
constexpr int      kHall       = 106;
// Frames presented after the warden's HD image was first drawn, before the capture.
constexpr int kShownAfter = 3;

bool near_colour(uint32_t a, uint32_t b, int slack) {
    for (int shift : {16, 8, 0}) {
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > slack) {
            return false;
        }
    }
    return true;
}

struct Seen {
    bool              ordered  = false;
    uint32_t          drawn_at = 0;  // the first frame whose HD items showed the sheet image
    uint32_t          captured = 0;
    PortModArtState   state    = kModArtNone;
    const PortHdAnim* image    = nullptr;
    int               screen_x = 0, screen_y = 0;
    Picture           shot;
};

TEST(ModArtUnderXvfb, TheWardenIsDrawnInHdFromItsCutSheet) {
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::TestDataFolder    data;  // the logs, "vantrell_modart.log" among them
    test_support::TestSettingsStore settings;
    test_support::TempFolder        tmp;
    test_support::TestModsFolder    mods;
    const std::string               install = tmp / "install";
    std::string                     error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    ASSERT_TRUE(fixture::write_mods_folder(mods.path(), &error)) << error;
    ASSERT_TRUE(test_support::write_demo_hd_edition(tmp / "edition"));
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_GPU_SCENE", "gpu");
        plat::set_env("VANTRELL_VIVIDSET", tmp / "edition");
        plat::set_env("VANTRELL_HD_SCALE", "2");
        // As in the program, the install is named before the mods are listed: listing them decides the
        // run's language, which under the install's own asks the edition's storage, looked for once a run.
        rescan_mods();
        test_support::XvfbWindow x;
        if (!x.start_server("800x600x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        settings_set_number("vantrell", "art", 1);
        ASSERT_TRUE(x.open_gpu("VantrellModArtX"));
        SDL_SetWindowSize(x.window(), 640, 480);
        SDL_PumpEvents();
        test_support::settle_window();
        set_full_colour(false);
        ASSERT_EQ(gpu_scene_mode(), kSceneModeScreen);

        test_support::GameScreen screen;
        DemoInstallSession       session;
        ASSERT_TRUE(session.open(install, &error)) << error;
        mods.use("demo-mod");
        load_mod_data();
        ASSERT_EQ(active_mod_id(), "demo-mod") << mod_error_text();
        const int warden = row_id_by_name(kModUnits, "demo_warden");
        const int sheet  = row_id_by_name(kModImages, "warden_sheet");
        ASSERT_GE(sheet, 999);
        EXPECT_EQ(program_mod_art_store().state_of(sheet), kModArtRegistered) << "the loader gave the job";
        EXPECT_TRUE(mod_art_active());

        Seen            seen;
        bool            centred = false;
        DemoGameOptions o;
        o.map             = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
        o.seed            = 5;
        o.melee_computers = 1;
        o.race            = "velkar";
        o.frame_cap       = kFrameCap;
        o.after_frame     = [&](uint32_t frame) {
            program_state = 3;
            const int me  = local_player_slot;
            if (frame == kOrderFrame) {
                CUnit* hall  = demo_placement::own_unit(me, kHall);
                seen.ordered = hall != nullptr && send_selection_change(1, &hall) && send_cmd_train(warden);
            }
            if (seen.captured != 0) {
                return;
            }
            const CUnit* unit = demo_placement::own_unit(me, warden);
            if (unit == nullptr || (unit->status & kUnitCompleted) == 0 || unit->sprite == nullptr) {
                return;
            }
            if (!centred) {
                demo_placement::centre_view_on(unit);
                centred = true;
            }
            refresh_game_visuals();
            refresh_screen();
            request_present();
            present_frame();
            if (seen.drawn_at == 0 && hd_item_count_of_image(sheet) > 0) {
                seen.drawn_at = frame;
            }
            if (seen.drawn_at == 0 || frame < seen.drawn_at + kShownAfter) {
                return;
            }
            int32_t left = 0, top = 0, right = 0, bottom = 0;
            view_get_map_rect(&left, &top, &right, &bottom);
            seen.screen_x = unit->position_x - left;
            seen.screen_y = unit->position_y - top;
            seen.state    = program_mod_art_store().state_of(sheet);
            seen.image    = get_mod_image(sheet);
            seen.captured = frame;
            seen.shot     = test_support::present_and_capture(
                        x.display(), "VantrellModArtX", test_support::test_output_path("modart-warden-hd.png"));
        };
        const DemoGameResult game = play_demo_game(o);
        ASSERT_TRUE(game.ready) << game.error;
        ASSERT_TRUE(seen.ordered) << "the hall was not told to train the warden";
        ASSERT_TRUE(centred) << "no warden stood before frame " << kFrameCap;
        ASSERT_NE(seen.drawn_at, 0u) << "the HD view never drew the warden's sheet image";
        EXPECT_EQ(seen.state, kModArtBuilt);
        ASSERT_NE(seen.image, nullptr);
        EXPECT_EQ(seen.image->art_id, sheet);
        EXPECT_EQ(seen.image->scale, 2);
        EXPECT_GT(seen.image->revision, 0u);
        EXPECT_EQ(seen.image->layers[kHdLayerDiffuse].kind, kHdTextureRgba8);
        if (seen.shot.w == 0) {
            SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
        }
        // The sheet's true colour around the warden (its cross, 8 x 8 game pixels about its place): the HD
        // image's own pixels, which the classic palette does not hold.
        const uint32_t c     = fixture::kDemoSheetColour;
        const int      index = nearest_sheet_colour(sheet_palette(), static_cast<uint8_t>(c >> 16),
                                                    static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c));
        const std::vector<uint8_t> palette = fixture::demo_palette();
        const uint8_t*             p       = &palette[static_cast<size_t>(index) * 4];
        const uint32_t             matched = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        ASSERT_FALSE(near_colour(matched, c, 2))
            << "the palette holds the sheet's colour: nothing tells HD apart";
        int true_colour = 0, palette_colour = 0;
        for (int y = seen.screen_y - 8; y <= seen.screen_y + 8; ++y) {
            for (int x = seen.screen_x - 8; x <= seen.screen_x + 8; ++x) {
                if (x < 0 || y < 0 || x >= seen.shot.w || y >= seen.shot.h) {
                    continue;
                }
                true_colour += near_colour(seen.shot.colour_at(x, y), c, 3) ? 1 : 0;
                palette_colour += seen.shot.colour_at(x, y) == matched ? 1 : 0;
            }
        }
        EXPECT_GE(true_colour, 12) << "the cross in the sheet's colour, in "
                                   << test_support::test_output_path("modart-warden-hd.png");
        EXPECT_EQ(palette_colour, 0) << "the classic frames drawn instead";
        mods.use("");
        load_mod_data();
        EXPECT_FALSE(mod_art_active()) << "the classic data: no mod art";
        EXPECT_EQ(program_mod_art_store().state_of(sheet), kModArtNone);
    });
}

}  // namespace
