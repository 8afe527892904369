// The fixture of the walks beside a live room match: the program under Xvfb as the host console of its own
// room, two more copies of the program (Ann's paced in a window of a second virtual screen, Bo's with no
// window) that join it and play a match with a computer, and what the walks read of the room and the screen.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_console.h"
#include "port/front/port_front_lan_floor.h"
#include "port/front/port_front_lan_load.h"
#include "port/front/port_front_lan_settings.h"
#include "port/front/port_front_lan_status.h"
#include "port/front/port_ui_kit.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "tests/port/front/lan_frame_texts.h"
#include "tests/port/front/lan_laid_out.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/port/front/lan_shown.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/room/room_child.h"
#include "tests/port/start/seat_match_room.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/data_folder.h"
#include "tests/support/gpu_device.h"
#include "tests/support/kit_frames.h"
#include "tests/support/process_signal.h"
#include "tests/support/shown_program.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"

namespace {

inline const PortJson& first_match(const PortJson& state) {
    return json_element(json_member(state, "matches"), 0);
}
inline std::string match_state(const PortJson& state) {
    return json_string_or(json_member(first_match(state), "state"), "");
}
inline double agreed_checks(const PortJson& state) {
    return json_number_or(json_member(json_member(first_match(state), "hashes"), "agreed"), 0);
}
// The floor card's footer for that many agreed checks.
inline std::string agreed_text(double checks) {
    const int64_t count = static_cast<int64_t>(checks);
    return std::to_string(count) + (count == 1 ? " check" : " checks") + ", every seat agreed";
}
inline const PortJson* device_record(const PortJson& state, int32_t id) {
    const PortJson& all = json_member(state, "devices");
    for (size_t i = 0; i < json_count(all); ++i) {
        if (json_int32_or(json_member(json_element(all, i), "id"), 0) == id) {
            return &json_element(all, i);
        }
    }
    return nullptr;
}
inline PortJson copy_of(const PortJson& value) {
    PortJson copy;
    EXPECT_TRUE(json_parse(json_write(value), copy));
    return copy;
}

// A box of a capture of w x h in the window's design units, for the comparisons of captures.
inline test_support::DesignArea design_area(const PortLayoutBox& box, int w, int h) {
    const float s = std::min(static_cast<float>(w) / 1920.0f, static_cast<float>(h) / 1080.0f);
    return {(box.x - static_cast<float>(w) / 2) / s, box.y / s,
            (box.x + box.w - static_cast<float>(w) / 2) / s, (box.y + box.h) / s};
}
// The box's pixels, in thousandths, that are clearly brighter than black and the picture box's own dark
// fill: a tile whose picture came black, or never came, has next to none.
inline int lit_thousandths(const test_support::Picture& p, const PortLayoutBox& box) {
    int lit = 0, all = 0;
    for (int y = std::max(0, static_cast<int>(box.y)); y < std::min(p.h, static_cast<int>(box.y + box.h));
         ++y) {
        for (int x = std::max(0, static_cast<int>(box.x)); x < std::min(p.w, static_cast<int>(box.x + box.w));
             ++x) {
            const uint8_t* c = p.at(x, y);
            lit += c[0] + c[1] + c[2] > 90 ? 1 : 0;
            ++all;
        }
    }
    return all == 0 ? 0 : lit * 1000 / all;
}

using Element = test_support::LaidElement;
using test_support::Laid;
using test_support::screen_laid_out;

// The room lobby of the device in the state, as a guest's screen lays it out.
inline Laid room_lobby_laid_out(int w, int h, const PortJson& state, int32_t device,
                                const std::vector<Element>& elements) {
    return screen_laid_out(
        w, h, state,
        [device] {
            test_support::lan_room.set_device(device);
            lan_screen().view = kLanRoomLobby;
        },
        elements);
}

// The host console over the state, as its own copy lays it out with its room server running, on its Room
// tab in that direction; the console's tab and settings as they were before.
// `then`: what the console does once shown (asks a question), before the frame is laid out.
inline Laid console_laid_out(int w, int h, const PortJson& state, ConsoleDirection dir,
                             const std::vector<Element>& elements, const std::function<void()>& then = {}) {
    test_support::TempFolder server;
    const LanRoomSettings    kept = lan_room_settings();
    const int32_t            tab  = console_tab();
    const auto               show = [&] {
        test_support::lan_room.set_admin(true);
        EXPECT_TRUE(test_support::start_waiting_room_server(server.path()));
        lan_show_console();
        console_tab()                             = kConsoleRoomTab;
        lan_screen().consoleFlags[kConsoleSynced] = true;
        lan_room_settings().dir                   = dir;
        if (then) {
            then();
        }
    };
    const Laid laid     = screen_laid_out(w, h, state, show, elements);
    lan_room_settings() = kept;
    console_tab()       = tab;
    return laid;
}
// The drawn text that starts with `start`; empty when none does.
inline std::string drawn_from(const Laid& laid, const std::string& start) {
    for (const test_support::DrawnText& d : laid.texts) {
        if (d.text.rfind(start, 0) == 0) {
            return d.text;
        }
    }
    return {};
}

class LanLiveShown : public test_support::LanShownTest {
protected:
    LanLiveShown() : LanShownTest("1920x1080x24") {}
    void SetUp() override {
        LanShownTest::SetUp();
        do {
            web_port_ = lan_test::free_port();
        } while (web_port_ == port_);
    }
    void TearDown() override {
        close_console();
        // A room asked to stop ends its own host copies first.
        if (room_ > 0) {
            test_support::signal_child(room_, SIGTERM);
            const uint64_t until = plat::tick_count_ms() + 15000;
            while (::waitpid(room_, nullptr, WNOHANG) == 0 && plat::tick_count_ms() < until) {
                plat::sleep_ms(20);  // the poll's interval, not a wait for the room
            }
            test_support::signal_child(room_, SIGKILL);
            ::waitpid(room_, nullptr, 0);
        }
        if (hosted_room_.pid > 0) {
            test_support::signal_marked(hosted_room_, SIGTERM);
        }
        end_copies();
        // The program ends; its room (the program's child) has had its SIGTERM and ends its copies.
        ShownProgramTest::TearDown();
        if (hosted_room_.pid > 0) {
            const uint64_t until = plat::tick_count_ms() + 15000;
            // An ended room counts as ended while a zombie: it is reaped (ours only when this process took
            // the orphan) after its group's SIGKILL, so that its id, and its group's, stay its own till then.
            while (test_support::is_running(hosted_room_) && plat::tick_count_ms() < until) {
                plat::sleep_ms(20);  // the poll's interval, not a wait for the room
            }
            test_support::signal_marked_group(hosted_room_, SIGKILL);
            test_support::signal_marked(hosted_room_, SIGKILL);
            if (test_support::signal_child(hosted_room_.pid, 0) == 0) {
                ::waitpid(hosted_room_.pid, nullptr, 0);
            }
        }
        // Whatever still runs from the test's own folder was started for it (a room's host copy that its
        // room could not end): it goes too.
        end_strays();
        end_network();
    }
    void end_strays() {
        const std::string mine = tmp_.path();
        for (const plat::DirEntry& entry : plat::list_directory("/proc")) {
            const pid_t pid = std::atoi(entry.name.c_str());
            if (pid <= 0 || pid == ::getpid()) {
                continue;
            }
            // Marked before its command line is read: the kill reaches the process that line was read from,
            // never one that took its id over after it ended.
            const test_support::ProcessMark mark = test_support::mark_process(pid);
            const std::string line = test_support::read_text("/proc/" + entry.name + "/cmdline");
            if (line.find(mine) != std::string::npos && test_support::signal_marked(mark, SIGKILL) == 0) {
                ::waitpid(pid, nullptr, WNOHANG);
            }
        }
    }

