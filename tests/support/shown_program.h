// The real program in a shown window on a virtual X server (Xvfb), on the demo install vantrell-fixture
// writes, for tests that walk it as a player does: they start it with their own words, capture its window
// and drive it with xdotool. Each test's fixture derives from ShownProgramTest with its own display size;
// wait_for_capture polls the window for a screen; other steps it waits for (a log line, a file) are its own.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/support/build_paths.h"
#include "tests/support/outside_tool.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"
#include "tests/support/virtual_display.h"
#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_menus.h"

namespace test_support {

// What a shell command prints on standard output, and its first line.
inline std::string shell_text(const std::string& command) {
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
inline std::string shell_line(const std::string& command) {
    const std::string out = shell_text(command);
    return out.substr(0, out.find('\n'));
}

// The share of pixels two captures of one size differ in, in thousandths (1000 for different sizes).
inline int changed_thousandths(const Picture& a, const Picture& b) {
    if (a.w != b.w || a.h != b.h || a.w == 0) {
        return 1000;
    }
    size_t changed = 0;
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
        changed += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    }
    return static_cast<int>(changed * 1000 / (size_t(a.w) * a.h));
}

// A box of the front end's window in design units (its scale: the window against 1920 x 1080).
struct DesignArea {
    float x0, y0, x1, y1;  // from the window's centre across, from its top down
};
// The thousandths of the pixels from (x0, y0) up to (x1, y1), cut to both captures, that differ clearly
// between them.
inline int rect_changed_thousandths(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
    x0          = std::max(0, x0);
    y0          = std::max(0, y0);
    x1          = std::min({a.w, b.w, x1});
    y1          = std::min({a.h, b.h, y1});
    int changed = 0, all = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = a.at(x, y);
            const uint8_t* q = b.at(x, y);
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60 ? 1 : 0;
            ++all;
        }
    }
    return all == 0 ? 0 : changed * 1000 / all;
}
// The thousandths of the area's pixels that differ clearly between two captures of one size (0 otherwise).
inline int area_changed_thousandths(const Picture& a, const Picture& b, const DesignArea& r) {
    if (a.w != b.w || a.h != b.h || a.w == 0) {
        return 0;
    }
    const float s = std::min(a.w / 1920.0f, a.h / 1080.0f);
    return rect_changed_thousandths(a, b, static_cast<int>(a.w / 2 + r.x0 * s), static_cast<int>(r.y0 * s),
                                    static_cast<int>(a.w / 2 + r.x1 * s), static_cast<int>(r.y1 * s));
}

// The share of strongly coloured pixels, in thousandths: the demo install's menus are grey, the game's map
// and console are not.
inline int coloured_thousandths(const Picture& p) {
    if (p.w == 0) {
        return 0;
    }
    size_t coloured = 0;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
        const int r = p.rgb[i], g = p.rgb[i + 1], b = p.rgb[i + 2];
        coloured += std::max({r, g, b}) - std::min({r, g, b}) > 64;
    }
    return static_cast<int>(coloured * 1000 / (size_t(p.w) * p.h));
}

class ShownProgramTest : public ::testing::Test {
protected:
    // `display`: the virtual screen's size and depth ("1024x768x24"); the window's size follows from it.
    explicit ShownProgramTest(const char* display) : display_size_(display) {}

    void SetUp() override {
        if (!server_.start(display_size_)) {
            SKIP_OR_FAIL_WITHOUT_TOOL("Xvfb could not start");
        }
        display_ = server_.name();
        install_ = tmp_ / "install";
        data_    = tmp_ / "data/";
        output_  = tmp_ / "output.txt";
        ASSERT_EQ(std::system(
                      (std::string(VANTRELL_FIXTURE_TOOL) + " classic " + install_ + " > /dev/null").c_str()),
                  0);
        ASSERT_TRUE(plat::create_directories(data_));
    }

