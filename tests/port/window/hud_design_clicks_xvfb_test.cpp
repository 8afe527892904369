// The program shown in a window on a real X server under the "mech" design, driven with xdotool as a player
// drives it: a click on the design's menu slot, where the check tool's layout step puts it, opens the game
// menu; a click on the map where no panel stands reaches the game, which selects the mineral field under it
// (its selection circle drawn about it, its portrait shown in the design's portrait well). Captures are kept
// in the build's test-output.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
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
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_demo_art.h"

namespace {

// A box of the window in pixels: left, top, right and bottom (exclusive).
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    int mid_x() const { return (left + right) / 2; }
    int mid_y() const { return (top + bottom) / 2; }
};

std::string first_line(const std::vector<uint8_t>& said) {
    const std::string text(said.begin(), said.end());
    return text.substr(0, text.find('\n'));
}

// Pixels of the box whose colour `wanted` takes.
size_t count_where(const test_support::Picture& p, const PixelBox& box,
                   const std::function<bool(int r, int g, int b)>& wanted) {
    size_t n = 0;
    for (int y = std::max(0, box.top); y < std::min(p.h, box.bottom); ++y) {
        for (int x = std::max(0, box.left); x < std::min(p.w, box.right); ++x) {
            const uint8_t* c = p.at(x, y);
            n += wanted(c[0], c[1], c[2]) ? 1 : 0;
        }
    }
    return n;
}

