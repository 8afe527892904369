// The reveal of a game's picture on a real X server with the GPU presenter on lavapipe: the demo game set up
// with the intro armed, the motion clock ticked once a frame on a fake tick source, the window captured with
// ImageMagick's import at 0, 0.8 and 1.7 s of the clock. At 0 the window is black; at 0.8 the picture is
// on its way: smaller than the window (its edge columns black) and showing through the fade; at 1.7 it is the
// engine's frame, whole with the HUD in place. Left then, the game's picture goes with the reverse into
// black. The game's every frame hashes as the same game without the reveal. The captures are kept in the
// build's test-output (motion-reveal-0.png, -08, -17, -left).
//
// Then the program itself, walked by xdotool: the front end's single-player exit arms the reveal of the game
// the classic create-game screen starts; during the reveal (slowed by VANTRELL_MOTION_SLOW, so that it lasts)
// F10 and S reach the game menu and open its Save Game dialog; Alt+F4 asks the game's quit question, whose X
// ends the program with code 0. The game's replay is kept, and played back it gives every frame's state
// hash of the revealed game.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/program_state.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_events.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "port/base/port_settings.h"
#include "port/front/port_motion.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_game_overlay.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/frame_digest.h"
#include "tests/support/gpu_device.h"
#include "tests/support/outside_tool.h"
#include "tests/support/settings_store.h"
#include "tests/support/shown_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_stage.h"
#include "tests/support/xvfb_window.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"
#include "tools/fixture/fixture_menus.h"

namespace {

using test_support::Picture;

constexpr uint32_t kFrames = 48;
// The frames at which the window is captured, and the clock's step a frame after the first capture: the
// second capture comes 16 steps of 50 ms later (0.8 s), the third 18 after it (1.7 s).
constexpr int      kFirstCapture  = 4;
constexpr int      kSecondCapture = kFirstCapture + 16;
constexpr int      kThirdCapture  = kSecondCapture + 18;
constexpr uint64_t kStepNs        = 50'000'000ULL;

uint64_t fake_ns = 0;
uint64_t fake_source() {
    return fake_ns;
}
// A source that moves 20 ms at every reading: the leave's reverse runs on it without the test's hand.
uint64_t stepping_source() {
    fake_ns += 20'000'000ULL;
    return fake_ns;
}

DemoGameOptions demo_options(const std::string& install) {
    DemoGameOptions o;
    o.map         = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    o.seed        = 5;
    o.frame_cap   = kFrames;
    o.hash_frames = true;
    return o;
}

// The pixels of a capture brighter than near-black, in a box of it.
size_t lit_pixels(const Picture& p, int x0, int y0, int x1, int y1) {
    size_t n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, p.h); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, p.w); ++x) {
            const uint8_t* c = p.at(x, y);
            n += std::max({c[0], c[1], c[2]}) > 12 ? 1 : 0;
        }
    }
    return n;
}

// The sum of every channel in a box of a capture.
uint64_t light_sum(const Picture& p, int x0, int y0, int x1, int y1) {
    uint64_t sum = 0;
    for (int y = y0; y < std::min(y1, p.h); ++y) {
        for (int x = x0; x < std::min(x1, p.w); ++x) {
            const uint8_t* c = p.at(x, y);
            sum += uint64_t(c[0]) + c[1] + c[2];
        }
    }
    return sum;
}

// ImageMagick's count of the pixels two captures differ in; -1 when it does not answer.
long differing_pixels(const std::string& a, const std::string& b) {
    const std::string command = "compare -metric AE " + a + " " + b + " null: 2>&1";
    FILE*             pipe    = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char       text[128] = {};
    const bool read      = std::fgets(text, sizeof text, pipe) != nullptr;
    ::pclose(pipe);
    return read ? std::strtol(text, nullptr, 10) : -1;
}

