// The real program under Xvfb beside a room match that two more copies of the program really play (started
// with --join, Ann's in a window of a second virtual screen that keeps the game's pace, Bo's with no window,
// a computer in the third seat): as the host console of its own room, whose floor follows the live match,
// whose wall shows the room's host copy's pictures of each army, and whose End sends both copies back to the
// room; as a guest in another room, whose lobby lists the live match and whose Watch follows the host's
// choice of who may watch; and as the host console whose load panel counts a core the test keeps busy.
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
#include "tests/support/shown_program.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"

namespace {

const PortJson& first_match(const PortJson& state) {
    return json_element(json_member(state, "matches"), 0);
}
std::string match_state(const PortJson& state) {
    return json_string_or(json_member(first_match(state), "state"), "");
}
double agreed_checks(const PortJson& state) {
    return json_number_or(json_member(json_member(first_match(state), "hashes"), "agreed"), 0);
}
const PortJson* device_record(const PortJson& state, int32_t id) {
    const PortJson& all = json_member(state, "devices");
    for (size_t i = 0; i < json_count(all); ++i) {
        if (json_int32_or(json_member(json_element(all, i), "id"), 0) == id) {
            return &json_element(all, i);
        }
    }
    return nullptr;
}
PortJson copy_of(const PortJson& value) {
    PortJson copy;
    EXPECT_TRUE(json_parse(json_write(value), copy));
    return copy;
}

// A box of a capture of w x h in the window's design units, for the comparisons of captures.
test_support::DesignArea design_area(const PortLayoutBox& box, int w, int h) {
    const float s = std::min(static_cast<float>(w) / 1920.0f, static_cast<float>(h) / 1080.0f);
    return {(box.x - static_cast<float>(w) / 2) / s, box.y / s,
            (box.x + box.w - static_cast<float>(w) / 2) / s, (box.y + box.h) / s};
}
// The box's pixels, in thousandths, that are clearly brighter than black and the picture box's own dark
// fill: a tile whose picture came black, or never came, has next to none.
int lit_thousandths(const test_support::Picture& p, const PortLayoutBox& box) {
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
Laid room_lobby_laid_out(int w, int h, const PortJson& state, int32_t device,
                         const std::vector<Element>& elements) {
    return screen_laid_out(
        w, h, state,
        [device] {
            test_support::lan_seat.device = device;
            lan_screen().view             = kLanRoomLobby;
        },
        elements);
}

// The host console over the state, as its own copy lays it out with its room server running, on its Room
// tab in that direction; the console's tab and settings as they were before.
Laid console_laid_out(int w, int h, const PortJson& state, ConsoleDirection dir,
                      const std::vector<Element>& elements) {
    test_support::TempFolder server;
    const LanRoomSettings    kept = lan_room_settings();
    const int32_t            tab  = console_tab();
    const auto               show = [&] {
        test_support::lan_seat.admin = true;
        EXPECT_TRUE(test_support::start_waiting_room_server(server.path()));
        lan_show_console();
        console_tab()                             = kConsoleRoomTab;
        lan_screen().consoleFlags[kConsoleSynced] = true;
        lan_room_settings().dir                   = dir;
    };
    const Laid laid     = screen_laid_out(w, h, state, show, elements);
    lan_room_settings() = kept;
    console_tab()       = tab;
    return laid;
}
// The drawn text that starts with `start`; empty when none does.
std::string drawn_from(const Laid& laid, const std::string& start) {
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
            ::kill(room_, SIGTERM);
            const uint64_t until = plat::tick_count_ms() + 15000;
            while (::waitpid(room_, nullptr, WNOHANG) == 0 && plat::tick_count_ms() < until) {
                plat::sleep_ms(20);  // the poll's interval, not a wait for the room
            }
            ::kill(room_, SIGKILL);
            ::waitpid(room_, nullptr, 0);
        }
        if (hosted_room_ > 0) {
            ::kill(hosted_room_, SIGTERM);
        }
        end_copies();
        // The program ends; its room (the program's child) has had its SIGTERM and ends its copies.
        ShownProgramTest::TearDown();
        if (hosted_room_ > 0) {
            const uint64_t until = plat::tick_count_ms() + 15000;
            while (::kill(hosted_room_, 0) == 0 && plat::tick_count_ms() < until) {
                ::waitpid(hosted_room_, nullptr, WNOHANG);  // ours only when this process took the orphan
                plat::sleep_ms(20);                         // the poll's interval, not a wait for the room
            }
            ::kill(-hosted_room_, SIGKILL);
            ::kill(hosted_room_, SIGKILL);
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
            const std::string line = test_support::read_text("/proc/" + entry.name + "/cmdline");
            if (line.find(mine) != std::string::npos) {
                ::kill(pid, SIGKILL);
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

// The host console of the program's own room, with Ann and Bo playing its match against a computer: the
// floor's live card runs its clock, shows both seats with their kind and latency, nobody watching and the
// room's agreeing checks growing; the wall's tiles for Ann and Bo show the host copy's pictures, lit and
// changing; the card's End asks, E ends the match, both copies leave their game, tell the room how it ended
// and stay in the room, the card reads as ended by the host with its Clear, and Clear removes it.
TEST_F(LanLiveShown, TheFloorAndWallFollowALiveMatchAndTheConsolesEndSendsBothCopiesBack) {
    test_support::pin_lavapipe();
    std::string password;
    ASSERT_NO_FATAL_FAILURE(password = start_console_program(web_port_));
    ASSERT_NO_FATAL_FAILURE(play_match(password));
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();

    // A check that every seat agreed, the room's host copy in: the match is under way.
    ASSERT_TRUE(room_until(
        [](const PortJson& state) {
            return agreed_checks(state) >= 1 &&
                   json_member(json_member(first_match(state), "copy"), "in").flag;
        },
        120000))
        << json_write(state_) << hosted_log() << copy_logs();
    const PortJson early = copy_of(state_);
    const Laid     floor = console_laid_out(w, h, early, kConsoleFloor,
                                            {{"lntable", 0}, {"lnend", 0}, {"lnhdirs", 0}, {"lnhdirs", 2}});
    ASSERT_TRUE(floor.found[0] && floor.found[1] && floor.found[2] && floor.found[3]) << floor.all();
    EXPECT_TRUE(floor.drew("Nobody watching")) << floor.all();
    EXPECT_TRUE(
        floor.drew(std::to_string(static_cast<int64_t>(agreed_checks(early))) + " checks, every seat agreed"))
        << floor.all() << json_write(first_match(early));
    EXPECT_FALSE(floor.drew("VS")) << "three seats stand side by side: " << floor.all();
    for (const int32_t device : {ann_, bo_}) {
        const PortJson* record = device_record(early, device);
        ASSERT_NE(record, nullptr) << json_write(early);
        EXPECT_EQ(lan_device_kind_label(*record), "Linux") << json_write(*record);
        const std::string latency = lan_latency_look(*record).text;
        EXPECT_NE(latency.find("ms"), std::string::npos) << latency;
        EXPECT_TRUE(floor.drew(latency)) << latency << floor.all();
        EXPECT_TRUE(floor.drew(json_string_or(json_member(*record, "name"), ""))) << floor.all();
    }
    const std::string clock_before = drawn_from(floor, "Fen Brawl \u00B7 ");
    ASSERT_NE(clock_before.find("nobody holds it back"), std::string::npos) << floor.all();
    ASSERT_TRUE(settled_capture("the floor with the live match", "lan-live-floor.png", 800));
    const test_support::Picture floor_before = last_;

    // Later the card's clock has moved on and more checks agreed, none differed; the screen drew it.
    const double checks = agreed_checks(early);
    ASSERT_TRUE(room_until(
        [&](const PortJson& state) {
            return agreed_checks(state) > checks &&
                   lan_match_seconds(first_match(state)) > lan_match_seconds(first_match(early)) + 1;
        },
        kStepLimitMs))
        << json_write(state_);
    EXPECT_EQ(json_number_or(json_member(json_member(first_match(state_), "hashes"), "differed"), -1), 0)
        << json_write(state_);
    const Laid later = console_laid_out(w, h, state_, kConsoleFloor, {});
    EXPECT_TRUE(later.drew(std::to_string(static_cast<int64_t>(agreed_checks(state_))) +
                           " checks, every seat agreed"))
        << later.all();
    const std::string clock_later = drawn_from(later, "Fen Brawl \u00B7 ");
    EXPECT_NE(clock_before, clock_later) << "the clock runs: " << later.all();
    ASSERT_TRUE(settled_capture("the floor later", "lan-live-floor-later.png", 500));
    EXPECT_GT(test_support::area_changed_thousandths(last_, floor_before, design_area(floor.boxes[0], w, h)),
              0)
        << "the card drew its later state";

    // Wall: the room's host copy sends a picture of each army in turn, the players' by their names and the
    // computer's as the one no player claims, and every seat's tile shows its picture, not black. Armies left
    // idle give still pictures, so the wall is asked to follow them as a whole: a later picture of some
    // seat's game reaches its tile.
    ASSERT_TRUE(click_until(floor.boxes[3], [&] {
        return room_until(
            [](const PortJson& state) {
                return json_string_or(json_member(json_member(state, "settings"), "dir"), "") == "wall";
            },
            2000);
    })) << said();
    const Laid wall =
        console_laid_out(w, h, state_, kConsoleWall, {{"lnwtile", 0}, {"lnwtile", 1}, {"lnwtile", 2}});
    ASSERT_TRUE(wall.found[0] && wall.found[1] && wall.found[2]) << wall.all();
    for (const char* name : {"Ann", "Bo", "Computer"}) {
        EXPECT_TRUE(wall.drew(name)) << wall.all();
    }
    // The tiles' picture boxes, inside their padding and above their name rows.
    std::vector<PortLayoutBox> pictures;
    {
        ui_draw_begin(w, h);
        const float pad  = ui_font_size(12);
        const float tall = ui_font_size(150);
        for (const PortLayoutBox& tile : wall.boxes) {
            pictures.push_back({tile.x + pad, tile.y + pad, tile.w - 2 * pad, tall});
        }
    }
    const auto pictures_lit = [&](const test_support::Picture& p) {
        return std::all_of(pictures.begin(), pictures.end(),
                           [&](const PortLayoutBox& box) { return lit_thousandths(p, box) > 100; });
    };
    ASSERT_TRUE(wait_for_capture("the wall's pictures", test_support::test_output_path("lan-live-wall.png"),
                                 60, pictures_lit, std::chrono::milliseconds(0),
                                 [&] { return said() + hosted_log(); }))
        << "every tile shows a picture, not black";
    const test_support::Picture wall_first = last_;
    ASSERT_TRUE(wait_for_capture(
        "the wall's tiles changed", test_support::test_output_path("lan-live-wall-later.png"), 60,
        [&](const test_support::Picture& p) {
            int changed = 0;
            for (const PortLayoutBox& box : pictures) {
                changed += test_support::area_changed_thousandths(p, wall_first, design_area(box, w, h));
            }
            return pictures_lit(p) && changed > 1;
        },
        std::chrono::milliseconds(0), [&] { return said() + hosted_log(); }))
        << "the tiles follow the host copy's later pictures";

    // Back on the floor, End asks, and its E ends the match at the room.
    ASSERT_TRUE(click_until(floor.boxes[2], [&] {
        return room_until(
            [](const PortJson& state) {
                return json_string_or(json_member(json_member(state, "settings"), "dir"), "") == "floor";
            },
            2000);
    })) << said();
    ASSERT_TRUE(click_until(floor.boxes[1], [&] {
        return front_log().find("lan: asks end:" + match_ + ": End Fen Brawl?") != std::string::npos;
    })) << said();
    ASSERT_TRUE(settled_capture("the End question", "lan-live-end-question.png", 800));
    ASSERT_EQ(match_state(state_), "live") << "the question alone ends nothing";
    key("e");
    ASSERT_TRUE(room_until([](const PortJson& state) {
        return match_state(state) == "ended" &&
               json_string_or(json_member(first_match(state), "result"), "") == "the host ended it";
    })) << json_write(state_)
        << hosted_log();

    // Both copies leave the game as the room tells them and tell the room how their game ended; they stay
    // in the room, in no match.
    for (const char* name : {"Ann", "Bo"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(lan_test::poll_until(
            [&] { return copy_log(name).find("lobby: the game ended: ") != std::string::npos; },
            kStepLimitMs))
            << copy_logs();
        EXPECT_NE(copy_log(name).find("lobby: the room ended the match for this seat"), std::string::npos)
            << copy_logs();
    }
    ASSERT_TRUE(room_until([&](const PortJson& state) {
        for (const int32_t device : {ann_, bo_}) {
            const PortJson* record = device_record(state, device);
            if (record == nullptr || json_string_or(json_member(*record, "state"), "") != "joined" ||
                json_int32_or(json_member(*record, "match"), 0) != 0) {
                return false;
            }
        }
        return true;
    })) << json_write(state_);
    EXPECT_EQ(json_string_or(json_member(first_match(state_), "result"), ""), "the host ended it")
        << "the first result stays";

    // The ended card: its line-up and Clear, and Clear removes it from the room.
    const Laid over = console_laid_out(w, h, state_, kConsoleFloor, {{"lnclear", 0}, {"lnend", 0}});
    ASSERT_TRUE(over.found[0]) << over.all();
    EXPECT_FALSE(over.found[1]) << "an ended match has no End";
    EXPECT_TRUE(over.drew("Fen Brawl \u00B7 ended: the host ended it")) << over.all();
    EXPECT_TRUE(over.drew("Ann, Bo, a computer")) << over.all();
    ASSERT_TRUE(settled_capture("the ended match's card", "lan-live-floor-ended.png", 1000));
    ASSERT_TRUE(click_until(over.boxes[0], [&] {
        return room_until(
            [](const PortJson& state) { return json_count(json_member(state, "matches")) == 0; }, 2000);
    })) << said();
    for (const int32_t device : {ann_, bo_}) {
        EXPECT_NE(device_record(state_, device), nullptr) << "still in the room: " << json_write(state_);
    }
}

// A guest in a room where Ann and Bo play a match: its lobby lists the match as playing and the people with
// their chips and latency; while the host lets nobody watch, Watch is disabled with the host's reason and
// a click asks nothing; let watch again, the click asks the room, the toast says how far behind, and the
// watched match plays on this copy.
TEST_F(LanLiveShown, AGuestsRoomLobbyListsTheLiveMatchAndWatchFollowsWhoTheHostLetsWatch) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(start_room());
    ASSERT_NO_FATAL_FAILURE(hello_as_console("Watcher"));
    ASSERT_NO_FATAL_FAILURE(keep_played_profile("Wren", R"({"vantrell": {"menus": 1, "profile": "Wren"}})"));
    ::setenv("VANTRELL_FRONT", "", 1);  // the setting decides
    start_program({"--join", "127.0.0.1:" + std::to_string(port_), "--room-password", kPassword, "--lan-name",
                   "Tamsin"});
    ASSERT_TRUE(wait_until([&] { return front_log().find("lan: open, the room\n") != std::string::npos; },
                           kShowLimitMs))
        << said();
    const int32_t me = device_named("Tamsin");
    ASSERT_GT(me, 0) << room_log();
    // The host lets nobody watch before the match starts.
    say(R"({"t":"settings","raw":"{\"watch\":\"Nobody\"}"})");
    ASSERT_TRUE(room_until([](const PortJson& state) {
        const PortJson& watching = json_member(state, "watching");
        return watching.kind == kJsonBool && !watching.flag;
    })) << json_write(state_);
    ASSERT_NO_FATAL_FAILURE(play_match(kPassword));
    int w = 0, h = 0;
    ASSERT_TRUE(window_size(&w, &h)) << front_log();

    const Laid lobby = room_lobby_laid_out(w, h, state_, me, {{"lnroomwatch", 0}});
    ASSERT_TRUE(lobby.found[0]) << lobby.all();
    EXPECT_TRUE(lobby.drew_part("Fen Brawl · playing for ")) << lobby.all();
    for (const int32_t device : {ann_, bo_}) {
        const PortJson& all = json_member(state_, "devices");
        for (size_t i = 0; i < json_count(all); ++i) {
            const PortJson& record = json_element(all, i);
            if (json_int32_or(json_member(record, "id"), 0) == device) {
                EXPECT_TRUE(lobby.drew(json_string_or(json_member(record, "name"), ""))) << lobby.all();
                EXPECT_TRUE(lobby.drew(lan_latency_look(record).text)) << lobby.all();
            }
        }
    }
    ASSERT_TRUE(settled_capture("the room lobby with the live match", "lan-live-room-lobby.png", 800));

    // Nobody may watch: Watch says why (its tooltip, kept), and a click asks nothing.
    ASSERT_NO_FATAL_FAILURE(point_at(lobby.boxes[0]));
    ASSERT_TRUE(settled_capture("the disabled Watch's tooltip", "lan-live-watch-off-tooltip.png", 1200));
    ASSERT_NO_FATAL_FAILURE(click_box(lobby.boxes[0]));
    EXPECT_FALSE(
        wait_until([&] { return front_log().find("lan: asked to watch match ") != std::string::npos; }, 1000))
        << said();

    // Anyone again: the click asks the room for the match, and the watched match plays.
    say(R"({"t":"settings","raw":"{\"watch\":\"Anyone in the room\"}"})");
    ASSERT_TRUE(room_until([](const PortJson& state) {
        const PortJson& watching = json_member(state, "watching");
        return watching.kind == kJsonBool && watching.flag;
    })) << json_write(state_);
    ASSERT_TRUE(click_until(
        lobby.boxes[0],
        [&] { return front_log().find("lan: asked to watch match " + match_ + "\n") != std::string::npos; }))
        << said() << room_log();
    EXPECT_NE(front_log().find("lan: Watching Fen Brawl: 10 s behind the players."), std::string::npos)
        << front_log();
    capture(test_support::test_output_path("lan-live-watch-toast.png"));
    ASSERT_TRUE(room_until([&](const PortJson& state) {
        const PortJson& all = json_member(state, "devices");
        for (size_t i = 0; i < json_count(all); ++i) {
            const PortJson& record = json_element(all, i);
            if (json_int32_or(json_member(record, "id"), 0) == me) {
                return json_string_or(json_member(record, "state"), "") == "watching";
            }
        }
        return false;
    })) << json_write(state_)
        << room_log();
    EXPECT_NE(room_log().find("room: Tamsin is watching Fen Brawl.\n"), std::string::npos) << room_log();
    ASSERT_TRUE(wait_until(
        [&] { return front_log().find("lan: the watched match's game starts\n") != std::string::npos; },
        kStepLimitMs))
        << said() << hosted_log();
    ASSERT_TRUE(wait_until(
        [&] {
            return hosted_log().find("feed: match " + match_ + ": playing from frame ") != std::string::npos;
        },
        kStepLimitMs))
        << said() << hosted_log();
}

// The host console's load panel counts the room's machine: while the test keeps one core busy for 5 s the
// room's "cpu" reads at least that core's share, the chart gains about a point a second, and its points
// follow.
TEST_F(LanLiveShown, TheLoadPanelCountsACoreKeptBusyAndItsChartGainsAPointASecond) {
    test_support::pin_lavapipe();
    ASSERT_NO_FATAL_FAILURE(start_console_program(web_port_));
    ASSERT_TRUE(room_until([](const PortJson& state) {
        return json_number_or(json_member(json_member(state, "load"), "memTotal"), 0) > 0;
    }));
    const std::string points = "lan: the load chart has ";
    ASSERT_TRUE(wait_until([&] { return front_log().find(points) != std::string::npos; }, kStepLimitMs))
        << said();
    ASSERT_TRUE(settled_capture("the load panel", "lan-live-load.png", 500));

    // One core's share of the whole machine, in the room's tenths of a percent.
    const long            cores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    const double          share = 1000.0 / static_cast<double>(cores);
    const size_t          from  = front_log().size();
    std::atomic<bool>     spin{true};
    std::atomic<uint64_t> spun{0};
    std::thread           busy([&] {
        uint64_t turns = 0;
        while (spin.load(std::memory_order_relaxed)) {
            ++turns;
        }
        spun = turns;
    });
    const uint64_t        start = plat::tick_count_ms();
    double                most  = 0;
    while (plat::tick_count_ms() - start < 5000) {
        const lan_test::Frame f = lan_test::next_frame(console_, 200);
        PortJson              message;
        if (f.type == kSeatMessageFrame &&
            json_parse(std::string(f.payload.begin(), f.payload.end()), message) &&
            json_string_or(json_member(message, "t"), "") == "room" &&
            plat::tick_count_ms() - start >= 1500) {
            most = std::max(most, json_number_or(json_member(json_member(message, "load"), "cpu"), 0));
        }
    }
    const std::string log = front_log().substr(from);
    capture(test_support::test_output_path("lan-live-load-busy.png"));
    spin = false;
    busy.join();
    EXPECT_GT(spun.load(), 0u);
    EXPECT_GE(most, 0.8 * share) << "the room's cpu while one of " << cores << " cores spins";
    const size_t gained = count_of(log, points);
    EXPECT_GE(gained, 3u) << log;
    EXPECT_LE(gained, 7u) << log;
    // The chart's points taken while the core spun read its share too, and the chart is not yet full.
    double newest = 0;
    for (size_t at = log.find(points); at != std::string::npos; at = log.find(points, at + 1)) {
        size_t n = 0;
        double p = 0;
        if (std::sscanf(log.c_str() + at, "lan: the load chart has %zu points, the newest %lf%%", &n, &p) ==
            2) {
            newest = std::max(newest, p);
            EXPECT_LE(n, kLanLoadSamplesKept);
        }
    }
    EXPECT_GE(newest, 0.8 * share / 10) << log;
}

}  // namespace
