// The demo game in a window on a real X server. Inside the test program: the game drawn after every frame as
// the program's loop draws it, its window captured with ImageMagick's import equal to the palette lookup of
// the engine's 8-bit frame (one to one at 640 x 480, 2 x 2 blocks at 1,280 x 960), and every frame's state
// hash the same as the undrawn game's. The program itself: a windowed run under Xvfb shows the game (not a
// black window) and hashes every frame as a hidden run does. Captures are kept in the build's test-output.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/console/cur.h"
#include "engine/dialogs/dlg.h"
#include "engine/video/vidblit.h"
#include "engine/video/vidinimo.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/window.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_startup_log.h"
#include "port/window/port_present.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_process.h"
#include "tests/support/child_wait.h"
#include "tests/support/data_folder.h"
#include "tests/support/frame_digest.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_stage.h"
#include "tests/support/xvfb_window.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// Far enough for both armies to have moved and the console to show the game; short enough for a window.
constexpr uint32_t kFrames       = 160;
constexpr uint32_t kCaptureFrame = 150;

// The number of different colours the frame shows: a black (or one-colour) window is the fault looked for.
size_t frame_colours() {
    const PalettedFrame& f = paletted_frame();
    std::set<uint32_t>   seen;
    for (int i = 0; i < f.width * f.height; ++i) {
        const FrameColour& c = f.palette[f.pixels[i]];
        seen.insert(uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue);
    }
    return seen.size();
}

class DemoWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
    }

    DemoGameOptions options() const {
        DemoGameOptions o;
        o.map         = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        o.seed        = 5;
        o.frame_cap   = kFrames;
        o.hash_frames = true;
        return o;
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    std::string                  install_ = tmp_ / "install";
};

// The copy that opens the window draws the game after every frame (compose and present, as the loop does),
// stops at one frame to capture it at both sizes, and gives back its hashes.
std::vector<uint64_t> play_in_window(const DemoGameOptions& base, const std::string& install) {
    test_support::XvfbWindow x;
    if (!x.start_server("2560x1600x24")) {
        ADD_FAILURE() << "Xvfb could not start (tools/install-deps installs it)";
        return {};
    }
    const ::testing::AssertionResult opened = x.open("VantrellDemoX");
    EXPECT_TRUE(opened);
    if (!opened) {
        return {};
    }
    SDL_Window*       window  = x.window();
    const std::string display = x.display();

    test_support::GameScreen screen;

    std::string        error;
    DemoInstallSession session;
    EXPECT_TRUE(session.open(install, &error)) << error;
    DemoGameOptions o        = base;
    bool            captured = false;
    o.after_frame            = [&](uint32_t frame) {
        refresh_screen();
        if (frame != kCaptureFrame) {
            return;
        }
        captured = true;
        EXPECT_GT(frame_colours(), 8u) << "the game's frame is (nearly) one colour";
        EXPECT_TRUE(cursor_shown()) << "the game shows its cursor";
        test_support::settle_window();
        request_present();
        present_frame();
        test_support::expect_capture_shows_frame(display, "VantrellDemoX", 1,
                                                            test_support::test_output_path("demo-640x480.png"));
        SDL_SetWindowSize(window, 1280, 960);
        test_support::settle_window();
        request_present();
        present_frame();
        test_support::settle_window();
        test_support::expect_capture_shows_frame(display, "VantrellDemoX", 2,
                                                            test_support::test_output_path("demo-1280x960.png"));
    };
    const DemoGameResult game = play_demo_game(o);
    EXPECT_TRUE(game.ready) << game.error;
    EXPECT_TRUE(captured) << "the game ended before frame " << kCaptureFrame;
    EXPECT_FALSE(cursor_shown()) << "the cursor the run showed is hidden at its end";
    return game.hashes;
}

TEST_F(DemoWindow, TheDrawnGameShowsTheEnginesFrameInItsWindowAndHashesAsTheUndrawnGame) {
    test_support::ChildLeakCheckOff no_leak_check;
    std::vector<uint64_t>           undrawn;
    if (std::getenv("VANTRELL_TEST_CHILD") == nullptr) {
        DemoInstallSession session;
        std::string        error;
        ASSERT_TRUE(session.open(install_, &error)) << error;
        const DemoGameResult game = play_demo_game(options());
        ASSERT_TRUE(game.ready) << game.error;
        undrawn = game.hashes;
        ASSERT_EQ(undrawn.size(), kFrames);
    }
    const auto drawn =
        test_support::digests_in_fresh_process([this] { return play_in_window(options(), install_); });
    if (!drawn) {
        return;
    }
    test_support::expect_same_digests(undrawn, *drawn, "the game drawn into a window");
}

// --- the program ----------------------------------------------------------------------------------------

struct ProgramRun {
    pid_t       pid = -1;
    std::string hashes;
    std::string output;
    std::string data;
};