// The game with the reveal armed, drawn and presented after every frame as the program's loop does.
std::vector<uint64_t> play_revealed(const std::string& install) {
    test_support::XvfbWindow x;
    if (!x.start_server("800x600x24")) {
        ADD_FAILURE() << "Xvfb could not start (tools/install-deps installs it)";
        return {};
    }
    const ::testing::AssertionResult opened = x.open_gpu("VantrellRevealX");
    EXPECT_TRUE(opened);
    if (!opened) {
        return {};
    }
    const std::string        display = x.display();
    const std::string        keep[4] = {test_support::test_output_path("motion-reveal-0.png"),
                                        test_support::test_output_path("motion-reveal-08.png"),
                                        test_support::test_output_path("motion-reveal-17.png"),
                                        test_support::test_output_path("motion-reveal-left.png")};
    test_support::GameScreen screen;
    // The layers draw over the game while the engine's state is the one of a game running (the state loop
    // sets it before it runs a game); the timer's box is left out so that the whole picture is the frame.
    test_support::TestSettingsStore settings;
    settings_set_number("vantrell", "gameTimer", 0);
    reload_overlay_settings();
    const int16_t kept_state = program_state;
    program_state            = 3;

    motion_reset();
    fake_ns = 3'000'000'000ULL;
    set_motion_tick_source(&fake_source);
    motion_arm_intro();

    std::string        error;
    DemoInstallSession session;
    EXPECT_TRUE(session.open(install, &error)) << error;
    DemoGameOptions o     = demo_options(install);
    int             calls = 0;
    Picture         shots[3];
    Picture         left;
    double          clocks[3] = {-1, -1, -1};
    o.after_frame             = [&](uint32_t) {
        ++calls;
        if (calls == 1) {
            EXPECT_EQ(motion_intro_state(), kIntroPrepared) << "the game's set-up prepared the armed reveal";
        }
        if (calls > kFirstCapture) {
            fake_ns += kStepNs;
        }
        motion_tick();
        refresh_screen();
        request_present();
        present_frame();
        const int shot = calls == kFirstCapture    ? 0
                                     : calls == kSecondCapture ? 1
                                     : calls == kThirdCapture  ? 2
                                                               : -1;
        if (shot >= 0) {
            clocks[shot] = motion_clock();
            shots[shot]  = test_support::present_and_capture(display, "VantrellRevealX", keep[shot]);
        }
        if (shot == 2) {
            // The game left here: its loop's end shows the reverse, the picture going into black.
            set_motion_tick_source(&stepping_source);
            const auto leave = game_run_advanced.listener_at(GameRunAdvancedPlace::motion);
            ASSERT_NE(leave, nullptr);
            leave({GameRunAdvanced::Stage::loop_ended}, nullptr);
            EXPECT_EQ(motion_value(kMotionViewScale), 0.86f) << "the reverse ran to its end";
            EXPECT_EQ(motion_value(kMotionBlack), 1.0f);
            left = test_support::present_and_capture(display, "VantrellRevealX", keep[3]);
            set_motion_tick_source(&fake_source);
        }
    };
    const DemoGameResult game = play_demo_game(o);
    program_state             = kept_state;
    reload_overlay_settings();
    set_motion_tick_source(nullptr);
    motion_reset();
    EXPECT_TRUE(game.ready) << game.error;
    EXPECT_NEAR(clocks[0], 0.0, 1e-9);
    EXPECT_NEAR(clocks[1], 0.8, 1e-9);
    EXPECT_NEAR(clocks[2], 1.7, 1e-9);
    for (const Picture& p : shots) {
        if (p.w == 0) {
            ADD_FAILURE() << "a capture failed (ImageMagick's import)";
            return game.hashes;
        }
    }
    const int w = shots[2].w, h = shots[2].h;
    // The fixture's console at the bottom is coloured to its edges; the view above it too.
    EXPECT_LT(lit_pixels(shots[0], 0, 0, w, h), size_t(w) * h / 100) << "at 0 the picture is under black";
    const size_t edge_whole = lit_pixels(shots[2], 0, 0, 4, h) + lit_pixels(shots[2], w - 4, 0, w, h);
    const size_t edge_way   = lit_pixels(shots[1], 0, 0, 4, h) + lit_pixels(shots[1], w - 4, 0, w, h);
    EXPECT_GT(edge_whole, size_t(h)) << "the whole picture reaches the window's edges";
    EXPECT_LT(edge_way, edge_whole / 20) << "at 0.8 the picture (98 % of the window) leaves its edges black";
    const uint64_t centre_way   = light_sum(shots[1], w / 4, h / 4, 3 * w / 4, 3 * h / 4);
    const uint64_t centre_whole = light_sum(shots[2], w / 4, h / 4, 3 * w / 4, 3 * h / 4);
    // The fade is nearly gone by then (its standard easing is fast at first): the picture shows through.
    EXPECT_GT(centre_way, centre_whole / 2) << "at 0.8 the picture shows through the fade";
    const long apart = differing_pixels(keep[1], keep[2]);
    EXPECT_GT(apart, long(w) * h / 10) << "ImageMagick tells the picture on its way from the whole one";
    EXPECT_EQ(differing_pixels(keep[2], keep[2]), 0);
    EXPECT_GT(left.w, 0) << "the capture after the leave failed";
    EXPECT_LT(lit_pixels(left, 0, 0, w, h), size_t(w) * h / 100) << "the left game's picture is under black";
    // Whole, with the HUD in place: the engine's frame, pixel for pixel.
    for (const std::string& wrong : test_support::capture_differences(shots[2], 1)) {
        ADD_FAILURE() << "at 1.7: " << wrong;
    }
    return game.hashes;
}

class MotionRevealUnderXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    std::string                  install_ = tmp_ / "install";
};

TEST_F(MotionRevealUnderXvfb, TheRevealGrowsThePictureOutOfBlackAndTheGameHashesAsWithout) {
    test_support::ChildLeakCheckOff no_leak_check;
    std::vector<uint64_t>           plain;
    if (std::getenv("VANTRELL_TEST_CHILD") == nullptr) {
        DemoInstallSession session;
        std::string        error;
        ASSERT_TRUE(session.open(install_, &error)) << error;
        const DemoGameResult game = play_demo_game(demo_options(install_));
        ASSERT_TRUE(game.ready) << game.error;
        plain = game.hashes;
        ASSERT_EQ(plain.size(), kFrames);
    }
    const auto revealed = test_support::digests_in_fresh_process([this] { return play_revealed(install_); });
    if (!revealed) {
        return;
    }
    test_support::expect_same_digests(plain, *revealed, "the game with the reveal");
}

// --- the program, walked by keys -------------------------------------------------------------------------

constexpr uint64_t kShowLimitMs = 90000;
constexpr uint64_t kStepLimitMs = 60000;
// The reveal's clock runs this many times slower than real time: its 1.6 s take over five minutes, longer
// than every step limit from the game's start to Alt+F4 together, so that the picture is still on its way
// while the keys are sent and answered however loaded the machine is.
constexpr const char* kSlow = "200";

class MotionRevealProgram : public test_support::ShownProgramTest {
protected:
    MotionRevealProgram() : ShownProgramTest("1024x768x24") {}

    void TearDown() override {
        ShownProgramTest::TearDown();
        ::unsetenv("VANTRELL_FRONT");
        ::unsetenv("VANTRELL_MOTION_SLOW");
    }

    // Waits until `text` shows in the data folder's log `file`, or the program ends, or the limit passes.
    bool wait_for(const char* file, const std::string& text, uint64_t limit_ms) {
        const uint64_t give_up = plat::tick_count_ms() + limit_ms;
        for (;;) {
            if (test_support::read_text(data_ + file).find(text) != std::string::npos) {
                return true;
            }
            if (ended() || plat::tick_count_ms() >= give_up) {
                return false;
            }
            plat::sleep_ms(20);  // the poll's interval, not a wait for the program
        }
    }

    // The picture on its way: the middle of the window shows the game through the fade, while the columns
    // at the window's edges stay black around the smaller picture.
    static bool on_its_way(const Picture& p) {
        const size_t edges  = lit_pixels(p, 0, 0, 4, p.h) + lit_pixels(p, p.w - 4, 0, p.w, p.h);
        const size_t middle = lit_pixels(p, p.w / 4, p.h / 4, 3 * p.w / 4, 3 * p.h / 4);
        return edges < size_t(p.h) / 10 && middle > size_t(p.w) * p.h / 40;
    }

    // The blue-grey of the menus' boxes over the game (red below green below blue; the map's greens and the
    // console's purples are not). The fade dims it, the hues stay.
    static size_t blue_grey(const Picture& p, int y, int from, int to) {
        size_t count = 0;
        for (int x = from; x < to; ++x) {
            const uint8_t* c = p.at(x, y);
            count += c[0] < c[1] && c[1] < c[2] && c[2] >= c[0] + 8 ? 1 : 0;
        }
        return count;
    }
    // The in-game menu's boxes: rows across the middle fifth that are all their navy inside or blue frame.
    // A panel of the menu covers that much; the exit question, twice as wide, also the band at 30 to 35 %
    // of the width, where the map stays beside a panel.
    static int box_rows(const Picture& p, int from, int to) {
        int rows = 0;
        for (int y = p.h / 4; y < 3 * p.h / 4; ++y) {
            rows += blue_grey(p, y, from, to) * 10 >= size_t(to - from) * 9 ? 1 : 0;
        }
        return rows;
    }
    static bool menu_shown(const Picture& p) { return box_rows(p, 2 * p.w / 5, 3 * p.w / 5) >= 2; }
    static bool exit_asked(const Picture& p) {
        return menu_shown(p) && box_rows(p, 3 * p.w / 10, 7 * p.w / 20) >= 2 && !save_dialog_shown(p);
    }
    // The save dialog the game menu's "s" opens: its navy list fills the rows across the window's right
    // quarter too.
    static bool save_dialog_shown(const Picture& p) {
        int rows = 0;
        for (int y = p.h / 4; y < 3 * p.h / 4; ++y) {
            rows += blue_grey(p, y, 7 * p.w / 10, 3 * p.w / 4) * 10 >= size_t(p.w / 20) * 9 ? 1 : 0;
        }
        return rows >= p.h / 4;
    }