    // Ann's copy in a window of a second virtual screen of its own: a shown game keeps the game's pace, and
    // the match's lock step holds the copy without a window to it, so the match plays for minutes rather
    // than racing to its end.
    void start_paced_copy(const std::string& name, const std::string& password) {
        ASSERT_TRUE(pacer_display_.start("800x600x24")) << "a second Xvfb";
        const std::string folder = copy_folder(name);
        ASSERT_TRUE(plat::create_directories(folder));
        std::vector<std::string> args    = {VANTRELL_PROGRAM,
                                            "--data",
                                            folder,
                                            "--install",
                                            "classic",
                                            "--install-folder",
                                            install_ + "/",
                                            "--renderer",
                                            "software",
                                            "--join",
                                            "127.0.0.1:" + std::to_string(port_),
                                            "--room-password",
                                            password,
                                            "--lan-name",
                                            name};
        const std::string        out     = folder + "copy.out";
        const std::string        display = pacer_display_.name();
        const pid_t              pid     = ::fork();
        if (pid == 0) {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            for (const char* gone : {"VANTRELL_GAME", "VANTRELL_TEST_STARTUP", "WAYLAND_DISPLAY",
                                     "VANTRELL_CINEMATIC", "VANTRELL_PATH_BUDGET"}) {
                ::unsetenv(gone);
            }
            ::setenv("DISPLAY", display.c_str(), 1);
            ::setenv("VANTRELL_WINDOW", "windowed", 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            std::vector<char*> argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        copies_.push_back(pid);
    }

    // Ann and Bo join and play the console's match of Fen Brawl with a computer in its third seat: Ann makes
    // the game, at the pace of her shown window. True once the match is live.
    void play_match(const std::string& password) {
        const std::string brawl = data_ + "../Fen Brawl.kxm";
        std::string       error;
        ASSERT_TRUE(fixture::write_map_archive(brawl, fixture::three_army_scenario(), {}, &error)) << error;
        ASSERT_NO_FATAL_FAILURE(start_paced_copy("Ann", password));
        ASSERT_NO_FATAL_FAILURE(start_hidden_copy("Bo", password));
        ann_ = device_named("Ann");
        bo_  = device_named("Bo");
        ASSERT_TRUE(ann_ > 0 && bo_ > 0) << hosted_log() << room_log() << copy_logs();
        say(R"({"t":"newmatch","play":false,"name":"Fen Brawl"})");
        const int32_t made = json_int32_or(json_member(next_of("made"), "match"), 0);
        ASSERT_GT(made, 0);
        match_ = std::to_string(made);
        say(R"({"t":"match","match":)" + match_ + R"(,"map":)" + seat_match::json_text(brawl) +
            R"(,"mapName":"Fen Brawl","players":3})");
        // The new match seated whoever was in the room: every seat is closed, then Ann, Bo and the
        // computer take the three, in the order the room's own match test plays them.
        for (int32_t slot = 0; slot < 8; ++slot) {
            say(R"({"t":"slot","match":)" + match_ + R"(,"slot":)" + std::to_string(slot) +
                R"(,"owner":"closed"})");
        }
        for (const auto& [slot, device] : {std::pair{0, ann_}, std::pair{1, bo_}}) {
            say(R"({"t":"slot","match":)" + match_ + R"(,"slot":)" + std::to_string(slot) +
                R"(,"owner":"open"})");
            say(R"({"t":"slot","match":)" + match_ + R"(,"slot":)" + std::to_string(slot) +
                R"(,"owner":"player","dev":)" + std::to_string(device) + "}");
        }
        say(R"({"t":"slot","match":)" + match_ + R"(,"slot":2,"owner":"computer"})");
        say(R"({"t":"start","match":)" + match_ + R"(,"force":true})");
        ASSERT_TRUE(room_until([](const PortJson& state) { return match_state(state) == "live"; }, 180000))
            << json_write(state_) << hosted_log() << room_log() << copy_logs();
    }

    void point_at(const PortLayoutBox& box) {
        const std::string window = test_support::shell_line(
            "DISPLAY=" + display_ + " xdotool search --onlyvisible --name '^Vantrell' | head -1");
        ASSERT_FALSE(window.empty());
        xdotool("mousemove --window " + window + " " + std::to_string(static_cast<int>(box.x + box.w / 2)) +
                " " + std::to_string(static_cast<int>(box.y + box.h / 2)));
    }
    // A capture once `after_ms` have gone, kept under the name.
    bool settled_capture(const char* what, const std::string& name, uint64_t after_ms) {
        int w = 0, h = 0;
        window_size(&w, &h);
        const uint64_t at = plat::tick_count_ms() + after_ms;
        return wait_for_capture(
            what, test_support::test_output_path(name), 60,
            [&](const test_support::Picture& p) { return plat::tick_count_ms() >= at && p.w == w; },
            std::chrono::milliseconds(0), [this] { return said() + hosted_log(); });
    }

    test_support::VirtualDisplay pacer_display_;
    int32_t                      ann_ = 0;
    int32_t                      bo_  = 0;
    std::string                  match_;
};

}  // namespace