// The game menu's frame: its light yellow top edge.
bool menu_edge(int r, int g, int b) {
    return r >= 235 && g >= 215 && b >= 110 && b <= 150;
}
// A selection circle of a unit not the watcher's own: bright yellow, bluer in nothing.
bool circle(int r, int g, int b) {
    return r >= 235 && g >= 225 && b <= 100;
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

size_t colours_in(const test_support::Picture& p, const PixelBox& box) {
    std::set<uint32_t> seen;
    for (int y = std::max(0, box.top); y < std::min(p.h, box.bottom); ++y) {
        for (int x = std::max(0, box.left); x < std::min(p.w, box.right); ++x) {
            seen.insert(p.colour_at(x, y));
        }
    }
    return seen.size();
}

// The RGB of palette entry `index` of the demo's palette.
uint32_t palette_rgb(int index) {
    static const std::vector<uint8_t> palette = fixture::demo_palette();
    const uint8_t*                    p       = &palette[static_cast<size_t>(index) * 4];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

class HudDesignClicks : public ::testing::Test {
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

    // The demo's game of two computers, watched, in a 640 x 480 window; the recorded length is far past
    // what the test needs, the test ends the program.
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

    // wait_for: the window's captures until one `fits`, kept as test-output/hud-clicks-NAME.png; a failure
    // naming the step when the program ended first, or the game ran on kStepFrames frames without it (a
    // step's bound in game frames, not in time: a slow machine plays them slowly), or the program went
    // silent (a hang guard: it writes a progress line every second of game it runs).
    test_support::Picture wait_for(const std::string&                                       name,
                                   const std::function<bool(const test_support::Picture&)>& fits) {
        constexpr uint32_t         kStepFrames = 480;
        const std::string          keep  = test_support::test_output_path("hud-clicks-" + name + ".png");
        const uint32_t             start = game_frame();
        test_support::SilenceWatch watch({output_});
        while (!ended() && !watch.silent() && (start == 0 || game_frame() < start + kStepFrames)) {
            test_support::Picture now = capture(keep);
            if (now.w != 0 && fits(now)) {
                return now;
            }
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        ADD_FAILURE() << "no screen \"" << name << "\" from frame " << start << " to " << game_frame()
                      << " (last capture " << keep << ")";
        return {};
    }

    void click(int x, int y) {
        xdotool("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y) +
                " click 1");
    }
    void xdotool(const std::string& arguments) {
        ASSERT_EQ(std::system(("DISPLAY=" + display_ + " xdotool " + arguments).c_str()), 0) << arguments;
    }

    // The box of the design's panel `panel` (or of its slot `slot`, when one is named), from the check
    // tool's layout step at the window's size and the slot's place in its panel.
    PixelBox design_box(const std::string& panel, const std::string& slot = "") {
        const std::string huds   = std::string(VANTRELL_BINARY_DIR) + "/huds/";
        const std::string design = huds + "mech-span.json";
        const std::string line   = "env -u DISPLAY VANTRELL_QUIET=1 '" + std::string(VANTRELL_PROGRAM) +
                                 "' --hud-check '" + design + "' --style '" + huds +
                                 "styles/mech-gunmetal.json' --layout 640x480 --data '" + tmp_ / "check" +
                                 "'";
        const std::string rect = first_line(test_support::command_output(
            line + " | jq -r '[.lw] + .rects." + panel + " | map(tostring) | join(\" \")'"));
        double            lw = 0, px = 0, py = 0, pw = 0, ph = 0;
        EXPECT_EQ(std::sscanf(rect.c_str(), "%lf %lf %lf %lf %lf", &lw, &px, &py, &pw, &ph), 5) << rect;
        EXPECT_GT(lw, 0);
        double sx = 0, sy = 0, sw = pw, sh = ph;
        if (!slot.empty()) {
            const std::string place = first_line(test_support::command_output(
                "jq -r '.panels[] | select(.id == \"" + panel + "\") | .layers[] | select(.slot == \"" +
                slot + "\") | [.x, .y, .w, .h] | map(tostring) | join(\" \")' '" + design + "'"));
            EXPECT_EQ(std::sscanf(place.c_str(), "%lf %lf %lf %lf", &sx, &sy, &sw, &sh), 4) << place;
        }
        const double qx = lw > 0 ? 640.0 / lw : 0, qy = 480.0 / 1080;
        return {int((px + sx) * qx), int((py + sy) * qy), int((px + sx + sw) * qx), int((py + sy + sh) * qy)};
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

TEST_F(HudDesignClicks, AClickOnTheMenuSlotOpensTheGameMenuAndAClickOnTheMapSelectsTheFieldThere) {
    test_support::ChildLeakCheckOff no_leak_check;
    const PixelBox                  menu     = design_box("buttons", "menu");
    const PixelBox                  portrait = design_box("deck", "portrait");
    const PixelBox                  deck     = design_box("deck");
    ASSERT_GT(menu.right, menu.left);
    ASSERT_GT(portrait.right, portrait.left);
    // The game view: the picture between the buttons' row and the deck, where no panel stands.
    const PixelBox view = {0, menu.bottom + 8, 640, deck.top - 8};
    ASSERT_GT(view.bottom, view.top + 100);
    start_program();

    // The game runs under the design: its progress line is out and the deck's plate shows at its left.
    const test_support::Picture before = wait_for("before", [&](const test_support::Picture& p) -> bool {
        return p.w == 640 && p.h == 480 &&
               read_text_file(output_).find("\ngame time ") != std::string::npos &&
               near(p.colour_at(deck.left + 2, deck.mid_y()), 0x3a3f44);
    });
    ASSERT_NE(before.w, 0);
    EXPECT_LT(count_where(before, view, menu_edge), 20u) << "a menu before any click";
    EXPECT_LT(count_where(before, view, circle), 20u) << "a selection before any click";
    EXPECT_LT(colours_in(before, portrait), 8u) << "a portrait before any click";

    // The menu slot: the game menu opens over the view.
    click(menu.mid_x(), menu.mid_y());
    ASSERT_FALSE(HasFatalFailure());
    const test_support::Picture opened = wait_for(
        "menu", [&](const test_support::Picture& p) { return count_where(p, view, menu_edge) >= 150; });
    ASSERT_NE(opened.w, 0) << "the menu slot's click opened no menu";

    // Escape closes the menu and the game goes on.
    xdotool("windowfocus --sync " + window_);
    xdotool("key Escape");
    ASSERT_TRUE(wait_for("menu-closed", [&](const test_support::Picture& p) {
                    return count_where(p, view, menu_edge) < 20;
                }).w != 0);

    // A mineral field, the view's largest patch of crystal colours: a click on its middle selects it.
    std::set<uint32_t> shades;
    for (int k = 0; k < 3; ++k) {
        shades.insert(palette_rgb(fixture::kArtCrystal + k));
    }
    constexpr int kCell = 32;
    int           best = 0, best_x = -1, best_y = -1;
    for (int cy = view.top; cy + kCell <= view.bottom; cy += kCell / 2) {
        for (int cx = 0; cx + kCell <= before.w; cx += kCell / 2) {
            int n = 0;
            for (int y = cy; y < cy + kCell; ++y) {
                for (int x = cx; x < cx + kCell; ++x) {
                    n += shades.count(before.colour_at(x, y)) != 0 ? 1 : 0;
                }
            }
            if (n > best) {
                best   = n;
                best_x = cx + kCell / 2;
                best_y = cy + kCell / 2;
            }
        }
    }
    ASSERT_GT(best, 30) << "no mineral field in the view";
    click(best_x, best_y);
    ASSERT_FALSE(HasFatalFailure());
    const PixelBox              about    = {best_x - 120, best_y - 80, best_x + 120, best_y + 80};
    const test_support::Picture selected = wait_for("selected", [&](const test_support::Picture& p) {
        return count_where(p, about, circle) >= 100 && colours_in(p, portrait) >= 16;
    });
    EXPECT_NE(selected.w, 0) << "the map's click at " << best_x << "," << best_y << " selected nothing";
}

}  // namespace
