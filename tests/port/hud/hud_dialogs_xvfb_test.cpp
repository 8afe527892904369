// The classic game menu over the "mech" design, on a real X server: the program shown in a 640 x 480
// window, F10 opens the game menu, whose lower buttons reach down over the design's deck. The menu is drawn
// above the deck (its face fills the rows of its lower buttons, where the deck showed before), and an
// xdotool click on its "End Mission" button, which stands over the deck, reaches the menu and opens the End
// Mission menu.
// Captures are kept in the build's test-output.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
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
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace {

// A box of the window in pixels: left, top, right and bottom (exclusive).
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The classic menus' layout as the install's dialog files give it: a menu's frame, 256 wide, holds its
// buttons 16 pixels in and 48 down, one every 36 rows, each 224 x 28. The game menu's eighth button is "End
// Mission"; the End Mission menu has four buttons.
constexpr int kButtonLeft = 16, kButtonTop = 48, kButtonStep = 36, kButtonWidth = 224, kButtonHeight = 28;
constexpr int kEndMissionButton = 7;
constexpr int kGameMenuHeight   = 52 + 36 * 9 + 8;
constexpr int kMenuWidth        = 256;

std::string first_line(const std::vector<uint8_t>& said) {
    const std::string text(said.begin(), said.end());
    return text.substr(0, text.find('\n'));
}

// The menus' frame: its light yellow top edge.
bool menu_edge(const uint8_t* c) {
    return c[0] >= 235 && c[1] >= 215 && c[2] >= 90 && c[2] <= 150;
}

// Within 3 in each channel: the style's colour as the presenter draws it.
bool near(uint32_t got, uint32_t want) {
    for (const int shift : {0, 8, 16}) {
        if (std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)) > 3) {
            return false;
        }
    }
    return true;
}

// The deck's plate in the "mech-gunmetal" style.
constexpr uint32_t kPlate = 0x3a3f44;

size_t pixels_of(const test_support::Picture& p, const PixelBox& box, uint32_t colour) {
    size_t n = 0;
    for (int y = std::max(0, box.top); y < std::min(p.h, box.bottom); ++y) {
        for (int x = std::max(0, box.left); x < std::min(p.w, box.right); ++x) {
            n += near(p.colour_at(x, y), colour) ? 1 : 0;
        }
    }
    return n;
}

// A menu's top edge: the row with the most edge pixels (at least 150 of them) and its leftmost one; none
// is a top of -1.
struct MenuTop {
    int left = -1, top = -1;
};
MenuTop find_menu_top(const test_support::Picture& p) {
    MenuTop best;
    int     most = 149;
    for (int y = 0; y < p.h; ++y) {
        int n = 0, first = -1;
        for (int x = 0; x < p.w; ++x) {
            if (menu_edge(p.at(x, y))) {
                first = first < 0 ? x : first;
                ++n;
            }
        }
        if (n > most) {
            most = n;
            best = {first, y};
        }
    }
    return best;
}