    void TearDown() override {
        if (pid_ > 0) {
            test_support::signal_child(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // start_program: the program in a shown window on the install and the data folder, with the words given
    // after them; its standard output and error go to output_. A new program has a new window.
    void start_program(const std::vector<std::string>& words) {
        std::vector<std::string> all = {program_,  "--data",           data_,         "--install",
                                        "classic", "--install-folder", install_ + "/"};
        all.insert(all.end(), words.begin(), words.end());
        window_.clear();
        pid_ = ::fork();
        if (pid_ == 0) {
            for (const char* name :
                 {"VANTRELL_GAME", "VANTRELL_TEST_STARTUP", "WAYLAND_DISPLAY", "VANTRELL_CINEMATIC"}) {
                ::unsetenv(name);
            }
            ::setenv("DISPLAY", display_.c_str(), 1);
            ::setenv("VANTRELL_WINDOW", "windowed", 1);
            for (const auto& [name, value] : child_env_) {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
            const int fd = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            std::vector<char*> argv;
            for (std::string& w : all) {
                argv.push_back(w.data());
            }
            argv.push_back(nullptr);
            ::execv(program_.c_str(), argv.data());
            ::_exit(127);
        }
    }

    // ended: whether the program has ended; its code then in exit_code_, a signal told as a shell tells it
    // (128 + the signal), so that a kill by the system shows.
    bool ended() {
        if (pid_ <= 0) {
            return true;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exit_code_ = plat::exit_code_of_wait_status(status);
            pid_       = -1;
            return true;
        }
        return false;
    }

    // The window's capture, kept under `keep`; empty while there is no window or no capture. The capture
    // tool waits on a window that went away as the program ended: bounded, the caller's poll sees the end.
    Picture capture(const std::string& keep) {
        if (window_.empty()) {
            window_ = shell_line("DISPLAY=" + display_ + " xdotool search --onlyvisible --name '^Vantrell$'");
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

    // wait_for_capture: polls the window until its capture `fits`, once the capture has held unchanged for
    // `held` (a fade, a slide or a running game changes it; the pointer and a highlighted button change a
    // few pixels of a still screen); each capture is kept under `keep` and the one that fits becomes last_.
    // False, with a failure naming the step `name` and `told`'s text, when the program ended or `seconds`
    // ran out.
    bool wait_for_capture(const std::string& name, const std::string& keep, int seconds,
                          const std::function<bool(const Picture&)>& fits,
                          std::chrono::milliseconds                  held = std::chrono::milliseconds(0),
                          const std::function<std::string()>&        told = nullptr) {
        using Clock        = std::chrono::steady_clock;
        const auto give_up = Clock::now() + std::chrono::seconds(seconds);
        Picture    before;
        auto       unchanged_since = Clock::now();
        while (Clock::now() < give_up) {
            if (ended()) {
                ADD_FAILURE() << "the program ended (code " << exit_code_ << ") before \"" << name << "\"\n"
                              << read_text(output_) << read_text(data_ + "vantrell_startup.log")
                              << (told ? told() : std::string());
                return false;
            }
            Picture now = capture(keep);
            if (held.count() > 0 && (now.w == 0 || changed_thousandths(now, before) > 5)) {
                unchanged_since = Clock::now();
            }
            if (now.w != 0 && Clock::now() - unchanged_since >= held && fits(now)) {
                last_ = std::move(now);
                return true;
            }
            before = std::move(now);
            plat::sleep_ms(100);  // the poll's interval, not a wait for the program
        }
        ADD_FAILURE() << "no \"" << name << "\" within " << seconds << " s (last capture " << keep << ")"
                      << (told ? "\n" + told() : std::string());
        return false;
    }

    // wait_for_end: polls until the program has ended (its code then in exit_code_); false when `limit_ms`
    // ran out first.
    bool wait_for_end(uint64_t limit_ms) {
        const uint64_t give_up = plat::tick_count_ms() + limit_ms;
        while (!ended()) {
            if (plat::tick_count_ms() >= give_up) {
                return false;
            }
            plat::sleep_ms(20);  // the poll's interval, not a wait for the program
        }
        return true;
    }

    // The program's front and start-up logs in its data folder; said: its output and both, for a failure.
    std::string front_log() const { return read_text(data_ + "vantrell_front.log"); }
    std::string startup_log() const { return read_text(data_ + "vantrell_startup.log"); }
    std::string said() const { return read_text(output_) + front_log() + startup_log(); }

    // start_on_home: the program started on the new front end's home screen (the settings' "menus" turns it
    // on), waited for until its intro has ended and captured into the test output as `capture`; the
    // window's size in w and h.
    void start_on_home(const std::string& capture, int* w, int* h) {
        const std::string settings = R"({"vantrell": {"menus": 1}})";
        ASSERT_TRUE(plat::write_file_atomic(data_ + "settings.json", settings.data(), settings.size()));
        ::setenv("VANTRELL_FRONT", "", 1);  // the setting decides
        start_program({});
        ASSERT_TRUE(wait_until(
            [&] { return front_log().find("front: frame 1: presented") != std::string::npos; }, 120000))
            << said();
        const uint64_t after = plat::tick_count_ms() + 3000;  // the intro's end
        ASSERT_TRUE(window_size(w, h)) << front_log();
        ASSERT_TRUE(wait_for_capture(
            "the home screen", test_output_path(capture), 60,
            [&](const Picture& p) { return plat::tick_count_ms() >= after && p.w == *w; },
            std::chrono::milliseconds(0), [this] { return said(); }));
    }

    // window_size: the program's window size as the front log first tells it.
    bool window_size(int* w, int* h) const {
        const std::string log = front_log();
        const size_t      at  = log.find("front: window ");
        return at != std::string::npos && std::sscanf(log.c_str() + at, "front: window %dx%d", w, h) == 2;
    }

    static size_t count_of(const std::string& text, const std::string& what) {
        size_t found = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            ++found;
        }
        return found;
    }
    // wait_until: polls until `holds`; false when the program ended or `limit_ms` ran out first.
    bool wait_until(const std::function<bool()>& holds, uint64_t limit_ms) {
        const uint64_t give_up = plat::tick_count_ms() + limit_ms;
        for (;;) {
            if (holds()) {
                return true;
            }
            if (ended() || plat::tick_count_ms() >= give_up) {
                return false;
            }
            plat::sleep_ms(20);  // the poll's interval, not a wait for the program
        }
    }
    // save_path: the saved game of that file name in the data folder's saves, wherever the profile's name
    // put it; empty when there is none.
    std::string save_path(const std::string& name) const {
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(data_ + "save", ec)) {
            if (e.path().filename() == name) {
                return e.path().string();
            }
        }
        return {};
    }

    void xdotool(const std::string& arguments) {
        ASSERT_EQ(std::system(("DISPLAY=" + display_ + " xdotool " + arguments).c_str()), 0) << arguments;
    }
    // click_box: a click of the left button at the middle of a box of the program's window (any type with
    // x, y, w and h in the window's pixels), the window focused first.
    template <class Box>
    void click_box(const Box& box) {
        const std::string window =
            shell_line("DISPLAY=" + display_ + " xdotool search --onlyvisible --name '^Vantrell' | head -1");
        ASSERT_FALSE(window.empty());
        xdotool("windowfocus --sync " + window + " mousemove --window " + window + " " +
                std::to_string(static_cast<int>(box.x + box.w / 2)) + " " +
                std::to_string(static_cast<int>(box.y + box.h / 2)) + " click 1");
    }
    // click_until: clicks the box until `done` holds, at most three times (a press in the frame of the
    // pointer's move counts for the place it left); false when it never held.
    template <class Box>
    bool click_until(const Box& box, const std::function<bool()>& done) {
        for (int i = 0; i < 3 && !ended(); ++i) {
            click_box(box);
            if (wait_until(done, 10000)) {
                return true;
            }
        }
        return false;
    }
    // key: sends the key of xdotool's name to the program's window, found the first time.
    void key(const char* name) {
        if (window_.empty()) {
            window_ = shell_line("DISPLAY=" + display_ +
                                 " xdotool search --onlyvisible --name '^Vantrell' | head -1");
        }
        ASSERT_FALSE(window_.empty());
        xdotool(std::string("key --window ") + window_ + " " + name);
    }

    // start_demo_skirmish: from the home screen, S for the skirmish, then the map page's Enter into the demo
    // folder and on its first map and the set-up page's, whose Start plays the game, each key sent once the
    // one before it was taken; true once the game has set up. Each step may take up to `step_ms`.
    bool start_demo_skirmish(uint64_t step_ms) {
        // Whether the count of `what` in the data folder's log file grows past `before` within a step.
        const auto grew = [&](const char* log, const std::string& what, size_t before) {
            return wait_until([&] { return count_of(read_text(data_ + log), what) > before; }, step_ms);
        };
        const char*  front  = "vantrell_front.log";
        const size_t chose  = count_of(front_log(), "; chose 3\n");
        const size_t opened = count_of(front_log(), "front: skirmish: ");
        const size_t played = count_of(front_log(), " computers, race ");
        const size_t set_up = count_of(startup_log(), "game rules: ");
        key("s");
        if (!grew(front, "; chose 3\n", chose) || !grew(front, "front: skirmish: ", opened)) {
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            const size_t taken = count_of(front_log(), "front: key ");
            key("Return");
            if (!grew(front, "front: key ", taken)) {
                return false;
            }
        }
        return grew(front, " computers, race ", played) &&
               grew("vantrell_startup.log", "game rules: ", set_up);
    }

    // keep_played_profile: the data folder as a player who has played before leaves it: `name`'s classic
    // profile among the characters and the settings file's text `settings` (which names the profile).
    void keep_played_profile(const std::string& name, const std::string& settings) {
        ASSERT_TRUE(plat::create_directories(data_ + "characters"));
        const std::vector<uint8_t> profile = fixture::profile_file(name, false, 5, 0, false);
        ASSERT_TRUE(
            plat::write_file_atomic(data_ + "characters/" + name + ".spc", profile.data(), profile.size()));
        ASSERT_TRUE(plat::write_file_atomic(data_ + "settings.json", settings.data(), settings.size()));
    }

    const char* display_size_;
    // The program started and what its environment has beside the display's: a test may start the
    // program with the test switches (VANTRELL_SWITCHED_PROGRAM) and set one of them.
    std::string                                      program_ = VANTRELL_PROGRAM;
    std::vector<std::pair<std::string, std::string>> child_env_;
    TempFolder                                       tmp_;
    VirtualDisplay                                   server_;
    std::string                                      display_, install_, data_, output_, window_;
    pid_t                                            pid_       = -1;
    int                                              exit_code_ = -1;
    Picture                                          last_;
};

}  // namespace test_support
