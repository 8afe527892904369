// A room match played end to end through the room server itself: `vantrell --room` as a child on a loopback
// port of the test's, its settings in the test's folder, a console of the test's own that makes the match
// with a computer seat and starts it, and two copies of the program started with --join and no window, on
// the demo install. The room launches them, its relay carries their game in lock step, and the room's own
// record holds the end: the match "ended" with a copy's result, its log, and the replay it wrote from the
// copies' feed. A third copy started with --lan-watch watches the live match the room's delay behind and
// plays it to the players' last state, and the room's own host copy checks it without a delay.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "port/lan/port_seat_feed.h"
#include "port/room/port_room_messages.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/room/room_child.h"
#include "tests/port/start/room_console.h"
#include "tests/port/start/seat_match_room.h"
#include "tests/support/child_wait.h"
#include "tests/support/installed_program.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"

namespace {

using test_support::read_text;

constexpr const char* kPassword = "ember-gate-40";

// A file of /proc, whose size reads 0: read to its end.
std::string proc_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using room_console::find_named;

class RoomMatchProcess : public test_support::InstalledProgramTest {
protected:
    void SetUp() override {
        net_startup();
        port_ = lan_test::free_port();
    }
    void TearDown() override {
        if (console_ >= 0) {
            net_close(console_);
        }
        for (const pid_t pid : running_) {
            test_support::signal_child(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        lan_test::poll_until([] { return net_connection_count() == 0; }, 1000);
        net_shutdown();
    }

    std::string room_folder() const { return own_ / "room/"; }
    std::string room_log() const { return read_text(room_folder() + "vantrell_lan.log"); }
    std::string said() const {
        std::string text =
            "\n--- the room's log\n" + room_log() + "\n--- its output\n" + read_text(own_ / "room.out");
        for (const auto& [name, folder] : copies_) {
            text += "\n--- " + name + "'s lan log\n" + read_text(folder + "vantrell_lan.log") +
                    "\n--- output\n" + read_text(folder + "copy.out");
        }
        return text;
    }

    // The room server on the test's port with its settings file, asking for the password, its own copies
    // started on the demo install.
    void start_room(const std::string& settings) {
        ASSERT_TRUE(plat::create_directories(room_folder()));
        ASSERT_TRUE(plat::write_file_atomic(room_folder() + "lanroom.json", settings));
        const std::string out = own_ / "room.out";
        const pid_t       pid = test_support::start_room_child(
                  {.folder = room_folder(), .out = out, .port = port_, .password = kPassword, .game = map("")});
        running_.push_back(pid);
        room_ = pid;
        ASSERT_TRUE(lan_test::poll_until(
            [&] { return room_log().find("room: The server started: ") != std::string::npos; }, 60000))
            << said();
    }
    // A copy joined to the room without a window; its every frame's state hash goes to hashes.txt in its
    // data folder, and `more` follows the usual words.
    void start_copy(const std::string& name, const std::string& folder,
                    const std::vector<std::string>& more = {}) {
        ASSERT_TRUE(plat::create_directories(folder));
        copies_.emplace_back(name, folder);
        std::vector<std::string> words = {"--data",           folder,
                                          "--install",        "classic",
                                          "--install-folder", map(""),
                                          "--join",           "127.0.0.1:" + std::to_string(port_),
                                          "--room-password",  kPassword,
                                          "--lan-name",       name,
                                          "--state-hashes",   folder + "hashes.txt"};
        words.insert(words.end(), more.begin(), more.end());
        running_.push_back(seat_match::start_hidden_copy(words, folder + "copy.out"));
    }
    // The state hashes a copy wrote at its game's end, one a frame; empty before.
    static std::vector<std::string> hashes_of(const std::string& folder) {
        std::vector<std::string> lines;
        const std::string        text = read_text(folder + "hashes.txt");
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            if (end > at) {
                lines.push_back(text.substr(at, end - at));
            }
            at = end + 1;
        }
        return lines;
    }

    void say(const std::string& text) const { room_console::say(console_, text); }
    // Reads the console's frames until the room's state satisfies the check or `seconds` have gone; whether
    // it did. The state last heard stays in `state_`; the host copy's pictures of the armies, which come to
    // the console as feed blocks, in `pictures_`.
    bool hear_until(const std::function<bool(const PortJson&)>& done, int seconds) {
        return room_console::hear_until(
            console_, state_, done, seconds, [this](uint8_t type, const std::vector<uint8_t>& payload) {
                if (type == kSeatFeedFrame && !payload.empty() && payload[0] == kFeedPicture) {
                    pictures_.push_back(payload);
                    return true;
                }
                heard_.emplace_back(payload.begin(), payload.end());
                return false;
            });
    }
    uint32_t device_number(const std::string& name) const {
        const PortJson* device = find_named(json_member(state_, "devices"), "name", name);
        return device != nullptr ? static_cast<uint32_t>(json_number_or(json_member(*device, "id"), 0)) : 0;
    }

    test_support::TempFolder                         own_;
    uint16_t                                         port_    = 0;
    pid_t                                            room_    = -1;
    int32_t                                          console_ = -1;
    std::vector<pid_t>                               running_;
    std::vector<std::pair<std::string, std::string>> copies_;
    std::vector<std::string>                         heard_;
    std::vector<std::vector<uint8_t>>                pictures_;
    PortJson                                         state_;
};

TEST_F(RoomMatchProcess, TwoCopiesPlayARoomMatchWithAComputerToItsEndAndTheRoomKeepsItsResultAndReplay) {
    // The room runs its own hidden copy of the live match beside the players', from the same install; its
    // watchers see the match 5 s behind the players.
    start_room(R"({"name":"Fen Hall","delay":"5 s"})");
    const std::string brawl = own_ / "Fen Brawl.kxm";
    std::string       error;
    ASSERT_TRUE(fixture::write_map_archive(brawl, fixture::three_army_scenario(), {}, &error)) << error;

    console_ = net_connect(lan_test::loopback(), port_, 5000);
    ASSERT_GE(console_, 0);
    say(std::string(R"({"t":"hello","name":"Host","version":"Vantrell-v0.7.3-beta","sim":24,"password":")") +
        kPassword + R"(","key":"k"})");
    // Ann first, so that she is the first seated and makes the game.
    start_copy("Ann", data());
    ASSERT_TRUE(hear_until([&](const PortJson&) { return device_number("Ann") != 0; }, 120)) << said();
    start_copy("Bo", data() + "second/");
    ASSERT_TRUE(hear_until([&](const PortJson&) { return device_number("Bo") != 0; }, 120)) << said();
    // Cy watches the room's live match as soon as there is one.
    const std::string watcher = data() + "watcher/";
    start_copy("Cy", watcher, {"--lan-watch"});
    ASSERT_TRUE(hear_until([&](const PortJson&) { return device_number("Cy") != 0; }, 120)) << said();

