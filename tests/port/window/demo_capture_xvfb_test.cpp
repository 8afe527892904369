// The program itself, shown in a window on a real X server, plays the demo's melee game of two computers and
// is held still once it has run frame 2,000 (a tool of our own loaded as the program loads tools reads the
// frame count and stops the process); the window is captured then and kept in the build's test-output. The
// capture must show a game a person can follow: the map (not the dark of a seat that sees nothing), the
// pictures of units, fields and geysers in their own colours, both players' colours, and the console.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "port/start/port_startup_log.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_process.h"
#include "tests/support/child_wait.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_colours.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_demo_art.h"

namespace {

constexpr uint32_t kCaptureFrame = 2000;
// The minimap's 128 x 128 picture on the classic screen.
constexpr int kMinimapLeft = 6;
constexpr int kMinimapTop  = 342;

// The RGB of palette entry `index` of the demo's palette.
uint32_t palette_rgb(int index) {
    static const std::vector<uint8_t> palette = fixture::demo_palette();
    const uint8_t*                    p       = &palette[static_cast<size_t>(index) * 4];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// The eight shades player colour row `row` draws a unit in.
std::set<uint32_t> player_shades(int row) {
    std::set<uint32_t> colours;
    for (int k = 0; k < 8; ++k) {
        colours.insert(palette_rgb(fixture::kFirstPlayerColour + 8 * row + k));
    }
    return colours;
}

// Those shades and the row's minimap mark.
std::set<uint32_t> player_colours(int row) {
    std::set<uint32_t> colours = player_shades(row);
    colours.insert(palette_rgb(fixture::kFirstMinimapColour + row));
    return colours;
}

size_t count_in(const test_support::Picture& shot, int top, int bottom, const std::set<uint32_t>& colours) {
    size_t n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < shot.w; ++x) {
            n += colours.count(shot.colour_at(x, y));
        }
    }
    return n;
}

// The pixels of a band of the view's top left (x 0 to 99) that the overlay's text lights: bright in every
// channel (white digits), or blue well above red (the labels' light blue).
struct BandLight {
    size_t white = 0;
    size_t blue  = 0;
};
BandLight light_in(const test_support::Picture& shot, int top, int bottom) {
    BandLight light;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < 100; ++x) {
            const uint32_t c = shot.colour_at(x, y);
            const int      r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
            light.white += r > 200 && g > 200 && b > 200 ? 1 : 0;
            light.blue += b > 90 && b > r + 25 ? 1 : 0;
        }
    }
    return light;
}

