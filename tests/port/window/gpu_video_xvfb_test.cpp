// A movie over the demo game in a window on a real X server, through the GPU presenter: a decoded test
// clip's frame handed to the video overlay shows in its letterbox band over the running game, a layer's
// overlay over both, the game's own frame shows above and below it, and once the overlays end the whole
// window is the game again. The
// captures are kept in the build's test-output folder for looking at.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dialogs/dlg.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "platform/files.h"
#include "port/front/port_ui_gpu.h"
#include "port/start/port_demo_game.h"
#include "port/video/port_video_overlay.h"
#include "port/video/port_webmplayer.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_gpu_video.h"
#include "port/window/port_present.h"
#include "tests/port/video/test_videos.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_stage.h"
#include "tests/support/xvfb_window.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

constexpr uint32_t kFrames       = 60;
constexpr uint32_t kCaptureFrame = 50;
constexpr int      kClipFrame    = 3;  // solid (210, 210, 40)

using test_support::Picture;

// Rows [y0, y1) of the capture against the palette lookup of the engine's frame; the count of pixels that
// differ.
int frame_mismatches(const Picture& c, int y0, int y1) {
    const PalettedFrame& f     = paletted_frame();
    int                  wrong = 0;
    for (int y = y0; y < y1 && y < c.h && y < f.height; ++y) {
        for (int x = 0; x < c.w && x < f.width; ++x) {
            const FrameColour& want = f.palette[f.pixels[y * f.width + x]];
            const uint8_t*     got  = c.at(x, y);
            wrong += got[0] != want.red || got[1] != want.green || got[2] != want.blue;
        }
    }
    return wrong;
}

// A layer's overlay of our own over the game: a red square near the game rectangle's corner.
bool red_square(PortUiList* list, float, float, const float game_rect[4]) {
    PortDrawItem it{};
    const float  rect[4] = {game_rect[0] + 10, game_rect[1] + 10, 20, 20};
    const float  red[4]  = {1, 0, 0, 1};
    const float  clip[4] = {0, 0, 1e6f, 1e6f};
    std::copy(rect, rect + 4, it.rect);
    std::copy(red, red + 4, it.color);
    std::copy(red, red + 4, it.color2);
    std::copy(clip, clip + 4, it.clip);
    it.shape[2] = kUiFilled;
    ui_list_add(list, it);
    return true;
}

void play_with_movie(const std::string& install, const std::vector<uint8_t>& clip) {
    test_support::XvfbWindow x;
    if (!x.start_server("2560x1600x24")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
    }
    ASSERT_TRUE(x.open_gpu("VantrellVideoX"));
    ASSERT_TRUE(gpu_presenter_active());
    ASSERT_TRUE(video_overlay_ready());

    test_support::GameScreen screen;

    WebmPlayer* player = webm_player_open(clip.data(), clip.size());
    ASSERT_NE(player, nullptr);
    YuvPicture picture;
    ASSERT_TRUE(webm_player_decode_yuv(player, kClipFrame, picture));

    std::string        error;
    DemoInstallSession session;
    ASSERT_TRUE(session.open(install, &error)) << error;
    DemoGameOptions o;
    o.map         = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    o.seed        = 5;
    o.frame_cap   = kFrames;
    bool captured = false;
    o.after_frame = [&](uint32_t frame) {
        refresh_screen();
        if (frame != kCaptureFrame) {
            return;
        }
        captured = true;
        // A wide band across the middle: 640 x 240 keeps its aspect in the 640 x 480 window; a layer's
        // overlay over both, drawn with the swapchain format's pipelines.
        show_video_picture(&picture, 640, 240);
        set_ui_overlay_source(&red_square);
        request_present();
        present_frame();
        const Picture over = test_support::present_and_capture(
            x.display(), "VantrellVideoX", test_support::test_output_path("video-over-demo.png"));
        if (over.w == 0) {
            ADD_FAILURE() << "ImageMagick's import did not capture the window";
            return;
        }
        ASSERT_EQ(over.w, 640);
        ASSERT_EQ(over.h, 480);
        // The band shows the clip's colour (lossy coding and the dither move it a little).
        const auto& colour = test_videos::kColours[kClipFrame];
        int         off    = 0;
        for (int y = 124; y < 356; y += 7) {
            for (int x = 4; x < 636; x += 11) {
                for (int k = 0; k < 3; ++k) {
                    off += std::abs(int(over.at(x, y)[k]) - colour[k]) > 6;
                }
            }
        }
        EXPECT_EQ(off, 0) << "the band shows the clip's frame";
        // The layer's square, then above and below the band the game's own frame, exactly.
        for (int y = 10; y < 30; ++y) {
            for (int x = 10; x < 30; ++x) {
                EXPECT_TRUE(over.at(x, y)[0] == 255 && over.at(x, y)[1] == 0 && over.at(x, y)[2] == 0)
                    << "the overlay's square at " << x << ", " << y;
            }
        }
        EXPECT_EQ(frame_mismatches(over, 30, 120), 0);
        EXPECT_EQ(frame_mismatches(over, 360, 480), 0);

        show_video_picture(nullptr, 0, 0);
        set_ui_overlay_source(nullptr);
        request_present();
        present_frame();
        const Picture after = test_support::present_and_capture(
            x.display(), "VantrellVideoX", test_support::test_output_path("video-ended-demo.png"));
        ASSERT_EQ(after.w, 640);
        EXPECT_EQ(frame_mismatches(after, 0, 480), 0) << "the game shows alone again";
    };
    const DemoGameResult game = play_demo_game(o);
    EXPECT_TRUE(game.ready) << game.error;
    EXPECT_TRUE(captured) << "the game ended before frame " << kCaptureFrame;
    webm_player_close(player);
}

TEST(GpuVideoUnderXvfb, AMovieShowsInItsBandOverTheDemoGame) {
    // The X server's drivers keep their blocks until the process ends: the copy that opens the window is not
    // checked for leaks on that account.
    test_support::ChildLeakCheckOff leak_check_off;
    test_support::TestDataFolder    data;
    test_support::TempFolder        tmp;
    const std::string               install = tmp / "install";
    std::string                     error;
    ASSERT_TRUE(fixture::write_classic_install(install, fixture::demo_install(), &error)) << error;
    test_videos::Recipe r =
        test_videos::recipe("-c:v libvpx-vp9 -b:v 0 -crf 20 -g 4 -deadline realtime -cpu-used 8");
    r.width                         = 320;
    r.height                        = 120;
    const std::vector<uint8_t> clip = test_videos::encode(r);
    ASSERT_FALSE(clip.empty());
    test_support::run_in_child([&] { play_with_movie(install, clip); });
}

}  // namespace