    // A new match seats everybody in the room; the map gives it three seats, the third a computer's.
    say(R"({"t":"newmatch","name":"Fen Brawl"})");
    ASSERT_TRUE(hear_until([](const PortJson& s) { return json_count(json_member(s, "matches")) == 1; }, 30))
        << said();
    say(R"({"t":"match","match":1,"map":)" + seat_match::json_text(brawl) +
        R"(,"mapName":"Fen Brawl","players":3,"name":"Fen Brawl"})");
    // Cy took the third seat as the last to come; a computer has it, and Ann and Bo keep theirs.
    say(R"({"t":"slot","match":1,"slot":2,"owner":"computer"})");
    say(R"({"t":"slot","match":1,"slot":0,"owner":"player","dev":)" + std::to_string(device_number("Ann")) +
        "}");
    say(R"({"t":"slot","match":1,"slot":1,"owner":"player","dev":)" + std::to_string(device_number("Bo")) +
        "}");
    say(R"({"t":"start","match":1,"force":true})");

    // Played to its end: the match "ended" with a result, its replay written from the copies' feed.
    const auto ended = [](const PortJson& s) {
        const PortJson* match = find_named(json_member(s, "matches"), "state", "ended");
        return match != nullptr && !json_string_or(json_member(*match, "result"), "").empty();
    };
    ASSERT_TRUE(hear_until(ended, 300)) << said() << "\n--- the room's state\n" << json_write(state_);
    // The watcher, 5 s behind, comes to the end and shows it over for 5 s before it leaves. Each line is
    // seen within a poll of its writing, so the two sightings lie at most a poll's slack short of the 5 s.
    // The room's own end is no measure: under load the players may tell their result after the watcher
    // came to its end.
    const auto watcher_wrote = [&](const std::string& line) {
        return lan_test::poll_until(
            [&] { return read_text(watcher + "vantrell_lan.log").find(line) != std::string::npos; }, 120000);
    };
    ASSERT_TRUE(watcher_wrote("feed: match 1: at its end, frame ")) << said();
    const auto at_end = std::chrono::steady_clock::now();
    ASSERT_TRUE(watcher_wrote("feed: match 1: shown to its end; left\n")) << said();
    EXPECT_GE(std::chrono::steady_clock::now() - at_end, std::chrono::milliseconds(4500))
        << "the end shown for less than its 5 s" << said();
    ASSERT_TRUE(lan_test::poll_until(
        [&] { return room_log().find("match 1: its replay is ") != std::string::npos; }, 60000))
        << said();
    const PortJson*   match  = find_named(json_member(state_, "matches"), "state", "ended");
    const std::string result = json_string_or(json_member(*match, "result"), "");