// The program shows the demo game on the display, with the settings file given (none when empty), until
// the probe holds it at `frame`; the window captured then, kept as `keep_name` in the test output. Fails the
// test when the program was not held there.
test_support::Picture capture_demo_game(const test_support::VirtualDisplay& server, const std::string& folder,
                                        uint32_t frame, const std::string& settings, const char* keep_name) {
    const std::string install = folder + "/install";
    if (!plat::file_exists(install + "/MarrDat.mpq")) {
        EXPECT_EQ(std::system(
                      (std::string(VANTRELL_FIXTURE_TOOL) + " classic " + install + " > /dev/null").c_str()),
                  0);
    }
    const std::string data   = folder + "/data-" + keep_name + "/";
    const std::string report = folder + "/at-" + keep_name + ".txt";
    const std::string output = folder + "/output-" + keep_name + ".txt";
    EXPECT_TRUE(plat::create_directories(data));
    if (!settings.empty()) {
        EXPECT_TRUE(plat::write_file_atomic(data + "settings.json", settings));
    }
    const std::string map     = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    const std::string display = server.name();
    const pid_t       pid     = ::fork();
    if (pid == 0) {
        for (const char* name : {"VANTRELL_GAME", "VANTRELL_TEST_STARTUP", "WAYLAND_DISPLAY"}) {
            ::unsetenv(name);
        }
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("VANTRELL_WINDOW", "windowed", 1);
        ::setenv("VANTRELL_DLLS", VANTRELL_CAPTURE_PROBE, 1);
        ::setenv("VANTRELL_CAPTURE_FRAME", std::to_string(frame).c_str(), 1);
        ::setenv("VANTRELL_CAPTURE_REPORT", report.c_str(), 1);
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        const std::string install_folder = install + "/";
        ::execl(VANTRELL_PROGRAM, VANTRELL_PROGRAM, "--data", data.c_str(), "--install", "classic",
                "--install-folder", install_folder.c_str(), "--map", map.c_str(), "--ums", "--seed", "5",
                "--record", "3000", "--view", "640", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    EXPECT_GT(pid, 0);
    const test_support::ChildWait waited = test_support::wait_child(pid, {output}, true);
    const std::string             keep   = test_support::test_output_path(keep_name);
    test_support::Picture         shot;
    const bool                    held = waited.held;
    if (held) {
        shot = test_support::capture_window(display, "'^Vantrell$'", keep);
        test_support::signal_child(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(held) << "the program was not held at frame " << frame << "\n" << read_text_file(output);
    const std::string at = read_text_file(report);
    EXPECT_TRUE(at == "frame " + std::to_string(frame) + "\n" ||
                at == "frame " + std::to_string(frame + 1) + "\n")
        << at;
    return shot;
}

TEST(DemoCaptureUnderXvfb, TheProgramsShownGameAtFrame2000ShowsTheMapBothSidesPicturesAndTheConsole) {
    test_support::ChildLeakCheckOff no_leak_check;
    test_support::TempFolder        tmp;
    test_support::VirtualDisplay    server;
    if (!server.start("800x600x24")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
    }
    const test_support::Picture shot =
        capture_demo_game(server, tmp.path(), kCaptureFrame, "", "demo-frame-2000.png");
    const std::string keep = test_support::test_output_path("demo-frame-2000.png");
    ASSERT_EQ(shot.w, 640) << "no capture of the window: " << keep;
    ASSERT_EQ(shot.h, 480);

    // The game timer (on by default) at the view's top left: one line of white digits, no second line.
    EXPECT_GT(light_in(shot, 8, 27).white, 8u) << "no timer: " << keep;
    EXPECT_EQ(light_in(shot, 28, 45).white, 0u);

    // The map: the view above the console shows ground, not the black of a seat that sees nothing.
    constexpr int kViewBottom = 280;
    size_t        dark        = 0;
    for (int y = 0; y < kViewBottom; ++y) {
        for (int x = 0; x < shot.w; ++x) {
            dark += shot.colour_at(x, y) == 0 ? 1 : 0;
        }
    }
    EXPECT_LT(dark, size_t(shot.w) * kViewBottom / 3) << "the view is dark: " << keep;
    // The closed chat box's band over the view shows the map under it, not the box's own colour 0.
    size_t box_dark = 0;
    for (int y = fixture::kTextBoxTop; y < fixture::kTextBoxTop + fixture::kTextBoxHeight; ++y) {
        for (int x = fixture::kTextBoxLeft; x < fixture::kTextBoxLeft + fixture::kTextBoxWidth; ++x) {
            box_dark += shot.colour_at(x, y) == palette_rgb(0) ? 1 : 0;
        }
    }
    EXPECT_LT(box_dark, size_t(fixture::kTextBoxWidth) * fixture::kTextBoxHeight / 4)
        << "the closed chat box hides the map: " << keep;

    // The pictures of the town the view starts on (its hall's roof above the console, its fields, its geyser
    // and the workers between them): outlines and shadows, crystals, vents with steam.
    auto colours_of = [](std::initializer_list<int> entries) {
        std::set<uint32_t> s;
        for (int e : entries) {
            s.insert(palette_rgb(e));
        }
        return s;
    };
    EXPECT_GT(count_in(shot, 0, kViewBottom, colours_of({fixture::kArtOutline})), 20u) << "no outlines";
    EXPECT_GT(count_in(shot, 0, kViewBottom, colours_of({fixture::kArtShadow})), 20u) << "no shadows";
    EXPECT_GT(
        count_in(shot, 0, kViewBottom,
                 colours_of({fixture::kArtCrystal, fixture::kArtCrystal + 1, fixture::kArtCrystal + 2})),
        50u)
        << "no mineral crystals";
    EXPECT_GT(count_in(shot, 0, kViewBottom, colours_of({fixture::kArtVent, fixture::kArtVent + 1})), 50u)
        << "no geyser";
    EXPECT_GT(count_in(shot, 0, kViewBottom, colours_of({fixture::kArtSteam})), 10u) << "no steam";

    // Both computers' colours (players 2 and 3 have colour rows 1 and 2) on the screen, the shown town's in
    // the view: its hall, whose roof shows above the console's middle panel (which begins at row 367 under
    // it). The town's workers are not counted on: where each stands at this frame, on the field row in the
    // view or by the fields under the console, is a matter of the paths each took.
    for (int row : {1, 2}) {
        EXPECT_GT(count_in(shot, 0, shot.h, player_colours(row)), 10u) << "player " << row + 1 << "'s colour";
    }
    constexpr int kTownBottom = 360;
    EXPECT_GT(
        count_in(shot, 0, kTownBottom, player_shades(1)) + count_in(shot, 0, kTownBottom, player_shades(2)),
        10u)
        << "the view shows no town's units";

    // The minimap in the console's corner shows both towns, each in its owner's minimap colour.
    for (int row : {1, 2}) {
        size_t marks = 0;
        for (int y = kMinimapTop; y < kMinimapTop + 128; ++y) {
            for (int x = kMinimapLeft; x < kMinimapLeft + 128; ++x) {
                marks += shot.colour_at(x, y) == palette_rgb(fixture::kFirstMinimapColour + row) ? 1 : 0;
            }
        }
        EXPECT_GE(marks, 10u) << "player " << row + 1 << "'s town is not on the minimap: " << keep;
    }

    // The console's text: the resource line's counts, in the font's text colour (its tables' odd entries),
    // beside their icons.
    EXPECT_GE(count_in(shot, 0, 40, {palette_rgb(17)}), 10u) << "the resource line has no text: " << keep;

    // The console: its panels drawn in their own colours below the view.
    std::set<uint32_t> panel;
    for (int y = kViewBottom + 20; y < shot.h - 60; ++y) {
        for (int x = 0; x < shot.w; ++x) {
            panel.insert(shot.colour_at(x, y));
        }
    }
    EXPECT_GT(panel.size(), 16u) << "the console is not drawn: " << keep;
}

// The settings switch the box's lines: the timer off leaves the view's top left as the game drew it; the
// frame rate on adds a second line, its label in light blue under the timer's digits.
TEST(DemoCaptureUnderXvfb, TheOverlaysSwitchesShowTheTimerAndTheFrameRateLines) {
    test_support::ChildLeakCheckOff no_leak_check;
    test_support::TempFolder        tmp;
    test_support::VirtualDisplay    server;
    if (!server.start("800x600x24")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
    }
    const test_support::Picture off =
        capture_demo_game(server, tmp.path(), 300, R"({"vantrell": {"gameTimer": 0}})", "demo-no-timer.png");
    const test_support::Picture fps =
        capture_demo_game(server, tmp.path(), 300, R"({"vantrell": {"fps": 1}})", "demo-timer-fps.png");
    ASSERT_EQ(off.w, 640);
    ASSERT_EQ(fps.w, 640);
    const BandLight off_light = light_in(off, 0, 60);
    EXPECT_EQ(off_light.white + off_light.blue, 0u) << "the timer off draws nothing there";
    EXPECT_GT(light_in(fps, 8, 27).white, 8u) << "the timer's digits";
    const BandLight second = light_in(fps, 28, 45);
    EXPECT_GT(second.white + second.blue, 8u) << "the frame rate's line";
    EXPECT_GT(second.blue, 3u) << "its label";
}

// A design chosen in the settings takes the classic console's place in the shown game: its deck stands
// where the check tool's layout step puts it at the picture's size, in the style's own colours; where the
// classic console stood beside it the map shows, and above it the game view.
TEST(DemoCaptureUnderXvfb, ADesignChosenInTheSettingsIsDrawnWhereItsLayoutPutsItInPlaceOfTheConsole) {
    test_support::ChildLeakCheckOff no_leak_check;
    test_support::TempFolder        tmp;
    test_support::VirtualDisplay    server;
    if (!server.start("800x600x24")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
    }
    const test_support::Picture classic =
        capture_demo_game(server, tmp.path(), 300, "", "demo-classic-300.png");
    const test_support::Picture mech =
        capture_demo_game(server, tmp.path(), 300, R"({"hud": {"design": "mech"}})", "demo-mech-300.png");
    ASSERT_EQ(classic.w, 640);
    ASSERT_EQ(mech.w, 640);
    ASSERT_EQ(mech.h, 480);
    const std::string load_report = read_text_file(tmp / "data-demo-mech-300.png/vantrell_hud.log");
    EXPECT_NE(load_report.find("mech-span.json with "), std::string::npos) << load_report;
    EXPECT_NE(load_report.find(": plays\n"), std::string::npos) << load_report;

    // The deck's box, in units of the 1080-unit screen, from the check tool at the picture's size.
    const std::string huds = std::string(VANTRELL_BINARY_DIR) + "/huds/";
    const std::string line = "env -u DISPLAY VANTRELL_QUIET=1 '" + std::string(VANTRELL_PROGRAM) +
                             "' --hud-check '" + huds + "mech-span.json' --style '" + huds +
                             "styles/mech-gunmetal.json' --layout 640x480 --data '" + tmp / "check" + "'";
    const std::vector<uint8_t> said =
        test_support::command_output(line + " | jq -r '.rects.deck | map(tostring) | join(\" \")'");
    double ux = 0, uy = 0, uw = 0, uh = 0;
    ASSERT_EQ(
        std::sscanf(std::string(said.begin(), said.end()).c_str(), "%lf %lf %lf %lf", &ux, &uy, &uw, &uh), 4);
    const double q     = 480.0 / 1080;  // pixels a unit
    const auto   pixel = [&](double local_x, double local_y) {
        return mech.colour_at(int((ux + local_x) * q), int((uy + local_y) * q));
    };
    const auto near = [](uint32_t got, uint32_t want) {
        for (const int shift : {0, 8, 16}) {
            if (std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)) > 3) {
                return false;
            }
        }
        return true;
    };
    // The plate shows at its left edge and between the selection's and the portrait's wells, in the
    // style's "plate" colour.
    for (const double local_x : {4.0, 855.0}) {
        EXPECT_TRUE(near(pixel(local_x, 130), 0x3a3f44))
            << std::hex << pixel(local_x, 130) << " at " << local_x;
    }
    // The minimap slot (14 to 246 units across and down the deck) shows the classic minimap: both towns, each
    // in its owner's minimap colour.
    for (int row : {1, 2}) {
        size_t marks = 0;
        for (int y = int((uy + 14) * q); y < int((uy + 246) * q); ++y) {
            for (int x = int((ux + 14) * q); x < int((ux + 246) * q); ++x) {
                marks += mech.colour_at(x, y) == palette_rgb(fixture::kFirstMinimapColour + row) ? 1 : 0;
            }
        }
        EXPECT_GE(marks, 4u) << "player " << row + 1 << "'s town is not on the design's minimap";
    }

    // Left of the deck, where the classic console's panel stood, the map shows: the two pictures differ
    // there nearly everywhere. The classic minimap's corner reaches into the strip, and the map's ground is
    // alike where both show it; the console drawn there would make nearly all of it alike.
    const int left = int(ux * q) - 2, top = int(uy * q) + 4;
    ASSERT_GT(left, 8);
    size_t same = 0, all = 0;
    for (int y = top; y < mech.h; ++y) {
        for (int x = 0; x < left; ++x) {
            same += mech.colour_at(x, y) == classic.colour_at(x, y) ? 1 : 0;
            ++all;
        }
    }
    EXPECT_LT(same * 4, all) << "the classic console is drawn beside the deck";

    // Above the deck the game view shows, not the dark of a blank screen.
    size_t dark = 0;
    for (int y = 40; y < top - 8; ++y) {
        for (int x = 0; x < mech.w; ++x) {
            dark += mech.colour_at(x, y) == 0 ? 1 : 0;
        }
    }
    EXPECT_LT(dark, size_t(mech.w) * size_t(top - 48) / 3) << "the view is dark";
}

// The design changes what is shown and nothing of the game: the shown demo game played to frame 240 with
// the mech design and with the classic console gives the same state hash at every frame.
TEST(DemoCaptureUnderXvfb, AGameUnderADesignRunsFrameForFrameAsUnderTheClassicConsole) {
    test_support::ChildLeakCheckOff no_leak_check;
    test_support::TempFolder        tmp;
    test_support::VirtualDisplay    server;
    if (!server.start("800x600x24")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
    }
    const std::string install = tmp / "install";
    ASSERT_EQ(
        std::system((std::string(VANTRELL_FIXTURE_TOOL) + " classic " + install + " > /dev/null").c_str()),
        0);
    const std::string map = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    std::string       hashes[2];
    for (const int with_design : {0, 1}) {
        const std::string data = tmp / (with_design ? "data-mech/" : "data-classic/");
        ASSERT_TRUE(plat::create_directories(data));
        if (with_design) {
            ASSERT_TRUE(plat::write_file_atomic(data + "settings.json", R"({"hud": {"design": "mech"}})"));
        }
        // timeout is a hang guard only: the game ends itself at the recorded frame.
        const std::string line =
            "env -u VANTRELL_GAME -u VANTRELL_TEST_STARTUP -u WAYLAND_DISPLAY DISPLAY=" + server.name() +
            " VANTRELL_WINDOW=windowed timeout 600 '" + VANTRELL_PROGRAM + "' --data '" + data +
            "' --install classic --install-folder '" + install + "/' --map '" + map +
            "' --ums --seed 5 --record '240," + data + "game.rep' --state-hashes '" + data +
            "hashes' --view 640 > '" + data + "output.txt' 2>&1";
        EXPECT_EQ(std::system(line.c_str()), 0) << read_text_file(data + "output.txt");
        hashes[with_design]           = read_text_file(data + "hashes");
        const std::string load_report = read_text_file(data + "vantrell_hud.log");
        if (with_design) {
            EXPECT_NE(load_report.find("mech-span.json with "), std::string::npos) << load_report;
            EXPECT_NE(load_report.find(": plays\n"), std::string::npos) << load_report;
        } else {
            EXPECT_EQ(load_report, "") << "the classic console loads no design";
        }
    }
    EXPECT_GE(std::count(hashes[0].begin(), hashes[0].end(), '\n'), 240);
    EXPECT_EQ(hashes[1], hashes[0]);
}

}  // namespace