class HudDialogsOverDesign : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.start("800x600x24")) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        display_ = server_.name();
        ASSERT_EQ(std::system(
                      (std::string(VANTRELL_FIXTURE_TOOL) + " classic " + install_ + " > /dev/null").c_str()),
                  0);
        ASSERT_TRUE(plat::create_directories(data_));
        ASSERT_TRUE(plat::write_file_atomic(data_ + "settings.json", R"({"hud": {"design": "mech"}})"));
    }

    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // The demo's game of two computers, watched, in a 640 x 480 window; the test ends the program.
    void start_program() {
        const std::string map = plat::classic_to_native(install_ + "/" + fixture::kDemoMapName);
        pid_                  = ::fork();
        if (pid_ == 0) {
            for (const char* name : {"VANTRELL_GAME", "VANTRELL_TEST_STARTUP", "WAYLAND_DISPLAY"}) {
                ::unsetenv(name);
            }
            ::setenv("DISPLAY", display_.c_str(), 1);
            ::setenv("VANTRELL_WINDOW", "windowed", 1);
            const int fd = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            const std::string folder = install_ + "/";
            ::execl(VANTRELL_PROGRAM, VANTRELL_PROGRAM, "--data", data_.c_str(), "--install", "classic",
                    "--install-folder", folder.c_str(), "--map", map.c_str(), "--ums", "--seed", "5",
                    "--record", "100000", "--view", "640", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(pid_, 0);
    }

    bool ended() {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
        }
        return pid_ <= 0;
    }

    test_support::Picture capture(const std::string& keep) {
        if (window_.empty()) {
            window_ = first_line(test_support::command_output(
                "DISPLAY=" + display_ +
                " xdotool search --onlyvisible --name '^Vantrell$' 2> /dev/null || true"));
            if (window_.empty()) {
                return {};
            }
        }
        if (std::system(("DISPLAY=" + display_ + " import -window " + window_ + " " + keep + " 2> /dev/null")
                            .c_str()) != 0) {
            return {};
        }
        return test_support::load_picture(keep);
    }

    // game_frame: the frame the program's last progress line tells; 0 before the first.
    uint32_t game_frame() {
        const std::string text = read_text_file(output_);
        const size_t      at   = text.rfind(", frame ");
        return at == std::string::npos ? 0 : uint32_t(std::strtoul(text.c_str() + at + 8, nullptr, 10));
    }

    // wait_for: the window's captures until one `fits`, kept as test-output/hud-dialogs-NAME.png; a failure
    // naming the step when the program ended first, the game ran on kStepFrames frames without it (a
    // bound in game frames, not in time) or the program went silent (a hang guard). The game menu pauses
    // the game, so a step waiting under it counts its polls instead.
    test_support::Picture wait_for(const std::string&                                       name,
                                   const std::function<bool(const test_support::Picture&)>& fits) {
        constexpr uint32_t kStepFrames = 480;
        constexpr int      kStepPolls  = 600;
        const std::string  keep        = test_support::test_output_path("hud-dialogs-" + name + ".png");
        const uint32_t     start       = game_frame();
        for (int poll = 0;
             !ended() && poll < kStepPolls && (start == 0 || game_frame() < start + kStepFrames); ++poll) {
            test_support::Picture now = capture(keep);
            if (now.w != 0 && fits(now)) {
                return now;
            }
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        ADD_FAILURE() << "no screen \"" << name << "\" (last capture " << keep << ")";
        return {};
    }

    void xdotool(const std::string& arguments) {
        ASSERT_EQ(std::system(("DISPLAY=" + display_ + " xdotool " + arguments).c_str()), 0) << arguments;
    }

    // The box of the design's deck, from the check tool's layout step at the window's size.
    PixelBox deck_box() {
        const std::string huds = std::string(VANTRELL_BINARY_DIR) + "/huds/";
        const std::string line = "env -u DISPLAY VANTRELL_QUIET=1 '" + std::string(VANTRELL_PROGRAM) +
                                 "' --hud-check '" + huds + "mech-span.json' --style '" + huds +
                                 "styles/mech-gunmetal.json' --layout 640x480 --data '" + tmp_ / "check" +
                                 "'";
        const std::string rect = first_line(test_support::command_output(
            line + " | jq -r '[.lw] + .rects.deck | map(tostring) | join(\" \")'"));
        double            lw = 0, px = 0, py = 0, pw = 0, ph = 0;
        EXPECT_EQ(std::sscanf(rect.c_str(), "%lf %lf %lf %lf %lf", &lw, &px, &py, &pw, &ph), 5) << rect;
        EXPECT_GT(lw, 0);
        const double qx = lw > 0 ? 640.0 / lw : 0, qy = 480.0 / 1080;
        return {int(px * qx), int(py * qy), int((px + pw) * qx), int((py + ph) * qy)};
    }

    test_support::TempFolder     tmp_;
    test_support::VirtualDisplay server_;
    std::string                  display_;
    std::string                  install_ = tmp_ / "install";
    std::string                  data_    = tmp_ / "data/";
    std::string                  output_  = tmp_ / "output.txt";
    std::string                  window_;
    pid_t                        pid_ = -1;
};

TEST_F(HudDialogsOverDesign, TheGameMenuShowsAboveTheDeckAndItsEndMissionButtonThereOpensItsMenu) {
    test_support::ChildLeakCheckOff no_leak_check;
    const PixelBox                  deck = deck_box();
    ASSERT_GT(deck.bottom, deck.top);
    start_program();

    const test_support::Picture before = wait_for("before", [&](const test_support::Picture& p) -> bool {
        return p.w == 640 && p.h == 480 &&
               read_text_file(output_).find("\ngame time ") != std::string::npos &&
               near(p.colour_at(deck.left + 2, (deck.top + deck.bottom) / 2), kPlate);
    });
    ASSERT_NE(before.w, 0);
    ASSERT_EQ(find_menu_top(before).top, -1) << "a menu before any key";

    xdotool("windowfocus --sync " + window_);
    xdotool("key F10");
    const test_support::Picture opened =
        wait_for("menu", [](const test_support::Picture& p) { return find_menu_top(p).top >= 0; });
    ASSERT_NE(opened.w, 0) << "F10 opened no game menu";
    const MenuTop menu = find_menu_top(opened);
    ASSERT_LT(menu.top, deck.top);
    // The menu's buttons from "End Mission" down, where they stand over the deck.
    const int      end_top = menu.top + kButtonTop + kButtonStep * kEndMissionButton;
    const PixelBox lower   = {menu.left + 12, std::max(deck.top + 2, end_top), menu.left + kMenuWidth - 12,
                              std::min(deck.bottom, menu.top + kGameMenuHeight - 8)};
    ASSERT_GT(lower.bottom, lower.top + kButtonHeight / 2)
        << "the menu's End Mission button does not reach over the deck at " << deck.top;
    // The menu's face, sampled left of its title above the deck, fills the lower buttons' rows too.
    const uint32_t face = opened.colour_at(menu.left + 12, menu.top + 24);
    const size_t   area = size_t(lower.right - lower.left) * size_t(lower.bottom - lower.top);
    EXPECT_LT(pixels_of(before, lower, face), area / 20) << "the menu's face showed before the menu";
    EXPECT_GT(pixels_of(opened, lower, face), area * 2 / 5) << "the deck hides the menu's lower buttons";

    // A click on End Mission, over the deck: the game menu gives way to the End Mission menu.
    const int x = menu.left + kButtonLeft + kButtonWidth / 2;
    const int y = std::max(end_top + kButtonHeight / 2, deck.top + 4);
    ASSERT_LT(y, end_top + kButtonHeight);
    xdotool("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    const test_support::Picture ended_menu = wait_for("end-mission", [&](const test_support::Picture& p) {
        const MenuTop now = find_menu_top(p);
        return now.top >= 0 && now.top != menu.top;
    });
    EXPECT_NE(ended_menu.w, 0) << "the click on End Mission at " << x << "," << y << " opened no menu";
}

}  // namespace
