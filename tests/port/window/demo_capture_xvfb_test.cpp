// The program itself, shown in a window on a real X server, plays the demo's melee game of two computers and
// is held still once it has run frame 2,000 (a tool of our own loaded as the program loads tools reads the
// frame count and stops the process); the window is captured then and kept in the build's test-output. The
// capture must show a game a person can follow: the map (not the dark of a seat that sees nothing), the
// pictures of units, fields and geysers in their own colours, both players' colours, and the console.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_colours.h"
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

// The colours player colour row `row` draws a unit in (its eight shades) and its minimap mark.
std::set<uint32_t> player_colours(int row) {
    std::set<uint32_t> colours;
    for (int k = 0; k < 8; ++k) {
        colours.insert(palette_rgb(fixture::kFirstPlayerColour + 8 * row + k));
    }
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

bool stopped_or_ended(pid_t pid, int* status, std::chrono::steady_clock::time_point give_up) {
    while (std::chrono::steady_clock::now() < give_up) {
        const pid_t got = ::waitpid(pid, status, WNOHANG | WUNTRACED);
        if (got == pid) {
            return true;
        }
        plat::sleep_ms(50);
    }
    return false;
}

TEST(DemoCaptureUnderXvfb, TheProgramsShownGameAtFrame2000ShowsTheMapBothSidesPicturesAndTheConsole) {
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
    const std::string data   = tmp / "data/";
    const std::string report = tmp / "at.txt";
    const std::string output = tmp / "output.txt";
    ASSERT_TRUE(plat::create_directories(data));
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
        ::setenv("VANTRELL_CAPTURE_FRAME", std::to_string(kCaptureFrame).c_str(), 1);
        ::setenv("VANTRELL_CAPTURE_REPORT", report.c_str(), 1);
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        const std::string folder = install + "/";
        ::execl(VANTRELL_PROGRAM, VANTRELL_PROGRAM, "--data", data.c_str(), "--install", "classic",
                "--install-folder", folder.c_str(), "--map", map.c_str(), "--ums", "--seed", "5", "--record",
                "3000", "--view", "640", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    int        status = 0;
    const bool settled =
        stopped_or_ended(pid, &status, std::chrono::steady_clock::now() + std::chrono::minutes(5));
    const std::string     keep = test_support::test_output_path("demo-frame-2000.png");
    test_support::Picture shot;
    const bool            held = settled && WIFSTOPPED(status);
    if (held) {
        shot = test_support::capture_window(display, "'^Vantrell$'", keep);
    }
    ::kill(pid, SIGKILL);
    if (!settled || held) {
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(held) << "the program was not held at frame " << kCaptureFrame << "\n"
                      << read_text_file(output);
    const std::string at = read_text_file(report);
    EXPECT_TRUE(at == "frame 2000\n" || at == "frame 2001\n") << at;
    ASSERT_EQ(shot.w, 640) << "no capture of the window: " << keep;
    ASSERT_EQ(shot.h, 480);

    // The map: the view above the console shows ground, not the black of a seat that sees nothing.
    constexpr int kViewBottom = 280;
    size_t        dark        = 0;
    for (int y = 0; y < kViewBottom; ++y) {
        for (int x = 0; x < shot.w; ++x) {
            dark += shot.colour_at(x, y) == 0 ? 1 : 0;
        }
    }
    EXPECT_LT(dark, size_t(shot.w) * kViewBottom / 3) << "the view is dark: " << keep;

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
    // the view.
    for (int row : {1, 2}) {
        EXPECT_GT(count_in(shot, 0, shot.h, player_colours(row)), 10u) << "player " << row + 1 << "'s colour";
    }
    EXPECT_GT(
        count_in(shot, 0, kViewBottom, player_colours(1)) + count_in(shot, 0, kViewBottom, player_colours(2)),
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

}  // namespace