// start_demo_program: the program on the demo map with the frame cap, its window in `mode` on `display`
// (none for hidden), its every frame's state hash written to the run's file.
ProgramRun start_demo_program(const std::string& root, const std::string& install, const std::string& mode,
                              const std::string& display) {
    ProgramRun run;
    run.hashes = root + "hashes.txt";
    run.output = root + "output.txt";
    run.data   = root + "data/";
    plat::create_directories(run.data);
    const std::string map    = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
    const std::string record = std::to_string(kFrames) + "," + root + "demo.rep";
    run.pid                  = ::fork();
    if (run.pid == 0) {
        for (const char* name : {"VANTRELL_GAME", "VANTRELL_TEST_STARTUP", "WAYLAND_DISPLAY", "DISPLAY"}) {
            ::unsetenv(name);
        }
        if (!display.empty()) {
            ::setenv("DISPLAY", display.c_str(), 1);
        }
        ::setenv("VANTRELL_WINDOW", mode.c_str(), 1);
        const int fd = ::open(run.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        const std::string folder = install + "/";
        ::execl(VANTRELL_PROGRAM, VANTRELL_PROGRAM, "--data", run.data.c_str(), "--install", "classic",
                "--install-folder", folder.c_str(), "--map", map.c_str(), "--ums", "--seed", "5", "--record",
                record.c_str(), "--state-hashes", run.hashes.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return run;
}

// has_ended: the process has ended; it is left to be waited for, so that its exit code can still be read.
bool has_ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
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

TEST_F(DemoWindow, TheProgramShowsTheGameInAWindowAndHashesEveryFrameAsHidden) {
    test_support::ChildLeakCheckOff no_leak_check;
    test_support::VirtualDisplay    server;
    // 1,024 x 768 leaves room for one whole picture of the run's view (its 4:3 gives the narrowest wide view,
    // 848 x 480): the default window is the game's frame one to one.
    if (!server.start("1024x768x24")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
    }
    const std::string display = server.name();
    // The program's demo install, as tools/run-demo writes it: the demo's with the menus' files.
    const std::string install = tmp_ / "program-install";
    ASSERT_EQ(
        std::system((std::string(VANTRELL_FIXTURE_TOOL) + " classic " + install + " > /dev/null").c_str()),
        0);
    ASSERT_TRUE(plat::create_directories(tmp_ / "hidden/"));
    ASSERT_TRUE(plat::create_directories(tmp_ / "windowed/"));
    const ProgramRun hidden   = start_demo_program(tmp_ / "hidden/", install, "hidden", "");
    const ProgramRun windowed = start_demo_program(tmp_ / "windowed/", install, "windowed", display);

    // The game runs once its first progress line is out (the title before it has colours of its own); the
    // window is captured while it runs.
    const std::string          keep    = test_support::test_output_path("demo-program-848x480.png");
    std::string                window  = "";
    size_t                     colours = 0;
    test_support::SilenceWatch watch({windowed.output});
    while (colours < 8 && !watch.silent() && !has_ended(windowed.pid)) {
        plat::sleep_ms(250);
        if (window.empty()) {
            window = shell_output("DISPLAY=" + display + " xdotool search --onlyvisible --name '^Vantrell$'");
            window = window.substr(0, window.find('\n'));
            continue;
        }
        if (read_text_file(windowed.output).find("\ngame time ") == std::string::npos) {
            continue;
        }
        if (std::system(("DISPLAY=" + display + " import -window " + window + " " + keep).c_str()) != 0) {
            continue;
        }
        const test_support::Picture shot = test_support::load_picture(keep);
        if (shot.w == 0) {
            continue;
        }
        EXPECT_EQ(shot.w, 848);
        EXPECT_EQ(shot.h, 480);
        std::set<uint32_t> seen;
        for (size_t i = 0; i < shot.rgb.size(); i += 3) {
            seen.insert(uint32_t(shot.rgb[i]) << 16 | uint32_t(shot.rgb[i + 1]) << 8 | shot.rgb[i + 2]);
        }
        colours = seen.size();
    }
    EXPECT_FALSE(window.empty()) << "the program showed no window\n" << read_text_file(windowed.output);
    EXPECT_GE(colours, 8u) << "the game's window stayed (nearly) one colour: " << keep;

    EXPECT_EQ(test_support::child_exit_code(hidden.pid, {hidden.output}), 0) << read_text_file(hidden.output);
    EXPECT_EQ(test_support::child_exit_code(windowed.pid, {windowed.output}), 0)
        << read_text_file(windowed.output);
    const std::string hidden_hashes   = read_text_file(hidden.hashes);
    const std::string windowed_hashes = read_text_file(windowed.hashes);
    EXPECT_EQ(std::count(hidden_hashes.begin(), hidden_hashes.end(), '\n'), kFrames);
    EXPECT_TRUE(hidden_hashes == windowed_hashes)
        << "the windowed game's state hashes part from the hidden game's (" << hidden.hashes << ", "
        << windowed.hashes << ")";
}

}  // namespace
