// The program itself plays the demo install's replay in a window under Xvfb with the GPU presenter on
// lavapipe; F1 and Shift+F1 go to its window through xdotool, and the window's captures show the stats popup
// (its dark panel with the 1000 x 640 shape, centred, the chosen tab's accent bar near its top) and then the
// side view's texts along the game's right edge. Captures are kept in the build's test-output.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_wait.h"
#include "tests/support/gpu_device.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

std::string shell_output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr) {
            out += buffer;
        }
        ::pclose(p);
    }
    return out;
}

using test_support::read_text;

// run_program: the program with the arguments, its window mode and display, its output into `output`.
pid_t run_program(const std::vector<std::string>& args, const std::string& mode, const std::string& display,
                  const std::string& output) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const char* name : {"VANTRELL_GAME", "VANTRELL_TEST_STARTUP", "WAYLAND_DISPLAY", "DISPLAY"}) {
            ::unsetenv(name);
        }
        if (!display.empty()) {
            ::setenv("DISPLAY", display.c_str(), 1);
        }
        ::setenv("VANTRELL_WINDOW", mode.c_str(), 1);
        ::setenv("VK_ICD_FILENAMES", test_support::kLavapipeIcd, 1);
        ::setenv("NODEVICE_SELECT", "1", 1);
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(VANTRELL_PROGRAM));
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(VANTRELL_PROGRAM, argv.data());
        ::_exit(127);
    }
    return pid;
}

// The game frame of the program's last progress line ("game time m:ss, frame N, ..."), 0 before the first.
uint32_t last_progress_frame(const std::string& output) {
    const size_t at = output.rfind(", frame ");
    return at == std::string::npos
               ? 0
               : static_cast<uint32_t>(std::strtoul(output.c_str() + at + 8, nullptr, 10));
}

bool near_colour(uint32_t c, uint32_t want, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((c >> shift) & 0xFF);
        const int b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) {
            return false;
        }
    }
    return true;
}