    // Each copy made or joined the game, played it to its end and told its result; the room's is the
    // first of them, in the copy's own words.
    std::vector<std::string> told;
    for (const auto& [name, folder] : std::vector(copies_.begin(), copies_.begin() + 2)) {
        SCOPED_TRACE(name);
        const std::string lan = read_text(folder + "vantrell_lan.log");
        EXPECT_NE(lan.find(name == "Ann" ? "lobby: made the room's match Fen Brawl\n"
                                         : "lobby: joined the room's match\n"),
                  std::string::npos)
            << said();
        const size_t at = lan.find("lobby: the game ended: ");
        ASSERT_NE(at, std::string::npos) << said();
        const std::string word = lan.substr(at + 23, lan.find('\n', at) - at - 23);
        told.push_back(name + " " + word);
        EXPECT_TRUE(word == "won" || word == "lost") << word;
        EXPECT_EQ(lan.find("out of step"), std::string::npos) << said();
    }
    EXPECT_TRUE(result == told[0] || result == told[1]) << result << said();
    EXPECT_FALSE(told[0].ends_with(" won") && told[1].ends_with(" won"))
        << "no two players of a melee both win";

    // The room's host copy watched the match from its feed without delay, played it to its last frame and
    // ended its process; the room held its state checks against the players' and found them the same.
    const std::string copy_folder = room_folder() + "lan/copy1/";
    const auto        copy_said   = [&] {
        return said() + "\n--- the host copy's lan log\n" + read_text(copy_folder + "vantrell_lan.log") +
               "\n--- its start-up log\n" + read_text(copy_folder + "vantrell_startup.log");
    };
    ASSERT_TRUE(lan_test::poll_until(
        [&] { return room_log().find("match 1: its copy has ended, ") != std::string::npos; }, 120000))
        << copy_said();
    const std::string copy_lan = read_text(copy_folder + "vantrell_lan.log");
    for (const std::string line :
         {"feed: match 1: the room's copy\n", "feed: match 1: watching, 0 s behind\n",
          "feed: match 1: playing from frame ", "feed: match 1: the copy has played it to its end, frame "}) {
        EXPECT_NE(copy_lan.find(line), std::string::npos) << line << copy_said();
    }
    EXPECT_NE(read_text(copy_folder + "vantrell_startup.log").find("code 0"), std::string::npos)
        << copy_said();
    // Its process ended as cleanly as it said: nothing (a sanitizer's report of memory it left) turned the
    // exit into a failure after the log's last line.
    EXPECT_NE(room_log().find("match 1: its copy has ended, code 0\n"), std::string::npos) << copy_said();
    const auto copy_checked = [](const PortJson& s) {
        const PortJson* ended = find_named(json_member(s, "matches"), "state", "ended");
        return ended != nullptr && json_number_or(json_member(json_member(*ended, "copy"), "agreed"), 0) > 0;
    };
    EXPECT_TRUE(hear_until(copy_checked, 30)) << json_write(state_) << copy_said();
    if (const PortJson* ended = find_named(json_member(state_, "matches"), "state", "ended")) {
        EXPECT_EQ(json_number_or(json_member(json_member(*ended, "copy"), "differed"), -1), 0) << copy_said();
    }
    EXPECT_EQ(room_log().find("out of step"), std::string::npos) << copy_said();
    // Its pictures reached the console: each of a player's army, 192 x 108, whole. How many depends on how
    // long the game ran on the clock, so only that they came is asked here.
    // Its hidden window draws its screen for them: they show the map, not black.
    ASSERT_FALSE(pictures_.empty()) << copy_said();
    uint8_t brightest = 0;
    for (const std::vector<uint8_t>& block : pictures_) {
        PortLanReader r(block);
        r.u8();
        EXPECT_EQ(r.u32(), 1u);
        EXPECT_LT(r.u8(), 8) << "a player's slot";
        r.text();
        EXPECT_EQ(r.u16(), 192);
        EXPECT_EQ(r.u16(), 108);
        EXPECT_EQ(r.u32(), 62208u);
        const std::vector<uint8_t> rgb = r.bytes(62208);
        EXPECT_EQ(rgb.size(), 62208u);
        EXPECT_FALSE(r.overflow());
        for (const uint8_t value : rgb) {
            brightest = std::max(brightest, value);
        }
    }
    EXPECT_GE(brightest, 48) << "the host copy's pictures are black";

