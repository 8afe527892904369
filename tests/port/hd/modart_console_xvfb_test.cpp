// A mod's own command icon in the HD console of the shown program: the demo melee game with the demo mod and
// the demo's Vividset HD art, played in the program's process and presented on lavapipe under Xvfb at HD
// scale 2. The mod gives its warden the icon art/warden_icon.png, grey columns darker to the right in steps
// finer than the console's twelve icon shades; with the player's hall selected, the hall's card shows the
// warden's train button with that icon. The HD console leaves the classic drawing of it out and the HD
// overlay draws it from the mod's icon atlas: in the capture (kept in the build's test-output as
// modart-console-icon.png) every pixel inside the icon is the button's brightest colour at the column's own
// brightness, which the classic palette's shades cannot give.
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/statcmd.h"
#include "engine/console/status.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_loop.h"
#include "engine/shell/mod_data.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/video/vidblit.h"
#include "platform/files.h"
#include "port/base/port_settings.h"
#include "port/console/port_console_hd.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlist.h"
#include "port/hd/port_modart.h"
#include "port/hd/port_modart_consoleart.h"
#include "port/scene/port_full_scene.h"
#include "port/scene/port_scene_recorder.h"
#include "port/start/port_demo_game.h"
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
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_console_art.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_demo_art.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_mods.h"

