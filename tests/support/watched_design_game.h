// The demo's watched game of two computers under the "mech" design, shown by the program in a 640 x 480
// window on a real X server (Xvfb), for tests that look at the window and drive it with xdotool as a player
// does. The stage starts the server, writes the classic fixture install and the settings that choose the
// design; a test starts the program, captures the window, reads the game's frame from the program's progress
// lines and asks the check tool's layout step where the design puts a panel or a slot.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "port/start/port_startup_log.h"
#include "tests/support/build_paths.h"
#include "tests/support/child_process.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_demo.h"

namespace test_support {

// A box of the window in pixels: left, top, right and bottom (exclusive).
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    int mid_x() const { return (left + right) / 2; }
    int mid_y() const { return (top + bottom) / 2; }
};

inline std::string first_line(const std::vector<uint8_t>& said) {
    const std::string text(said.begin(), said.end());
    return text.substr(0, text.find('\n'));
}

class WatchedDesignGame : public ::testing::Test {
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
            test_support::signal_child(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // The demo's game of two computers, watched, in a 640 x 480 window; the recorded length is far past
    // what a test needs, the test ends the program.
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

    // The window's capture, kept at `keep`; empty while no window or no capture is there. The capture tool
    // can stall on a window that is still being mapped: bounded, it is tried again on the next poll.
    Picture capture(const std::string& keep) {
        if (window_.empty()) {
            window_ = first_line(
                command_output("DISPLAY=" + display_ +
                               " xdotool search --onlyvisible --name '^Vantrell$' 2> /dev/null || true"));
            if (window_.empty()) {
                return {};
            }
        }
        if (std::system(("DISPLAY=" + display_ + " timeout 20 import -window " + window_ + " " + keep +
                         " 2> /dev/null")
                            .c_str()) != 0) {
            return {};
        }
        return load_picture(keep);
    }

    // game_frame: the frame the program's last progress line tells; 0 before the first.
    uint32_t game_frame() {
        const std::string text = read_text_file(output_);
        const size_t      at   = text.rfind(", frame ");
        return at == std::string::npos ? 0 : uint32_t(std::strtoul(text.c_str() + at + 8, nullptr, 10));
    }

    void xdotool(const std::string& arguments) {
        ASSERT_EQ(std::system(("DISPLAY=" + display_ + " xdotool " + arguments).c_str()), 0) << arguments;
    }
    void click(int x, int y) {
        xdotool("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y) +
                " click 1");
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
        const std::string rect = first_line(
            command_output(line + " | jq -r '[.lw] + .rects." + panel + " | map(tostring) | join(\" \")'"));
        double lw = 0, px = 0, py = 0, pw = 0, ph = 0;
        EXPECT_EQ(std::sscanf(rect.c_str(), "%lf %lf %lf %lf %lf", &lw, &px, &py, &pw, &ph), 5) << rect;
        EXPECT_GT(lw, 0);
        double sx = 0, sy = 0, sw = pw, sh = ph;
        if (!slot.empty()) {
            const std::string place = first_line(command_output(
                "jq -r '.panels[] | select(.id == \"" + panel + "\") | .layers[] | select(.slot == \"" +
                slot + "\") | [.x, .y, .w, .h] | map(tostring) | join(\" \")' '" + design + "'"));
            EXPECT_EQ(std::sscanf(place.c_str(), "%lf %lf %lf %lf", &sx, &sy, &sw, &sh), 4) << place;
        }
        const double qx = lw > 0 ? 640.0 / lw : 0, qy = 480.0 / 1080;
        return {int((px + sx) * qx), int((py + sy) * qy), int((px + sx + sw) * qx), int((py + sy + sh) * qy)};
    }

    TempFolder     tmp_;
    VirtualDisplay server_;
    std::string    display_;
    std::string    install_ = tmp_ / "install";
    std::string    data_    = tmp_ / "data/";
    std::string    output_  = tmp_ / "output.txt";
    std::string    window_;
    pid_t          pid_ = -1;
};

}  // namespace test_support
