// The room's own copies in this process's room: host copies and hidden seats started as child processes
// (a stand-in program that records its argv and environment and says hello with its token), their tokens,
// their replacement and their end, the tab games asked of pages, and many children started and ended
// without anything left behind.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "port/base/port_json.h"
#include "port/base/port_start_hooks.h"
#include "port/lan/port_link.h"
#include "port/room/port_room.h"
#include "port/room/port_room_children.h"
#include "port/room/port_room_console.h"
#include "port/room/port_room_follow.h"
#include "port/room/port_room_handle.h"
#include "port/room/port_room_launch.h"
#include "port/room/port_room_matches.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_websocket.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/room/room_stage.h"
#include "tests/support/installed_program.h"
#include "tests/support/process_signal.h"
#include "tests/support/stranger_group.h"

namespace {

using room_stage::kDeadlineMs;
using test_support::read_text;

constexpr int32_t kPage = 7;  // the page stand-in's connection

// The NUL-separated words a probe wrote.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    size_t                   at = 0;
    for (size_t end = text.find('\0'); end != std::string::npos; end = text.find('\0', at)) {
        words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// Whether a process of that id exists and is not a zombie.
bool alive(int32_t pid) {
    const std::vector<std::string> fields = test_support::process_stat_fields(pid);
    return !fields.empty() && fields[0] != "Z";
}

// This process's children, zombies included, from /proc: those whose parent (field 4) is this one.
std::vector<int32_t> children_of_this_process() {
    std::vector<int32_t> found;
    const std::string    self = std::to_string(::getpid());
    DIR*                 proc = ::opendir("/proc");
    while (dirent* entry = proc != nullptr ? ::readdir(proc) : nullptr) {
        const int32_t pid = std::atoi(entry->d_name);
        if (pid <= 0) {
            continue;
        }
        const std::vector<std::string> fields = test_support::process_stat_fields(pid);
        if (fields.size() > 1 && fields[1] == self) {
            found.push_back(pid);
        }
    }
    if (proc != nullptr) {
        ::closedir(proc);
    }
    return found;
}

size_t open_descriptors() {
    size_t count = 0;
    DIR*   fds   = ::opendir("/proc/self/fd");
    while (dirent* entry = fds != nullptr ? ::readdir(fds) : nullptr) {
        count += entry->d_name[0] != '.';
    }
    if (fds != nullptr) {
        ::closedir(fds);
    }
    return count;
}

class RoomChildren : public room_stage::RoomStage {
protected:
    void SetUp() override {
        RoomStage::SetUp();
        room_set_child_program(VANTRELL_ROOM_CHILD_PROBE);
        // What a copy must not inherit, and what it must not see of another copy's start.
        ::setenv("VANTRELL_LAN_KEY", "console-key", 1);
        ::unsetenv("VANTRELL_CHILD_TOKEN");
        ASSERT_EQ(room_start(), -1);
        ASSERT_TRUE(json_parse(R"({"password":false})", the_room().settings.json));
    }
    void TearDown() override {
        room_set_child_program("");
        ::unsetenv("VANTRELL_LAN_KEY");
        ::unsetenv("ROOM_PROBE_HOLD_TERM");
        RoomStage::TearDown();
    }

    // The room's passes until the condition holds or the deadline passed; whether it held.
    static bool pass_until(const std::function<bool()>& done) {
        const uint64_t until = plat::tick_count_ms() + kDeadlineMs;
        while (!done()) {
            if (plat::tick_count_ms() > until) {
                return false;
            }
            room_pass();
        }
        return true;
    }
    std::string log() const { return read_text(data_ / "vantrell_lan.log"); }
    std::string folder(const std::string& name) const { return data_ / ("lan/" + name + "/"); }

    // A page on the page server's stand-in that says hello with that route, and is taken in.
    static uint32_t page_says_hello(const char* name, const char* route) {
        web_queue_event({kWebPageOpened, kPage, "", lan_test::loopback()});
        web_queue_event({kWebPageText, kPage,
                         std::string(R"({"t":"hello","name":")") + name + R"(","route":")" + route + R"("})",
                         0});
        room_pass();
        for (auto& [number, device] : the_room().devices) {
            if (device.web && device.connection == kPage && device.state != "") {
                return number;
            }
        }
        ADD_FAILURE() << "the page was not taken in";
        return 0;
    }
    static void page_says(const std::string& text) {
        web_queue_event({kWebPageText, kPage, text, 0});
        room_pass();
    }
    static size_t sent_to_page_starting(const std::string& head) {
        size_t count = 0;
        for (const auto& [connection, text] : web_sent_texts()) {
            count += connection == kPage && text.starts_with(head);
        }
        return count;
    }
};

// Whether the room's host copy setting lets a live match's copy start, and what the copy sees and says.
// A copy joins where its room listens: a room bound to one address is not on the loopback.
TEST(RoomChildArguments, ACopyJoinsTheAddressItsRoomIsBoundTo) {
    const std::pair<const char*, const char*> cases[] = {
        {"10.77.0.1", "10.77.0.1:7001"}, {"0.0.0.0", "127.0.0.1:7001"}, {nullptr, "127.0.0.1:7001"}};
    for (const auto& [bind, join] : cases) {
        if (bind != nullptr) {
            ::setenv("VANTRELL_LAN_BIND", bind, 1);
        } else {
            ::unsetenv("VANTRELL_LAN_BIND");
        }
        EXPECT_EQ(room_child_arguments("vantrell", "/d/", 7001, "Host copy", "--lan-copy", 3),
                  (std::vector<std::string>{"vantrell", "--data", "/d/", "--join", join, "--lan-name",
                                            "Host copy", "--lan-copy", "3:env"}))
            << (bind != nullptr ? bind : "unset");
    }
    ::unsetenv("VANTRELL_LAN_BIND");
}

// A child handle whose child some other waitpid reaped, its id taken since by another process that leads a
// group of its own: the room's end of the handle, whether it first asks after the child or not, closes the
// handle and leaves that process and its group alone.
TEST(RoomChildEnd, AHandleWhoseChildWasReapedElsewhereSignalsNoProcessThatTookItsId) {
    const struct {
        const char* name;
        bool        asked_first;  // room_child_running, as the room loop's pass calls it, before the end
    } cases[] = {{"ended at once", false}, {"asked after first", true}};
    for (const auto& c : cases) {
        const test_support::StrangerGroup stranger;
        ASSERT_TRUE(stranger.started()) << c.name;
        PortRoomChild child;
        child.pid = stranger.leader();
        if (c.asked_first) {
            EXPECT_FALSE(room_child_running(child)) << c.name;
            EXPECT_EQ(room_child_exit_code(child), -1) << c.name;
        }
        room_child_end(child);
        EXPECT_EQ(child.pid, 0) << c.name;
        EXPECT_TRUE(stranger.untouched()) << c.name;
    }
}

TEST_F(RoomChildren, AHostCopyStartsUnlessCopiesIsExactlyOffAndHasItsTokenInItsEnvironmentAlone) {
    struct Case {
        const char* settings;
        bool        starts;
    };
    const Case cases[] = {
        {R"({"password":false})", true},
        {R"({"password":false,"copies":"On"})", true},
        {R"({"password":false,"copies":"off"})", true},
        {R"({"password":false,"copies":"Off"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        ASSERT_TRUE(json_parse(c.settings, the_room().settings.json));
        PortRoomMatch& match  = room_new_match(json_absent());
        const uint32_t number = match.number;
        room_start_host_copy(number);
        PortRoomMatch* m = room_match(number);
        if (!c.starts) {
            EXPECT_EQ(m->copy_process.pid, 0);
            EXPECT_EQ(m->copy_token, "");
            continue;
        }
        ASSERT_NE(m->copy_process.pid, 0);
        ASSERT_TRUE(pass_until([&] { return room_match(number)->copy_device != 0; })) << log();
        m                          = room_match(number);
        const PortRoomDevice* copy = room_device(m->copy_device);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->host_copy);
        EXPECT_EQ(copy->state, "copy");
        EXPECT_EQ(copy->match, number);
        const std::string n = std::to_string(number);
        EXPECT_NE(log().find("room: match " + n + ": its copy started\n"), std::string::npos) << log();
        EXPECT_NE(log().find("room: match " + n + ": its copy is in\n"), std::string::npos) << log();

        const std::string              own  = folder("copy" + n);
        const std::vector<std::string> argv = words_of(read_text(own + "probe-argv"));
        EXPECT_EQ(argv, (std::vector<std::string>{VANTRELL_ROOM_CHILD_PROBE, "--data", own, "--join",
                                                  "127.0.0.1:" + std::to_string(port_), "--lan-name",
                                                  "Host copy", "--lan-copy", n + ":env"}));
        const std::vector<std::string> envp = words_of(read_text(own + "probe-env"));
        std::vector<std::string>       tokens;
        for (const std::string& entry : envp) {
            if (entry.starts_with("VANTRELL_CHILD_TOKEN=")) {
                tokens.push_back(entry.substr(21));
            }
            EXPECT_FALSE(entry.starts_with("VANTRELL_LAN_KEY=")) << entry;
        }
        EXPECT_EQ(tokens, std::vector<std::string>{m->copy_token});
        EXPECT_EQ(m->copy_token.size(), 32u);
        for (const std::string& word : argv) {
            EXPECT_EQ(word.find(m->copy_token), std::string::npos) << word;
        }
        EXPECT_NE(std::find(envp.begin(), envp.end(), "VANTRELL_WINDOW=hidden"), envp.end());
        EXPECT_EQ(std::getenv("VANTRELL_CHILD_TOKEN"), nullptr);
        EXPECT_NE(read_text(own + "settings.json").find("\"modsFolder\""), std::string::npos);
    }
}

TEST_F(RoomChildren, AHostCopyStartsAgainOnlyOnceTheHandleOfTheOneThatEndedIsClosed) {
    const uint32_t number = room_new_match(json_absent()).number;
    room_start_host_copy(number);
    const int32_t     first = room_match(number)->copy_process.pid;
    const std::string token = room_match(number)->copy_token;
    ASSERT_NE(first, 0);
    room_start_host_copy(number);
    EXPECT_EQ(room_match(number)->copy_process.pid, first);
    EXPECT_EQ(room_match(number)->copy_token, token);

    // The copy exits: the match's tick closes its handle, and a start works again, with a new token.
    test_support::signal_child(first, SIGKILL);
    ASSERT_TRUE(pass_until([&] { return room_match(number)->copy_process.pid == 0; })) << log();
    EXPECT_FALSE(alive(first));
    room_start_host_copy(number);
    EXPECT_NE(room_match(number)->copy_process.pid, 0);
    EXPECT_NE(room_match(number)->copy_process.pid, first);
    EXPECT_NE(room_match(number)->copy_token, token);
}

TEST_F(RoomChildren, AStartThatFailsKeepsNoRecordAndLeavesTheTokenInNoEnvironment) {
    room_set_child_program(data_ / "no-such-program");
    const uint32_t number = room_new_match(json_absent()).number;
    room_start_host_copy(number);
    EXPECT_EQ(room_match(number)->copy_process.pid, 0);
    EXPECT_EQ(room_match(number)->copy_token, "");
    const uint32_t page = page_says_hello("Ana", "stream");
    ASSERT_NE(page, 0u);
    EXPECT_TRUE(the_room().seat_processes.empty());
    EXPECT_EQ(std::getenv("VANTRELL_CHILD_TOKEN"), nullptr);
    for (const std::string& entry : plat::environment_entries()) {
        EXPECT_FALSE(entry.starts_with("VANTRELL_CHILD_TOKEN=")) << entry;
    }
    const std::string logged = log();
    EXPECT_NE(logged.find("room: match 1: its copy could not be started\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("room: Ana's seat on this machine could not be started\n"), std::string::npos)
        << logged;
}

// A room run without a data folder (a part of it in a process that had no start, as a fuzz target's messages
// are) starts no copy, and makes no copy's folder in the folder the process runs from.
TEST_F(RoomChildren, WithoutADataFolderNoCopyStartsAndNoFolderIsMadeWhereTheProcessRuns) {
    const uint32_t     number = room_new_match(json_absent()).number;
    const StartFolders kept   = start_folders();
    StartFolders       none   = kept;
    none.data_folder.clear();
    set_start_folders(none);
    room_start_host_copy(number);
    const uint32_t page = page_says_hello("Ana", "stream");
    set_start_folders(kept);
    EXPECT_EQ(room_match(number)->copy_process.pid, 0);
    EXPECT_EQ(room_match(number)->copy_token, "");
    ASSERT_NE(page, 0u);
    EXPECT_TRUE(the_room().seat_processes.empty());
    EXPECT_FALSE(plat::path_exists("lan/copy" + std::to_string(number)));
    EXPECT_FALSE(plat::path_exists("lan/seat" + std::to_string(page)));
    EXPECT_FALSE(plat::path_exists(folder("copy" + std::to_string(number))));
}

// A page in a lobby plays through a hidden seat; asking to play again starts nothing, asking to watch a
// live match ends the playing seat and starts one that watches.
TEST_F(RoomChildren, APageSeatIsReplacedToWatchButNotStartedTwiceToPlay) {
    room_new_match(json_absent());
    room_new_match(json_absent());
    room_new_match(json_absent()).state = "live";
    const uint32_t page                 = page_says_hello("Ana", "stream");
    ASSERT_NE(page, 0u);
    EXPECT_EQ(room_device(page)->state, "lobby");
    ASSERT_EQ(the_room().seat_processes.size(), 1u);
    const int32_t playing = the_room().seat_processes[0].process.pid;
    ASSERT_NE(playing, 0);
    EXPECT_EQ(the_room().seat_processes[0].watchMatch, 0);
    ASSERT_TRUE(pass_until([&] { return the_room().seat_processes[0].seatDevice != 0; })) << log();
    const uint32_t first_copy = static_cast<uint32_t>(the_room().seat_processes[0].seatDevice);
    EXPECT_EQ(room_device(first_copy)->state, "stream");
    EXPECT_TRUE(room_device(first_copy)->stream_seat);
    EXPECT_NE(log().find("room: Ana's seat on this machine is in\n"), std::string::npos) << log();
    const std::vector<std::string> argv =
        words_of(read_text(folder("seat" + std::to_string(page)) + "probe-argv"));
    ASSERT_EQ(argv.size(), 9u);
    EXPECT_EQ(argv[6], "Ana");
    EXPECT_EQ(argv[7], "--lan-stream");
    EXPECT_EQ(argv[8], std::to_string(page) + ":env");

    // To play again (a seat taken once more) while it plays: nothing new.
    page_says(R"({"t":"sit","match":1})");
    ASSERT_EQ(the_room().seat_processes.size(), 1u);
    EXPECT_EQ(the_room().seat_processes[0].process.pid, playing);

    page_says(R"({"t":"watch","match":3})");
    EXPECT_FALSE(alive(playing));
    const PortSeatProcess* watching = seat_process_of_page(page);
    ASSERT_NE(watching, nullptr);
    EXPECT_EQ(watching->watchMatch, 3);
    EXPECT_NE(watching->process.pid, playing);
    EXPECT_TRUE(alive(watching->process.pid));
    EXPECT_EQ(room_device(page)->state, "watching");
    // The next pass takes the ended record out, and its copy with it.
    ASSERT_TRUE(pass_until([&] { return the_room().seat_processes.size() == 1; }));
    EXPECT_EQ(room_device(first_copy), nullptr);
    EXPECT_NE(log().find("room: Ana's seat on this machine started, to watch\n"), std::string::npos) << log();
}

TEST_F(RoomChildren, ATabPageIsAskedAgainAfterTenSecondsUntilItsTabGameIsIn) {
    use_fake_clock();
    const uint32_t page = page_says_hello("Bryn", "tab");
    ASSERT_NE(page, 0u);
    ASSERT_EQ(sent_to_page_starting(R"({"t":"tab",)"), 1u);
    ASSERT_EQ(the_room().seat_processes.size(), 1u);
    const PortSeatProcess tab = the_room().seat_processes[0];
    EXPECT_TRUE(tab.tab);
    EXPECT_EQ(tab.process.pid, 0);
    const std::string asked =
        R"({"t":"tab","token":")" + tab.token + R"(","port":)" + std::to_string(port_) + "}";
    EXPECT_EQ(sent_to_page_starting(asked), 1u);

    room_stage::fake_now() += kRoomTabAgainMs;
    room_pass();
    EXPECT_EQ(sent_to_page_starting(R"({"t":"tab",)"), 1u) << "not within 10 s";
    room_stage::fake_now() += 1;
    room_pass();
    EXPECT_EQ(sent_to_page_starting(R"({"t":"tab",)"), 2u);

    // The tab game says hello through the bridge: it is in, and the page is asked no more.
    const int32_t game = net_connect(lan_test::loopback(), port_, 5000);
    ASSERT_GE(game, 0);
    const std::string hello =
        R"({"t":"hello","name":"Bryn","version":"Vantrell-v0.7.3-beta","sim":24,"tab":")" + tab.token +
        R"("})";
    net_send_frame(game, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
    ASSERT_TRUE(pass_until([&] { return the_room().seat_processes[0].seatDevice != 0; })) << log();
    EXPECT_EQ(room_device(static_cast<uint32_t>(the_room().seat_processes[0].seatDevice))->route, "tab");
    room_stage::fake_now() += 3 * kRoomTabAgainMs;
    room_pass();
    EXPECT_EQ(sent_to_page_starting(R"({"t":"tab",)"), 2u);
    EXPECT_NE(log().find("room: Bryn's seat in the browser is in\n"), std::string::npos) << log();
    net_close(game);
}

TEST_F(RoomChildren, ASeatThatDiesIsLoggedOnceAndGoesWithItsDeviceInOneTick) {
    room_new_match(json_absent());
    const uint32_t page = page_says_hello("Cael", "stream");
    ASSERT_NE(page, 0u);
    ASSERT_TRUE(pass_until([&] { return the_room().seat_processes[0].seatDevice != 0; })) << log();
    const uint32_t copy = static_cast<uint32_t>(the_room().seat_processes[0].seatDevice);
    const int32_t  pid  = the_room().seat_processes[0].process.pid;
    test_support::signal_child(pid, SIGKILL);
    // Dead, and not yet reaped by anyone but the room.
    ASSERT_TRUE(pass_until([&] { return the_room().seat_processes.empty(); }));
    EXPECT_EQ(the_room().devices.count(copy), 0u) << "its device left in the same tick";
    EXPECT_FALSE(alive(pid));
    for (int i = 0; i < 5; ++i) {
        room_pass();
    }
    const std::string logged = log();
    const std::string line   = "room: Cael's seat on this machine has ended\n";
    ASSERT_NE(logged.find(line), std::string::npos) << logged;
    EXPECT_EQ(logged.find(line, logged.find(line) + 1), std::string::npos) << logged;
    // The page itself stays, without a seat of its own now.
    EXPECT_NE(room_device(page), nullptr);
}

TEST_F(RoomChildren, AChildThatIgnoresSigtermIsKilledAndReapedByTheRoomsStop) {
    ::setenv("ROOM_PROBE_HOLD_TERM", "1", 1);
    const uint32_t number = room_new_match(json_absent()).number;
    room_start_host_copy(number);
    const int32_t pid = room_match(number)->copy_process.pid;
    ASSERT_TRUE(pass_until([&] { return room_match(number)->copy_device != 0; })) << log();
    EXPECT_EQ(room_stop(), kRoomStopped);
    EXPECT_FALSE(alive(pid));
    errno = 0;
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << "reaped already";
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(room_match(number)->copy_process.pid, 0);
}

TEST_F(RoomChildren, APlayingSeatOutlivesItsPageUntilItsResultAndThenEnds) {
    room_new_match(json_absent());
    const uint32_t page = page_says_hello("Dara", "stream");
    ASSERT_NE(page, 0u);
    ASSERT_TRUE(pass_until([&] { return the_room().seat_processes[0].seatDevice != 0; })) << log();
    const uint32_t copy = static_cast<uint32_t>(the_room().seat_processes[0].seatDevice);
    const int32_t  pid  = the_room().seat_processes[0].process.pid;
    // The page goes while its seat plays: the seat plays on for it.
    room_device(page)->state = "playing";
    web_queue_event({kWebPageClosed, kPage, "", 0});
    room_pass();
    room_pass();
    // Gone, but its record stays while the seat plays, for the page to come back to.
    ASSERT_EQ(the_room().devices.count(page), 1u);
    EXPECT_EQ(room_device(page), nullptr);
    ASSERT_EQ(the_room().seat_processes.size(), 1u);
    EXPECT_TRUE(alive(pid));
    // Its result, while the page is gone, ends it, and the page's record goes with it.
    PortJson result;
    ASSERT_TRUE(json_parse(R"({"t":"result","text":"Dara won"})", result));
    room_handle_message(copy, "result", result);
    EXPECT_FALSE(alive(pid));
    ASSERT_TRUE(pass_until([] { return the_room().seat_processes.empty(); }));
    EXPECT_EQ(room_device(copy), nullptr);
    EXPECT_EQ(the_room().devices.count(page), 0u);
}

// A page that asks for the Big Screen gets a seat whose copy is told to follow the live match; the copy's
// watch of it is what keeps the room from telling it again.
TEST_F(RoomChildren, TheBigScreensCopyIsToldToFollowTheLiveMatchAndWatchesIt) {
    room_new_match(json_absent()).state = "live";
    const uint32_t page                 = page_says_hello("Esme", "stream");
    ASSERT_NE(page, 0u);
    page_says(R"({"t":"watch","big":true})");
    EXPECT_EQ(room_device(page)->state, "watching");
    const PortSeatProcess* seat = seat_process_of_page(page);
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(seat->watchMatch, -1);
    ASSERT_TRUE(pass_until([&] {
        const PortSeatProcess* s = seat_process_of_page(page);
        const PortRoomDevice*  watcher =
            s != nullptr ? room_device(static_cast<uint32_t>(s->seatDevice)) : nullptr;
        return watcher != nullptr && watcher->state == "watching";
    })) << log();
    EXPECT_EQ(read_text(folder("seat" + std::to_string(page)) + "probe-follows"),
              "{\"t\":\"follow\",\"match\":1}\n");
    EXPECT_EQ(room_device(page)->match, 1u);
    EXPECT_EQ(seat_process_of_page(page)->followMatch, 1);
    EXPECT_NE(log().find("room: Esme's seat on this machine started, for the Big Screen\n"),
              std::string::npos)
        << log();
}

// Sixteen hidden seats at a time, started, taken in and ended ten times over: no process, zombie or
// descriptor stays.
TEST_F(RoomChildren, SixteenSeatsStartedAndEndedTenTimesLeaveNothingBehind) {
    const std::vector<int32_t> before_children = children_of_this_process();
    const size_t               before_fds      = open_descriptors();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        std::vector<uint32_t> pages;
        for (int i = 0; i < 16; ++i) {
            PortRoomDevice& page = room_make_device(100 + i, true, lan_test::loopback());
            page.name            = "Seat" + std::to_string(i);
            page.state           = "joined";
            page.route           = "stream";
            pages.push_back(page.id);
            room_start_hidden_seat(page.id, -1);
        }
        ASSERT_EQ(the_room().seat_processes.size(), 16u);
        ASSERT_TRUE(pass_until([] {
            return std::all_of(the_room().seat_processes.begin(), the_room().seat_processes.end(),
                               [](const PortSeatProcess& r) { return r.seatDevice != 0; });
        })) << log();
        EXPECT_EQ(children_of_this_process().size(), before_children.size() + 16);
        for (uint32_t page : pages) {
            room_device_leaves(*room_device(page), "");
        }
        ASSERT_TRUE(pass_until([] { return the_room().seat_processes.empty(); }));
    }
    ASSERT_TRUE(pass_until([&] { return open_descriptors() <= before_fds; }))
        << open_descriptors() << " descriptors, " << before_fds << " before";
    EXPECT_EQ(children_of_this_process(), before_children);
}

// A page whose seat on this machine plays a match, gone and coming back with the token its welcome gave it.
class RoomBackToken : public RoomChildren {
protected:
    static constexpr int32_t kBack  = 8;  // the connections of pages that come after the first
    static constexpr int32_t kAgain = 9;

    // The page on that connection once its hello is answered; 0 when none was.
    static uint32_t page_hello(int32_t connection, const std::string& hello) {
        web_queue_event({kWebPageOpened, connection, "", lan_test::loopback()});
        web_queue_event({kWebPageText, connection, hello, 0});
        room_pass();
        for (auto& [number, device] : the_room().devices) {
            if (device.web && !device.gone && device.connection == connection && device.state != "") {
                return number;
            }
        }
        return 0;
    }
    static std::string hello(const std::string& name, const std::string& back) {
        return R"({"t":"hello","name":")" + name + R"(","back":")" + back + R"("})";
    }
    static void page_leaves(int32_t connection) {
        web_queue_event({kWebPageClosed, connection, "", 0});
        room_pass();
    }

    // Dara, a page on kPage, sits at match 1 beside a computer with her race and handicap, her seat on this
    // machine comes in, and (when `start`) the match starts: she plays through that seat. Match 2 waits in
    // its lobby with every seat open.
    uint32_t dara_sits(bool start) {
        const std::string map = data_ / "ember.map";
        std::ofstream(map, std::ios::binary) << "a map of our own";
        PortRoomMatch& first = room_new_match(json_absent());
        first.map            = map;
        first.seats[1].kind  = "computer";
        const uint32_t page  = page_says_hello("Dara", "stream");
        room_new_match(json_absent());
        page_says(R"({"t":"race","race":"velkar"})");
        page_says(R"({"t":"handicap","handicap":70})");
        EXPECT_TRUE(pass_until([] {
            return !the_room().seat_processes.empty() && the_room().seat_processes[0].seatDevice != 0;
        })) << log();
        if (start) {
            EXPECT_EQ(room_start_match(*room_match(1), true), "");
            EXPECT_EQ(room_device(page)->state, "playing");
        }
        return page;
    }
};

// Within its seat's match the page is back where it was: the same seat process, its state, match, race,
// handicap, its seat and the match's making, and nothing new started, not even the tab game its hello asks
// for. The token that took it is good no more; the new welcome's token takes the seat back the next time.
TEST_F(RoomBackToken, APageBackWithItsTokenTakesBackItsSeatAndItsPlaceOnce) {
    const uint32_t    page  = dara_sits(true);
    const std::string token = room_device(page)->back_token;
    const int32_t     pid   = the_room().seat_processes[0].process.pid;
    const uint32_t    copy  = static_cast<uint32_t>(the_room().seat_processes[0].seatDevice);
    page_leaves(kPage);
    ASSERT_EQ(the_room().devices.count(page), 1u);
    ASSERT_EQ(room_device(page), nullptr);

    const uint32_t back =
        page_hello(kBack, R"({"t":"hello","name":"dara","route":"tab","back":")" + token + R"("})");
    ASSERT_NE(back, 0u);
    const PortRoomDevice* device = room_device(back);
    EXPECT_EQ(device->state, "playing");
    EXPECT_EQ(device->match, 1u);
    EXPECT_EQ(device->race, "velkar");
    EXPECT_EQ(device->handicap, 70);
    EXPECT_EQ(device->route, "stream");
    ASSERT_EQ(the_room().seat_processes.size(), 1u);
    EXPECT_EQ(seat_process_of_page(back), &the_room().seat_processes[0]);
    EXPECT_EQ(the_room().seat_processes[0].process.pid, pid);
    EXPECT_TRUE(alive(pid));
    EXPECT_EQ(room_device_copy(*device), room_device(copy));
    EXPECT_EQ(room_match(1)->seats[0].device, back);
    EXPECT_EQ(room_match(1)->host, back);
    EXPECT_EQ(room_match(2)->seats[0].kind, "open") << "offered no other seat";
    for (const auto& [connection, text] : web_sent_texts()) {
        EXPECT_FALSE(connection == kBack && text.starts_with(R"({"t":"tab",)")) << text;
    }
    // The old record is out of the room in that tick.
    EXPECT_EQ(the_room().devices.count(page), 0u);
    ASSERT_EQ(device->back_token.size(), 32u);
    EXPECT_NE(device->back_token, token);
    const PortRoomLogEntry& entry = the_room().log.back();
    EXPECT_EQ(entry.kind, "info");
    EXPECT_EQ(entry.text, "dara is back.");
    EXPECT_EQ(entry.devices, std::vector<uint32_t>{back});
    EXPECT_NE(log().find("room: dara's page is back, to the seat on this machine\n"), std::string::npos)
        << log();

    // Gone once more: the token used already makes a new player, the new one takes the seat back.
    const std::string again = device->back_token;
    page_leaves(kBack);
    const uint32_t stale = page_hello(kAgain, hello("Dara", token));
    ASSERT_NE(stale, 0u);
    EXPECT_EQ(room_device(stale)->state, "lobby");
    EXPECT_EQ(room_device(stale)->match, 2u);
    EXPECT_EQ(the_room().seat_processes[0].pageDevice, static_cast<int32_t>(back));
    web_queue_event({kWebPageText, kAgain, R"({"t":"leave"})", 0});
    room_pass();
    const uint32_t second = page_hello(kAgain + 1, hello("Dara", again));
    ASSERT_NE(second, 0u);
    EXPECT_EQ(room_device(second)->state, "playing");
    EXPECT_EQ(the_room().seat_processes[0].pageDevice, static_cast<int32_t>(second));
    EXPECT_EQ(the_room().seat_processes[0].process.pid, pid);
    EXPECT_EQ(room_match(1)->seats[0].device, second);
    const std::string logged = log();
    EXPECT_EQ(logged.find(token), std::string::npos);
    EXPECT_EQ(logged.find(again), std::string::npos);
}

// The host's End reaches the seat on this machine that plays for a page, whether the page is still here or
// has gone while its seat plays on: the seat's copy hears the match's end once, and the match ends.
class RoomEndReachesSeat : public RoomBackToken, public ::testing::WithParamInterface<bool> {};

TEST_P(RoomEndReachesSeat, TheHostsEndReachesTheSeatThatPlaysForThePage) {
    const uint32_t page = dara_sits(true);
    ASSERT_TRUE(room_match(1)->relay.has_value());
    if (GetParam()) {
        page_leaves(kPage);
        ASSERT_EQ(room_device(page), nullptr);
        ASSERT_EQ(the_room().devices.count(page), 1u);
    }
    room_end_match(*room_match(1), "the host ended it");
    const std::string ends = folder("seat" + std::to_string(page)) + "probe-ends";
    EXPECT_TRUE(pass_until([&] { return !read_text(ends).empty(); })) << log();
    room_pass();
    EXPECT_EQ(read_text(ends), "{\"t\":\"end\",\"match\":1}\n");
    EXPECT_EQ(room_match(1)->state, "ended");
    EXPECT_EQ(room_match(1)->result, "the host ended it");
}

INSTANTIATE_TEST_SUITE_P(PageHereOrGone, RoomEndReachesSeat, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("PageGone") : std::string("PageHere");
                         });

// What never takes a seat back: a token not the one given, none, another name, a page that is still here,
// and a token whose seat is over (the page left its lobby, the seat's match ended for it, the seat died).
// The newcomer is a player like any other, offered an open seat, and the seat stays whose it was.
enum class Before { kLeavesPlaying, kStays, kRemoved, kLeavesLobby, kLeavesThenResult, kSeatDies };
enum class Token { kRight, kLastDigitChanged, kNone };
struct RefusedCase {
    const char* what;
    Before      before;
    Token       token;
    const char* name;
    const char* state;  // the newcomer's
    uint32_t    match;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.what;
}

class RoomBackTokenRefused : public RoomBackToken, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RoomBackTokenRefused, ANewcomerIsAPlayerAndTheSeatStaysWhoseItWas) {
    const RefusedCase& c     = GetParam();
    const uint32_t     page  = dara_sits(c.before != Before::kLeavesLobby);
    std::string        token = room_device(page)->back_token;
    const int32_t      pid   = the_room().seat_processes[0].process.pid;
    const uint32_t     copy  = static_cast<uint32_t>(the_room().seat_processes[0].seatDevice);
    if (c.token == Token::kLastDigitChanged) {
        token.back() = token.back() == '0' ? '1' : '0';
    } else if (c.token == Token::kNone) {
        token.clear();
    }
    if (c.before == Before::kRemoved) {
        PortRoomDevice& console = room_make_device(-1, false, lan_test::loopback());
        console.admin           = true;
        console.state           = "joined";
        PortJson remove;
        ASSERT_TRUE(json_parse(R"({"t":"remove","dev":)" + std::to_string(page) + "}", remove));
        room_console_command(console, "remove", remove);
        room_pass();
    } else if (c.before != Before::kStays) {
        page_leaves(kPage);
    }
    if (c.before == Before::kLeavesThenResult) {
        PortJson result;
        ASSERT_TRUE(json_parse(R"({"t":"result","text":"Dara left"})", result));
        room_handle_message(copy, "result", result);
    } else if (c.before == Before::kSeatDies) {
        test_support::signal_child(pid, SIGKILL);
    }
    const bool seat_over = c.before == Before::kLeavesLobby || c.before == Before::kLeavesThenResult ||
                           c.before == Before::kSeatDies;
    if (seat_over) {
        ASSERT_TRUE(pass_until([&] {
            return the_room().seat_processes.empty() && the_room().devices.count(page) == 0;
        })) << log();
    }