    // The watcher asked for the live match, began 5 s behind, played it to the players' end and left it;
    // then it withdrew its watch.
    const auto        watcher_said = [&] { return said() + "\n--- the room's state\n" + json_write(state_); };
    const std::string watched      = read_text(watcher + "vantrell_lan.log");
    for (const std::string line : {"feed: match 1: asked to watch\n", "feed: match 1: watching, 5 s behind\n",
                                   "feed: match 1: playing from frame "}) {
        EXPECT_NE(watched.find(line), std::string::npos) << line << watcher_said();
    }
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            return read_text(watcher + "vantrell_lan.log").find("feed: match 1: no longer watching\n") !=
                   std::string::npos;
        },
        60000))
        << watcher_said();
    // Its final state is the players': every frame it played hashes as the same frame of the players'
    // game, its last that of the player who played on longest.
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            return !hashes_of(watcher).empty() && !hashes_of(data()).empty() &&
                   !hashes_of(data() + "second/").empty();
        },
        60000))
        << watcher_said();
    const std::vector<std::string>  seen = hashes_of(watcher);
    std::vector<std::string>        ann  = hashes_of(data());
    std::vector<std::string>        bo   = hashes_of(data() + "second/");
    const std::vector<std::string>& most = ann.size() >= bo.size() ? ann : bo;
    ASSERT_LE(seen.size(), most.size()) << "the watcher played past the players' end";
    for (const std::vector<std::string>* player : {&ann, &bo}) {
        const size_t both = std::min(seen.size(), player->size());
        EXPECT_TRUE(
            std::equal(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(both), player->begin()))
            << "the watched game went another way within the first " << both << " frames";
    }
    EXPECT_EQ(seen.back(), most[seen.size() - 1]) << "at frame " << seen.size();
    EXPECT_GT(seen.size() * 10, most.size() * 9) << "the watcher stopped well short of the end";
    // The room held the watcher's state checks against the players' and found them the same.
    const auto watch_checked = [](const PortJson& s) {
        const PortJson* ended = find_named(json_member(s, "matches"), "state", "ended");
        return ended != nullptr &&
               json_number_or(json_member(json_member(*ended, "watchHashes"), "agreed"), 0) > 0;
    };
    EXPECT_TRUE(hear_until(watch_checked, 30)) << watcher_said();
    if (const PortJson* ended = find_named(json_member(state_, "matches"), "state", "ended")) {
        EXPECT_EQ(json_number_or(json_member(json_member(*ended, "watchHashes"), "differed"), -1), 0)
            << watcher_said();
    }
    EXPECT_EQ(room_log().find("out of step"), std::string::npos) << watcher_said();
    EXPECT_NE(room_log().find("room: Cy is watching Fen Brawl.\n"), std::string::npos) << watcher_said();

    // The room's log tells the launch, the start with both players, and the end.
    const std::string logged = room_log();
    for (const std::string line :
         {"room: match 1 (Fen Brawl) launched on Fen Brawl; Ann makes the game\n",
          "room: Fen Brawl started: Ann, Bo.\n", "room: match 1: its copy is in\n"}) {
        EXPECT_NE(logged.find(line), std::string::npos) << line << said();
    }
    EXPECT_EQ(logged.find("did not start"), std::string::npos) << said();
    // The replay is an ordinary one of the program, under the room's name, with the game's frames.
    const size_t      at   = logged.find("match 1: its replay is ");
    const std::string rest = logged.substr(at + 23, logged.find('\n', at) - at - 23);
    const std::string path = rest.substr(0, rest.rfind(" ("));
    EXPECT_EQ(path.rfind(room_folder() + "maps/replays/Fen Hall/Fen Brawl ", 0), 0u) << path;
    EXPECT_TRUE(plat::file_exists(path)) << path;
    EXPECT_EQ(rest.find(" (0 frames)"), std::string::npos) << rest;
    // Played by the program, it is the players' game: every frame hashes as theirs, to the last state of
    // the player who played on longest.
    const std::string replayer = data() + "replayer/";
    ASSERT_TRUE(plat::create_directories(replayer));
    const pid_t replaying =
        seat_match::start_hidden_copy({"--data", replayer, "--install", "classic", "--install-folder",
                                       map(""), "--replay", path, "--state-hashes", replayer + "hashes.txt"},
                                      replayer + "copy.out");
    EXPECT_EQ(test_support::child_exit_code(replaying, {replayer + "copy.out"}, 120), 0)
        << read_text(replayer + "copy.out");
    const std::vector<std::string> replayed = hashes_of(replayer);
    ASSERT_FALSE(replayed.empty()) << read_text(replayer + "copy.out");
    ASSERT_EQ(replayed.size(), most.size()) << "the room's replay is not as long as the players' game";
    EXPECT_TRUE(replayed == most) << "the room's replay went another way than the players' game";

    // The room stops at SIGTERM with nothing of its own left running.
    ASSERT_EQ(test_support::signal_child(room_, SIGTERM), 0);
    EXPECT_EQ(test_support::child_exit_code(room_, {room_folder() + "vantrell_lan.log"}, 60), 0) << said();
    running_.erase(running_.begin());
    // Its copy of the match is gone: no process runs from the copy's data folder.
    for (const plat::DirEntry& entry : plat::list_directory("/proc")) {
        if (std::atoi(entry.name.c_str()) > 0) {
            EXPECT_EQ(proc_text("/proc/" + entry.name + "/cmdline").find(copy_folder), std::string::npos)
                << entry.name;
        }
    }
}

}  // namespace