    test_support::ChildLeakCheckOff no_leak_check_;
};

TEST_F(MotionRevealProgram, KeysReachTheGameDuringTheRevealAndAltF4EndsTheProgramKeepingTheReplay) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "1", 1);
    ::setenv("VANTRELL_MOTION_SLOW", kSlow, 1);
    const std::string hashes = tmp_ / "hashes.txt";
    // The game named on the command line reveals its picture; a skirmish from the front end's set-up page is
    // held for its countdown instead.
    start_program(
        {"--state-hashes", hashes, "--seed", "5", "--map", install_ + "/maps/demo/(2)Fen Crossing.kxm"});
    ASSERT_TRUE(wait_for("vantrell_startup.log", "game rules: ", kStepLimitMs)) << said();

    // The reveal: the picture grows out of black, at 86 % of the window at first.
    window_.clear();
    ASSERT_TRUE(wait_for_capture("the picture on its way", tmp_ / "reveal_program_way.png", 60, &on_its_way,
                                 std::chrono::milliseconds(0), [this] { return said(); }));
    key("F10");
    ASSERT_TRUE(wait_for("vantrell_front.log", "game menu: menu opened\n", kStepLimitMs)) << said();
    key("s");
    ASSERT_TRUE(wait_for("vantrell_front.log", "load game: 0 saves of ", kStepLimitMs)) << said();
    ASSERT_TRUE(wait_for_capture("the reveal still on its way", tmp_ / "reveal_program_answered.png", 10,
                                 &on_its_way, std::chrono::milliseconds(0), [this] { return said(); }))
        << "the keys were answered after the reveal";
    ASSERT_TRUE(wait_for_capture("the save dialog", tmp_ / "reveal_program_save.png", 30, &save_dialog_shown,
                                 std::chrono::milliseconds(0), [this] { return said(); }));
    EXPECT_FALSE(exit_asked(last_)) << "no quit question before Alt+F4";
    key("Escape");
    ASSERT_TRUE(wait_for_capture(
        "the save dialog closed", tmp_ / "reveal_program_closed.png", 30,
        [](const Picture& p) { return !save_dialog_shown(p); }, std::chrono::milliseconds(0),
        [this] { return said(); }));

    // Closed, the dialog gives back the game menu under it; its Escape gives the game back, whose Alt+F4
    // asks the quit question, with X for Exit Program. The menu's closing is read from the front log: as the
    // reveal grows the picture, the console's navy boxes reach the middle of the window where the menu's
    // boxes are looked for.
    // xdotool's keys to a window carry no time, so a release still queued when the next press of the same
    // key comes reads to the window system as a held key's repeat, which the menu ignores: a press that
    // found the menu still open is sent again, at most twice more.
    bool closed = false;
    for (int press = 0; press < 3 && !closed && !ended(); ++press) {
        key("Escape");
        closed = wait_for("vantrell_front.log", "game menu: closed\n", 10000);
    }
    ASSERT_TRUE(closed) << "the game menu stayed open after three Escapes\n" << said();
    key("alt+F4");
    ASSERT_TRUE(wait_for("vantrell_front.log", "game menu: exit opened\n", kStepLimitMs)) << said();
    ASSERT_TRUE(wait_for_capture("the quit question", tmp_ / "reveal_program_quit.png", 30, &exit_asked,
                                 std::chrono::milliseconds(0), [this] { return said(); }));
    key("x");
    ASSERT_TRUE(wait_for_end(kStepLimitMs)) << said();
    EXPECT_EQ(exit_code_, 0) << said();
    EXPECT_NE(startup_log().find("ended: the program ended, code 0"), std::string::npos) << startup_log();

    // The replay kept, played back without a reveal, gives the revealed game's every state hash.
    const std::string kept   = test_support::read_text(hashes);
    const auto        frames = std::count(kept.begin(), kept.end(), '\n');
    ASSERT_GT(frames, 0) << "the game kept no state hashes";
    const std::string replay = data_ + "maps/replays/LastReplay.rep";
    ASSERT_TRUE(plat::file_exists(replay)) << said();
    const std::string checked = tmp_ / "replay-check.txt";
    const std::string command = "VANTRELL_WINDOW=hidden " + std::string(VANTRELL_PROGRAM) + " --data " +
                                (tmp_ / "replay-data/") + " --install classic --install-folder " + install_ +
                                "/ --replay " + replay + " --state-hashes " + hashes + " > " + checked +
                                " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << test_support::read_text(checked);
    const std::string all_equal =
        std::to_string(frames) + " of " + std::to_string(frames) + " frames' state hashes equal";
    EXPECT_NE(test_support::read_text(checked).find(all_equal), std::string::npos)
        << test_support::read_text(checked);
}

}  // namespace