    const uint32_t newcomer = page_hello(kBack, hello(c.name, token));
    ASSERT_NE(newcomer, 0u);
    const PortRoomDevice& device = the_room().devices.at(newcomer);
    EXPECT_EQ(device.state, c.state) << device.why;
    EXPECT_EQ(device.match, c.match);
    EXPECT_EQ(device.race, "random");
    EXPECT_EQ(device.handicap, 100);
    if (!seat_over) {
        EXPECT_TRUE(alive(pid));
        const PortSeatProcess* seat = seat_process_of_copy(copy);
        ASSERT_NE(seat, nullptr);
        EXPECT_EQ(seat->pageDevice, static_cast<int32_t>(page));
        EXPECT_EQ(room_match(1)->seats[0].device, page);
    } else {
        EXPECT_FALSE(alive(pid));
    }
    const std::string logged = log();
    EXPECT_EQ(logged.find("is back"), std::string::npos) << logged;
    if (!token.empty()) {
        EXPECT_EQ(logged.find(token), std::string::npos);
    }
}

const RefusedCase kRefusedCases[] = {
    {"a token one digit off", Before::kLeavesPlaying, Token::kLastDigitChanged, "Dara", "lobby", 2},
    {"no token", Before::kLeavesPlaying, Token::kNone, "Dara", "lobby", 2},
    {"the token under another name", Before::kLeavesPlaying, Token::kRight, "Dora", "lobby", 2},
    {"the token of a page still here", Before::kStays, Token::kRight, "DARA", "refused", 0},
    {"the token of a page the host removed", Before::kRemoved, Token::kRight, "Dara", "lobby", 2},
    {"the token of a page that left its lobby", Before::kLeavesLobby, Token::kRight, "Dara", "lobby", 1},
    {"the token after the seat's result", Before::kLeavesThenResult, Token::kRight, "Dara", "lobby", 2},
    {"the token of a seat that died", Before::kSeatDies, Token::kRight, "Dara", "lobby", 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, RoomBackTokenRefused, ::testing::ValuesIn(kRefusedCases),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c != '\0'; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

}  // namespace
