// The first-start window: its rules on an off-screen picture, and the real program under Xvfb, driven by
// xdotool as a player would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "port/start/port_first_start.h"
#include "port/start/port_launch_options.h"
#include "port/start/port_startup_log.h"
#include "tests/support/build_paths.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"
#include "tools/fixture/fixture_casc.h"
#include "tools/fixture/fixture_install.h"

namespace {

class FirstStartWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(tmp / "classic", fixture::ClassicInstall{}, &error))
            << error;
        fixture::CascBuild build;
        build.files = {{"SD/rez/example.txt", {'x'}, {"enUS"}}};
        build.tags  = {{"enUS", 1}};
        ASSERT_TRUE(fixture::write_casc_storage(tmp / "vivid", build, &error)) << error;
        surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 800, 32, SDL_PIXELFORMAT_ABGR8888);
        ASSERT_NE(surface, nullptr);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(r, nullptr);
        sys_window_attach_renderer(s.win, r, 640, 1);
    }
    void TearDown() override {
        SDL_Renderer* r = s.win.renderer;
        sys_window_close(s.win);
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(surface);
    }
    void key(SDL_Keycode k, uint16_t mod = 0) {
        SDL_Event e{};
        e.type           = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        e.key.keysym.mod = mod;
        handle_install_window_event(s, e);
    }
    void click(SysRect r) {
        SDL_Event e{};
        e.type          = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x      = int(r.x + r.w / 2);
        e.button.y      = int(r.y + r.h / 2);
        handle_install_window_event(s, e);
    }
    void text(const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", t);
        handle_install_window_event(s, e);
    }
    test_support::TempFolder tmp;
    SDL_Surface*             surface = nullptr;
    InstallWindowState       s;
};

TEST_F(FirstStartWindow, EmptyRowsReadNotLinkedAndStartStaysOff) {
    refresh_install_rows(s);
    float height = draw_install_window(s);
    EXPECT_GT(height, 300);
    EXPECT_FALSE(s.rows[0].probe.found);
    EXPECT_FALSE(s.rows[1].probe.found);
    EXPECT_EQ(s.kind, kInstallVividset);
    click(s.start);
    EXPECT_FALSE(s.done);
    click(s.quit);
    EXPECT_TRUE(s.done);
    EXPECT_FALSE(s.started);
}

TEST_F(FirstStartWindow, TypingPastingAndKeysEditTheFocusedRow) {
    refresh_install_rows(s);
    draw_install_window(s);
    key(SDLK_TAB);
    EXPECT_EQ(s.focus, 1);
    add_to_install_row(s, (tmp / "classic") + "\r\n");
    EXPECT_EQ(s.rows[1].folder, tmp / "classic");  // the pasted line break is left out
    EXPECT_TRUE(s.rows[1].probe.found);
    EXPECT_EQ(s.kind, kInstallClassic);  // only the classic row works: the choice settles on it
    EXPECT_EQ(s.rows[1].probe.status, "Files located: MarrDat.mpq, AshnDat.mpq, ridov_or.oza.");

    key(SDLK_UP);  // asks for the edition, whose row holds nothing: settles back at once
    EXPECT_EQ(s.kind, kInstallClassic);

    text("\xC3\xA9");
    EXPECT_FALSE(s.rows[1].probe.found);
    key(SDLK_BACKSPACE);  // the whole two-byte character goes
    EXPECT_EQ(s.rows[1].folder, tmp / "classic");
    EXPECT_TRUE(s.rows[1].probe.found);

    click(s.rows[0].field);
    EXPECT_EQ(s.focus, 0);
    add_to_install_row(s, tmp / "vivid");  // longer than one text event holds
    EXPECT_TRUE(s.rows[0].probe.found);
    EXPECT_EQ(s.kind, kInstallClassic);  // both work: the choice stays
    draw_install_window(s);
    click(s.marks[0]);
    EXPECT_EQ(s.kind, kInstallVividset);
    key(SDLK_DOWN);
    EXPECT_EQ(s.kind, kInstallClassic);
    key(SDLK_ESCAPE);
    EXPECT_TRUE(s.done);
    EXPECT_FALSE(s.started);
}

