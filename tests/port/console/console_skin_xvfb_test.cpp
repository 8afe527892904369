// The program itself under Xvfb with "consoleSkin" 2 in its settings: the demo game shows the Aurelic
// console whatever race its seat plays. The window is captured with ImageMagick's import, and the console's
// decoration (the Aurelic console's decoration rectangles, where the picture has pixels) is the palette
// lookup of the Aurelic console picture, and not that of any other console.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/console/status.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_alloc.h"
#include "port/base/port_settings.h"
#include "port/formats/port_kovelbmp.h"
#include "port/start/port_startup_log.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_process.h"
#include "tests/support/child_wait.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_console.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_demo_art.h"
#include "tools/fixture/fixture_demo_console.h"

namespace {

// Long enough for the window to be found and captured while the game runs. The view is the classic 640, so
// that the window shows the frame one to one on the 800 x 600 screen.
constexpr int kFrames = 300;

// The palette numbers of a console picture of the demo install (the one the fixture program writes).
std::vector<uint8_t> console_picture_pixels(int race) {
    return fixture::demo_console_pixels(race);
}

struct Match {
    size_t compared = 0;
    size_t equal    = 0;
};

// How many pixels of the Aurelic decoration's rectangles, where `mask` has a pixel, show the palette
// lookup of `picture`.
Match decoration_match(const test_support::Picture& shot, const std::vector<uint8_t>& mask,
                       const std::vector<uint8_t>& picture, const std::vector<uint8_t>& palette) {
    Match m;
    for (const ConsoleDecorationRect* r = console_decoration_rects(2); r->x != -1; ++r) {
        for (int y = r->y; y < r->y + r->height; ++y) {
            for (int x = r->x; x < r->x + r->width; ++x) {
                const uint8_t index = mask[static_cast<size_t>(y) * 640 + x];
                if (index == 0) {
                    continue;  // see-through: the game view shows there
                }
                const uint8_t* rgb =
                    &palette[static_cast<size_t>(picture[static_cast<size_t>(y) * 640 + x]) * 4];
                const uint32_t want = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
                ++m.compared;
                m.equal += shot.colour_at(x, y) == want ? 1 : 0;
            }
        }
    }
    return m;
}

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

bool has_ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
}

TEST(ConsoleSkinProgram, TheDemoGameWithConsoleSkinTwoShowsTheAurelicConsole) {
    test_support::ChildLeakCheckOff no_leak_check;
    test_support::VirtualDisplay    server;
    if (!server.start("800x600x24")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
    }
    const std::string        display = server.name();
    test_support::TempFolder tmp;
    const std::string        install = tmp / "install";
    ASSERT_EQ(
        std::system((std::string(VANTRELL_FIXTURE_TOOL) + " classic " + install + " > /dev/null").c_str()),
        0);
    const std::string data = tmp / "data/";
    ASSERT_TRUE(plat::create_directories(data));
    {
        PortSettings settings(data);
        settings.set_number("vantrell", "consoleSkin", 2);
    }
    const std::string output = tmp / "output.txt";
    const std::string map    = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    const std::string record = std::to_string(kFrames) + "," + (tmp / "demo.rep");
    const pid_t       pid    = ::fork();
    if (pid == 0) {
        for (const char* name : {"VANTRELL_GAME", "VANTRELL_TEST_STARTUP", "WAYLAND_DISPLAY"}) {
            ::unsetenv(name);
        }
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("VANTRELL_WINDOW", "windowed", 1);
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        const std::string folder = install + "/";
        ::execl(VANTRELL_PROGRAM, VANTRELL_PROGRAM, "--data", data.c_str(), "--install", "classic",
                "--install-folder", folder.c_str(), "--map", map.c_str(), "--ums", "--seed", "5", "--view",
                "640", "--record", record.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);

    const std::vector<uint8_t> palette = fixture::demo_palette();
    ASSERT_EQ(palette.size(), 1024u);
    const std::array<std::vector<uint8_t>, 4> consoles = {
        console_picture_pixels(0), console_picture_pixels(1), console_picture_pixels(2),
        console_picture_pixels(3)};
    const std::vector<uint8_t>& aurelic = consoles[2];
    ASSERT_EQ(aurelic.size(), 640u * 480u);

    // The game shows once its first progress line is out; the palette fades in over its first frames, so
    // the window is captured until the decoration shows or the game ends.
    const std::string          keep   = test_support::test_output_path("console-skin-aurelic.png");
    std::string                window = "";
    Match                      best;
    test_support::Picture      shot;
    test_support::SilenceWatch watch({output});  // a slow game still says something every second
    while (!has_ended(pid) && !watch.silent() &&
           (best.compared == 0 || best.equal * 100 < best.compared * 98)) {
        plat::sleep_ms(250);
        if (window.empty()) {
            window = shell_output("DISPLAY=" + display + " xdotool search --onlyvisible --name '^Vantrell$'");
            window = window.substr(0, window.find('\n'));
            continue;
        }
        if (read_text_file(output).find("\ngame time ") == std::string::npos) {
            continue;
        }
        // A window that goes while import waits for it would hold import for good: it is given a bound.
        if (std::system(
                ("DISPLAY=" + display + " timeout 20 import -window " + window + " " + keep).c_str()) != 0) {
            window.clear();  // the window went (the title's); the game's is looked for again
            continue;
        }
        const test_support::Picture p = test_support::load_picture(keep);
        if (p.w != 640 || p.h != 480) {
            continue;
        }
        const Match m = decoration_match(p, aurelic, aurelic, palette);
        if (m.equal >= best.equal) {
            best = m;
            shot = p;
        }
    }
    EXPECT_FALSE(window.empty()) << "the program showed no window\n" << read_text_file(output);
    ASSERT_GT(best.compared, 1000u) << "no capture of the game: " << keep << "\n" << read_text_file(output);
    // A few pixels may lie under the cursor or a message line.
    EXPECT_GE(best.equal * 100, best.compared * 98)
        << best.equal << " of " << best.compared << " decoration pixels show the Aurelic console: " << keep;
    for (int other : {0, 1, 3}) {
        const Match m = decoration_match(shot, aurelic, consoles[static_cast<size_t>(other)], palette);
        EXPECT_LT(m.equal * 100, m.compared * 20) << "console " << other << " shows";
    }
    EXPECT_EQ(test_support::child_exit_code(pid, {output}), 0) << read_text_file(output);
}

}  // namespace
