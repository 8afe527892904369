// The demo game drawn with the scene recorded for the whole screen, a crystal look on its units: on the
// game's own frames the full-colour passes on lavapipe keep the 8-bit passes' index pictures byte for byte
// and give the reference's colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dialogs/dlg.h"
#include "engine/map/los.h"
#include "engine/video/game_view.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "platform/files.h"
#include "port/looks/port_look_colouring.h"
#include "port/looks/port_looks.h"
#include "port/scene/port_scene_recorder.h"
#include "port/start/port_demo_game.h"
#include "port/svc/svc_control.h"
#include "port/view/port_game_view.h"
#include "port/window/port_present.h"
#include "tests/port/looks/look_test_support.h"
#include "tests/port/scene/full_scene_support.h"
#include "tests/support/data_folder.h"
#include "tests/support/screen_fade.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

class FullSceneDemo : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
        test_support::start_faded_in();
        screen_.assign(static_cast<size_t>(kMaxScreenWidth) * kScreenHeight, 0);
        set_screen_buffer(screen_.data());
        set_screen_size(640, kScreenHeight);
        set_scene_mode(kSceneModeScreen, false);
        set_scene_presenter_active(true);
    }
    void TearDown() override {
        // The recorder and the screen as the next test expects them.
        finish_scene_frame(nullptr, 0, 0);
        take_scene_list();
        set_scene_presenter_active(false);
        set_scene_mode(-1, false);
        clear_scene_images();
        set_screen_buffer(nullptr);
        clear_cover_mask();
        clear_screen_dirty();
        look_list().clear();
        register_look_commands();
        clear_looked_sprites();
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    std::string                  install_ = tmp_ / "install";
    DemoInstallSession           session_;
    std::vector<uint8_t>         screen_;
};

TEST_F(FullSceneDemo, TheDemoGamesFramesInFullColourKeepTheIndexesOfThe8BitPasses) {
    look_list().clear();
    register_look_commands();
    // A crystal look on every unit type (the minerals among them): the frames carry the looks' records.
    std::string units;
    for (int t = 0; t < 228; ++t) {
        units += (t > 0 ? "," : "") + std::to_string(t);
    }
    const int ice = look_test::define(
        R"({"name":"ice","rule":"all","material":"crystal","glow":0.8,
        "sparkle":1,"units":[)" +
        units + R"(],"ramp":["#102030","#204060","#3070a0","#50a0d0","#90d0ff","#e8f8ff"]})");
    ASSERT_GT(ice, 0);
    const std::string path = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
    DemoGameOptions   o;
    o.map        = path;
    o.seed       = 5;
    o.frame_cap  = 160;
    int compared = 0, looked = 0, lists = 0;
    // The demo's watcher sees nothing of its own: it is shown what every player sees, so that the looked
    // units are drawn (a unit nobody's view shows gets no look and no light).
    const uint32_t kept_view_bits = view_unseen_bits;
    o.after_frame                 = [&](uint32_t frame) {
        view_unseen_bits = 0xFF;
        // The whole view drawn again on the compared frames (the pass redraws only what changed).
        const bool compare = frame == 40 || frame == 100 || frame == 150;
        if (compare) {
            invalidate_game_view();
            update_view_pass();
        }
        refresh_screen();
        const PortSceneList* list = take_scene_list();
        lists += list != nullptr ? 1 : 0;
        if (list == nullptr || !compare) {
            return;
        }
        looked += list->looks != nullptr ? 1 : 0;
        std::vector<uint8_t> palette(1024);
        for (int i = 0; i < 256; ++i) {
            palette[4 * i]     = target_palette[i].red;
            palette[4 * i + 1] = target_palette[i].green;
            palette[4 * i + 2] = target_palette[i].blue;
        }
        SCOPED_TRACE("frame " + std::to_string(frame));
        full_test::expect_full_gpu_equals_reference(*list, palette.data(), frame * 40);
        ++compared;
    };
    const DemoGameResult game = play_demo_game(o);
    view_unseen_bits          = kept_view_bits;
    ASSERT_TRUE(game.ready) << game.error;
    EXPECT_EQ(compared, 3) << lists << " lists";
    EXPECT_GT(looked, 0) << "the frames carried the looks' records (the looked units' ground lights)";
}

}  // namespace