TEST_F(FirstStartWindow, OwnFolderListWalksAndChooses) {
    refresh_install_rows(s);
    ASSERT_TRUE(plat::create_directories(tmp / "classic/sub"));
    open_folder_list(s, 1, tmp / "classic/missing/deeper");  // starts at the nearest folder that exists
    EXPECT_EQ(s.list.folder, tmp / "classic/");
    ASSERT_EQ(s.list.entries.size(), 1u);
    draw_install_window(s);
    ASSERT_EQ(s.list.hits.size(), 1u);
    click(s.list.hits[0]);
    EXPECT_EQ(s.list.folder, tmp / "classic/sub/");
    draw_install_window(s);
    click(s.list.up);
    EXPECT_EQ(s.list.folder, tmp / "classic/");
    draw_install_window(s);
    click(s.list.choose);
    EXPECT_FALSE(s.list.open);
    EXPECT_EQ(s.rows[1].folder, tmp / "classic/");
    EXPECT_TRUE(s.rows[1].probe.found);
}

// Browse with a desktop chooser that never answers: closing the window ends the chooser's process and the
// thread that waits for it, instead of leaving both behind.
TEST_F(FirstStartWindow, ClosingTheWindowEndsTheDesktopChooser) {
    const std::string bin = tmp / "bin/";
    ASSERT_TRUE(plat::create_directories(bin));
    ASSERT_TRUE(plat::write_file_atomic(
        bin + "zenity", "#!/bin/sh\necho $$ > '" + tmp / "chooser.pid" + "'\nexec sleep 60\n"));
    ASSERT_EQ(::chmod((bin + "zenity").c_str(), 0755), 0);
    const std::string old_path = plat::get_env("PATH").value_or("");
    plat::set_env("PATH", bin + ":" + old_path);
    refresh_install_rows(s);
    draw_install_window(s);
    click(s.rows[1].browse);
    plat::set_env("PATH", old_path);
    const uint64_t give_up = plat::tick_count_ms() + 5000;
    while (!folder_dialog_running() && plat::tick_count_ms() < give_up) {
        plat::sleep_ms(5);
    }
    ASSERT_TRUE(folder_dialog_running());
    std::string pid_text;
    while (pid_text.empty() && plat::tick_count_ms() < give_up) {
        pid_text = read_text_file(tmp / "chooser.pid");
        plat::sleep_ms(5);
    }
    const uint32_t chooser = static_cast<uint32_t>(std::atoi(pid_text.c_str()));
    ASSERT_GT(chooser, 0u);
    const uint64_t asked = plat::tick_count_ms();
    stop_folder_dialog();
    EXPECT_LT(plat::tick_count_ms() - asked, 3000u);
    EXPECT_FALSE(folder_dialog_running());
    EXPECT_FALSE(plat::process_is_running(chooser));
}

// --- the real program under Xvfb -----------------------------------------------------------------------
// The server and the DISPLAY it set go away with the test, so that later tests see no display.
struct Xvfb {
    test_support::VirtualDisplay server;
    std::string                  display;
    ~Xvfb() { ::unsetenv("DISPLAY"); }
};

bool start_xvfb(Xvfb& x) {
    if (!plat::find_program("Xvfb") || !x.server.start()) {
        return false;
    }
    x.display = x.server.name();
    ::setenv("DISPLAY", x.display.c_str(), 1);
    for (int i = 0; i < 100; ++i) {
        int code = -1;
        if (plat::run_program_output({"xdotool", "getdisplaygeometry"}, &code) && code == 0) {
            return true;
        }
        plat::sleep_ms(50);
    }
    return false;
}

std::string xdotool(const std::vector<std::string>& words) {
    std::vector<std::string> args = {"xdotool"};
    args.insert(args.end(), words.begin(), words.end());
    int  code = -1;
    auto out  = plat::run_program_output(args, &code);
    return out && code == 0 ? *out : std::string();
}