namespace {

using test_support::Picture;

constexpr int kHall = 106;
// As in the wide console's run: the hall selected at kSelectFrame, the HD console loaded by kFirstShown,
// frames presented from there and the last one captured.
constexpr uint32_t kSelectFrame  = 40;
constexpr uint32_t kFirstShown   = 60;
constexpr uint32_t kCaptureFrame = 68;
constexpr int      kSlack        = 4;

struct Seen {
    bool                   selected = false;
    bool                   replaced = false;  // the classic console left the mod's icon to the HD overlay
    bool                   on_card  = false;
    std::array<int32_t, 4> box      = {};  // the warden's button, in console pixels
    int32_t                shift    = 0;   // its icon's shift (a pressed button's one pixel)
    bool                   item     = false;
    std::array<uint8_t, 3> tint     = {};  // the brightest of the item's colours
    Picture                shot;
};

// The brightest of the item's palette colours, as the overlay tints a mod's icon.
std::array<uint8_t, 3> brightest(const HdConsoleItem& item, const std::vector<uint8_t>& palette) {
    std::array<uint8_t, 3> best  = {255, 255, 255};
    int                    light = -1;
    for (int k = 0; k < std::clamp(item.tint_count, 0, 16); ++k) {
        const uint8_t* c = &palette[size_t(item.tints[size_t(k)]) * 4];
        const int      l = 299 * c[0] + 587 * c[1] + 114 * c[2];
        if (l > light) {
            light = l;
            best  = {c[0], c[1], c[2]};
        }
    }
    return best;
}

TEST(ModArtUnderXvfb, TheWardensOwnIconShowsInTheHdConsoleInItsOwnShades) {
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::TestDataFolder    data;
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
        ASSERT_TRUE(x.open_gpu("VantrellModIconX"));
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
        ASSERT_GE(warden, 0);

        Seen            seen;
        int             icon = -1;
        DemoGameOptions o;
        o.map             = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
        o.seed            = 5;
        o.melee_computers = 1;
        o.race            = "velkar";
        o.frame_cap       = kCaptureFrame + 1;
        o.after_frame     = [&](uint32_t frame) {
            program_state = 3;
            refresh_game_visuals();
            if (frame == kSelectFrame) {
                // The hall selected, as a click on it would: its card shows the warden's button.
                CUnit* hall = demo_placement::own_unit(local_player_slot, kHall);
                ASSERT_NE(hall, nullptr);
                select_units(1, &hall, false, false);
                console_update_selection();
                seen.selected = true;
            }
            if (frame < kFirstShown) {
                return;
            }
            refresh_screen();
            request_present();
            present_frame();
            if (frame != kCaptureFrame) {
                return;
            }
            icon                = console_art_unit_frame(kConsoleIcon, warden);
            seen.replaced       = mod_picture_replaces_classic(kConsoleIcon, icon);
            DialogControl* card = command_card_dialog();
            for (int id = 1; card != nullptr && id <= 9; ++id) {
                const DialogControl* c = dialog_find_control(card, int16_t(id));
                if (c != nullptr && (c->flags & kCtrlVisible) != 0 && c->frame_base == icon) {
                    seen.on_card = true;
                    seen.box     = {card->rect.left + c->rect.left, card->rect.top + c->rect.top,
                                    rect_width(c->rect), rect_height(c->rect)};
                    seen.shift   = (c->flags & kCtrlPressed) != 0 ? 1 : 0;
                }
            }
            std::vector<HdConsoleItem> items(kHdConsoleItemsMost);
            items.resize(size_t(hd_console_contents(items.data(), kHdConsoleItemsMost, true)));
            for (const HdConsoleItem& i : items) {
                if (i.kind == kHdConsoleModPicture && i.index == icon && i.box == seen.box) {
                    seen.item = true;
                    seen.tint = brightest(i, fixture::demo_palette());
                }
            }
            seen.shot = test_support::present_and_capture(
                    x.display(), "VantrellModIconX", test_support::test_output_path("modart-console-icon.png"));
        };
        const int16_t        kept = program_state;
        const DemoGameResult game = play_demo_game(o);
        program_state             = kept;
        ASSERT_TRUE(game.ready) << game.error;
        ASSERT_TRUE(seen.selected);
        ASSERT_GE(icon, fixture::kCommandIconCount) << "the warden's icon is appended to the icon picture";
        EXPECT_TRUE(mod_ui_has(kConsoleIcon, icon)) << "the icon atlas holds it";
        ASSERT_TRUE(seen.on_card) << "the hall's card shows no button with the warden's icon " << icon;
        EXPECT_TRUE(seen.replaced) << "the classic console draws the mod's icon itself over the HD console";
        ASSERT_TRUE(seen.item) << "the HD console's items hold no mod picture for the warden's button";
        if (seen.shot.w == 0) {
            SKIP_OR_FAIL_WITHOUT_TOOL("ImageMagick's import did not capture the window");
        }
        ASSERT_EQ(seen.shot.w, 640);

        // Where the overlay puts the icon: its atlas entry's HD size centred in the button at scale 2, shown
        // at half that in the 640-pixel window.
        const std::shared_ptr<const PortModUi> atlas = get_mod_ui();
        ASSERT_NE(atlas, nullptr);
        const auto place = atlas->places.find(uint32_t(icon));
        ASSERT_NE(place, atlas->places.end());
        ASSERT_EQ(place->second.width, 2 * fixture::kModShadedIconSide);
        const int   left = ((2 * seen.box[2] - place->second.width) / 2 + 2 * (seen.box[0] + seen.shift)) / 2;
        const int   top = ((2 * seen.box[3] - place->second.height) / 2 + 2 * (seen.box[1] + seen.shift)) / 2;
        int         wrong = 0, checked = 0;
        std::string first_wrong;
        // The icon's inside: its edge pixels blend with the button's frame when the window is drawn.
        for (int y = 1; y + 1 < fixture::kModShadedIconSide; ++y) {
            for (int xx = 1; xx + 1 < fixture::kModShadedIconSide; ++xx) {
                const int      grey   = fixture::mod_shaded_icon_grey(xx);
                const int      bright = grey < 230 ? grey * 255 / 230 : 255;
                const uint8_t* got    = seen.shot.at(left + xx, top + y);
                bool           off    = false;
                for (int c = 0; c < 3; ++c) {
                    off = off || std::abs(got[c] - seen.tint[size_t(c)] * bright / 255) > kSlack;
                }
                ++checked;
                if (off && wrong++ == 0) {
                    first_wrong = std::to_string(left + xx) + "," + std::to_string(top + y) + ": " +
                                  std::to_string(got[0]) + " " + std::to_string(got[1]) + " " +
                                  std::to_string(got[2]);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << checked << " icon pixels; first at " << first_wrong << " in "
                            << test_support::test_output_path("modart-console-icon.png");

        mods.use("");
        load_mod_data();
        EXPECT_FALSE(mod_ui_has(kConsoleIcon, icon)) << "the classic data: no mod icons";
    });
}

}  // namespace