struct Box {
    int  x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    long count = 0;
    void add(int x, int y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
        ++count;
    }
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

// is_panel: #080B10 at 0.95 over anything: near it, and blue above red and not below green as the panel is
// (the game's own dark greys and shadows are not); over the bright green ground it reads #0B1011.
bool is_panel(uint32_t c) {
    const int r = static_cast<int>(c >> 16), g = static_cast<int>((c >> 8) & 0xFF),
              b = static_cast<int>(c & 0xFF);
    return near_colour(c, 0x080B10, 14) && b - r >= 5 && b >= g;
}

// The popup's panel: #080B10 at 0.95 over the game, found as the box of the rows that hold a long run of it.
Box panel_box(const test_support::Picture& shot) {
    Box box;
    for (int y = 0; y < shot.h; ++y) {
        int run = 0;
        for (int x = 0; x < shot.w; ++x) {
            run = is_panel(shot.colour_at(x, y)) ? run + 1 : 0;
            if (run == 200) {
                box.add(x - 199, y);
            }
            if (run >= 200) {
                box.add(x, y);
            }
        }
    }
    return box;
}

// Pixels of the views' text colour (#D9E3EA), which neither the game nor the timer box draws.
Box text_box(const test_support::Picture& shot) {
    Box box;
    for (int y = 0; y < shot.h; ++y) {
        for (int x = 0; x < shot.w; ++x) {
            if (near_colour(shot.colour_at(x, y), 0xD9E3EA, 6)) {
                box.add(x, y);
            }
        }
    }
    return box;
}

class StatsLayerProgram : public ::testing::Test {
protected:
    test_support::ChildLeakCheckOff no_leak_check_;
    test_support::TempFolder        tmp_;
};

TEST_F(StatsLayerProgram, F1ShowsThePopupAndShiftF1TheSideViewOverTheWatchedReplay) {
    if (!plat::file_exists(test_support::kLavapipeIcd)) {
        SKIP_OR_FAIL_WITHOUT_TOOL("lavapipe is not installed");
    }
    test_support::VirtualDisplay server;
    if (!server.start("1920x1080x24")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
    }
    const std::string display = server.name();
    const std::string install = tmp_ / "install";
    ASSERT_EQ(
        std::system((std::string(VANTRELL_FIXTURE_TOOL) + " classic " + install + " > /dev/null").c_str()),
        0);
    ASSERT_TRUE(plat::create_directories(tmp_ / "data/"));
    const std::string              replay = tmp_ / "demo.rep";
    const std::string              map    = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    const std::vector<std::string> common = {"--data",  tmp_ / "data/",     "--install",
                                             "classic", "--install-folder", install + "/"};
    std::vector<std::string>       record = common;
    for (const std::string& a : {std::string("--map"), map, std::string("--ums"), std::string("--seed"),
                                 std::string("3"), std::string("--record"), "3000," + replay}) {
        record.push_back(a);
    }
    const std::string recorded = tmp_ / "record.txt";
    ASSERT_EQ(test_support::child_exit_code(run_program(record, "hidden", "", recorded), {recorded}), 0)
        << read_text(recorded);
    ASSERT_TRUE(plat::file_exists(replay));

    std::vector<std::string> watch = common;
    watch.push_back("--replay");
    watch.push_back(replay);
    const std::string output = tmp_ / "watch.txt";
    const pid_t       pid    = run_program(watch, "windowed", display, output);

    std::string                window;
    test_support::SilenceWatch silence({output});
    while (window.empty() && !silence.silent()) {
        plat::sleep_ms(250);
        window = shell_output("DISPLAY=" + display + " xdotool search --onlyvisible --name '^Vantrell$'");
        window = window.substr(0, window.find('\n'));
    }
    ASSERT_FALSE(window.empty()) << "the program showed no window\n" << read_text(output);

    const std::string popup_keep = test_support::test_output_path("stats-popup.png");
    const std::string side_keep  = test_support::test_output_path("stats-side.png");
    auto              capture    = [&](const std::string& keep) {
        if (std::system(("DISPLAY=" + display + " import -window " + window + " " + keep).c_str()) != 0) {
            return test_support::Picture{};
        }
        return test_support::load_picture(keep);
    };
    auto key = [&](const char* name) {
        std::system(("DISPLAY=" + display + " xdotool key --window " + window + " " + name).c_str());
    };

    // Before any key: no panel (the game itself shows nothing the search takes for one).
    Box                   panel;
    test_support::Picture shot;
    while (shot.w == 0 && !silence.silent()) {
        plat::sleep_ms(250);
        shot = capture(popup_keep);
    }
    ASSERT_GT(shot.w, 0) << "no capture of the window";
    EXPECT_EQ(panel_box(shot).count, 0) << "a panel before F1: " << popup_keep;
    // F1 until the popup shows: a key sent before the replay's game runs is the menus', not the layer's. A
    // press is given two game seconds to show (a loaded machine shows a few frames a second).
    while (panel.count == 0 && !silence.silent()) {
        key("F1");
        const uint32_t pressed_at = last_progress_frame(read_text(output));
        while (panel.count == 0 && !silence.silent() &&
               last_progress_frame(read_text(output)) < pressed_at + 48) {
            plat::sleep_ms(250);
            shot  = capture(popup_keep);
            panel = shot.w > 0 ? panel_box(shot) : Box{};
        }
    }
    ASSERT_GT(panel.count, 0) << "no popup in " << popup_keep << "\n" << read_text(output);
    // 1000 x 640 design units, centred on the game area, which spans the window's width.
    EXPECT_NEAR(static_cast<double>(panel.width()) / panel.height(), 1000.0 / 640.0, 0.03) << popup_keep;
    EXPECT_NEAR(panel.x0 + panel.width() / 2.0, shot.w / 2.0, 3) << popup_keep;
    const double s = panel.width() / 1000.0;
    // The chosen tab's accent bar lies 32 units below the panel's top.
    Box accent;
    for (int y = panel.y0; y < panel.y0 + static_cast<int>(40 * s); ++y) {
        for (int x = panel.x0; x <= panel.x1; ++x) {
            // #F2C94C, two units high: its edges blend with the panel, so a warm yellow of any strength.
            const uint32_t c = shot.colour_at(x, y);
            const int      r = static_cast<int>(c >> 16), g = static_cast<int>((c >> 8) & 0xFF);
            if (r > 150 && g > 110 && r - static_cast<int>(c & 0xFF) > 70) {
                accent.add(x, y);
            }
        }
    }
    EXPECT_GT(accent.count, 0) << "no tab bar: " << popup_keep;
    EXPECT_NEAR(accent.y0 - panel.y0, 32 * s, 5) << popup_keep;
    const Box rows = text_box(shot);
    EXPECT_GT(rows.count, 0) << "no figures in the popup: " << popup_keep;
    EXPECT_GE(rows.x0, panel.x0);
    EXPECT_LE(rows.x1, panel.x1);

    // The popup closes with F1 and the side view opens with Shift+F1, its texts along the right edge.
    key("F1");
    key("shift+F1");
    Box            side;
    Box            left_open;
    const uint32_t keyed_at = last_progress_frame(read_text(output));
    while (!silence.silent() && last_progress_frame(read_text(output)) < keyed_at + 240 &&
           !(left_open.count == 0 && side.count > 0 && side.x0 > shot.w * 3 / 4)) {
        plat::sleep_ms(250);
        const test_support::Picture now = capture(side_keep);
        side                            = now.w > 0 ? text_box(now) : Box{};
        left_open                       = now.w > 0 ? panel_box(now) : Box{};
    }
    EXPECT_EQ(left_open.count, 0) << "the popup stayed open: " << side_keep;
    EXPECT_GT(side.count, 0) << "no side view in " << side_keep;
    // Its names start 13 units into the view, 316 units from the game's right edge, and nothing of it
    // reaches the last 16 units.
    EXPECT_GE(side.x0, shot.w - 316 * s) << side_keep;
    EXPECT_GT(side.x0, shot.w * 3 / 4) << side_keep;
    EXPECT_LE(side.x1, shot.w - 16 * s) << side_keep;

    test_support::signal_child(pid, SIGTERM);
    EXPECT_GE(test_support::child_exit_code(pid, {output}), 0) << read_text(output);
}

}  // namespace