TEST_F(FirstStartWindow, UnderXvfbThePlayerTypesAFolderAndStarts) {
    Xvfb x;
    if (!start_xvfb(x)) {
        SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start here");
    }
    const std::string out = tmp / "out/";
    ASSERT_TRUE(plat::create_directories(out));
    ASSERT_TRUE(plat::create_directories(tmp / "home"));

    // Where the window will put its Start button once the classic row is found: the same drawing, here.
    s.rows[1].folder = tmp / "classic";
    refresh_install_rows(s);
    draw_install_window(s);
    SysRect start = s.start;
    SysRect field = s.rows[1].field;

    pid_t program = ::fork();
    if (program == 0) {
        for (const char* name : {"VANTRELL_GAME", "VANTRELL_VIVIDSET", "VANTRELL_DATA_SOURCE",
                                 "VANTRELL_WINDOW", "VANTRELL_TEST_STARTUP", "WAYLAND_DISPLAY"}) {
            ::unsetenv(name);
        }
        ::setenv("HOME", (tmp / "home").c_str(), 1);
        ::setenv("VANTRELL_QUIET", "1", 1);
        std::string log = out + "program.txt";
        int         fd  = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        std::string data = tmp / "data/";
        ::execl(VANTRELL_PROGRAM, VANTRELL_PROGRAM, "--data", data.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(program, 0);
    // A sanitized program on a loaded machine can take many seconds to map its first window; the wait is
    // bounded by the clock, not by a count of tries that each take as long as xdotool does.
    std::string window;
    const auto  give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int         ended   = 0;
    bool        gone    = false;
    while (window.empty() && !gone && std::chrono::steady_clock::now() < give_up) {
        gone   = ::waitpid(program, &ended, WNOHANG) == program;
        window = xdotool({"search", "--onlyvisible", "--name", "Dunmarrow's files"});
        if (window.empty()) {
            plat::sleep_ms(100);
        }
    }
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty()) << (gone ? "the program ended, status " + std::to_string(ended) + "\n" : "")
                                 << read_text_file(out + "program.txt");
    EXPECT_EQ(xdotool({"getwindowname", window}), "Vantrell: Dunmarrow's files\n");

    auto at = [&](SysRect r) {
        xdotool({"mousemove", "--window", window, std::to_string(int(r.x + r.w / 2)),
                 std::to_string(int(r.y + r.h / 2))});
    };
    at(field);
    xdotool({"click", "1"});
    // The window's pixels before the typing, so that the picture kept waits until the typed path shows.
    const auto pixels = [&](const std::string& name) {
        plat::run_program_output({"import", "-window", window, "-depth", "8", "rgb:" + out + name}, nullptr);
        return read_text_file(out + name);
    };
    const std::string untyped = pixels("untyped.rgb");
    xdotool({"type", "--delay", "5", tmp / "classic"});
    const auto shown_by = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pixels("typed.rgb") == untyped && std::chrono::steady_clock::now() < shown_by) {
        plat::sleep_ms(20);  // the poll's interval, not a wait for the program
    }
    EXPECT_NE(read_text_file(out + "typed.rgb"), untyped) << "the window never showed the typed path";
    plat::run_program_output({"import", "-window", "root", out + "first-start.png"}, nullptr);
    at(start);
    xdotool({"click", "1"});

    int status = 0;
    for (int i = 0; i < 300 && ::waitpid(program, &status, WNOHANG) == 0; ++i) {
        plat::sleep_ms(50);
    }
    if (::waitpid(program, &status, WNOHANG) == 0) {
        // Past the window the program goes on into the game; the choice is what this test is about.
        test_support::signal_child(program, SIGKILL);
        ::waitpid(program, &status, 0);
    }
    std::string settings = read_text_file(tmp / "data/settings.json");
    EXPECT_NE(settings.find("\"data\": \"mpq\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"classic\": \"" + tmp / "classic" + "\""), std::string::npos) << settings;
    std::string log = read_text_file(tmp / "data/vantrell_startup.log");
    EXPECT_NE(log.find("first start: chosen"), std::string::npos) << log;
    EXPECT_TRUE(plat::file_exists(out + "first-start.png"));
    std::string keep = std::string(VANTRELL_BINARY_DIR) + "/test-output/first-start.png";
    plat::create_directories(std::string(VANTRELL_BINARY_DIR) + "/test-output");
    std::filesystem::copy_file(out + "first-start.png", keep,
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
