// A room's match played by the program itself: `vantrell --join` on the demo install, no window, is the seat
// of a room that this test plays (a loopback listener: the welcome, the map file, the launches) with the
// match's relay beside it, a real one as the room makes it. The creating copy makes the game at the relay and
// leaves its main menu for the classic lobby, which fills the computer's slot, gives it its race and starts
// the game by itself; the fight map plays to its end and the room hears the copy's result. The room's part
// takes more seats, each other one launched to join once the relay has the game: two copies seated in one
// match play it to its end in lock step and each tells the room its result.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay.h"
#include "port/lan/port_seat.h"
#include "port/lan/port_seat_feed.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/data_folder.h"
#include "tests/support/installed_program.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"

namespace {

using test_support::file_text;

constexpr uint32_t    kRelayGame  = 0x7A11;
constexpr const char* kRelayToken = "fen-token";

// One copy as the room sees it: its folder, its connection, what it said.
struct Seat {
    Seat(std::string n, std::string f) : name(std::move(n)), folder(std::move(f)) {}
    std::string              name;
    std::string              folder;
    int32_t                  connection = -1;
    bool                     launched   = false;
    std::string              result;
    std::vector<std::string> heard;
    // The feed blocks of its record, in the order they came.
    std::vector<std::vector<uint8_t>> feed;
};

class SeatMatchProgram : public test_support::InstalledProgramTest {
protected:
    void SetUp() override { net_startup(); }
    void TearDown() override {
        for (const pid_t pid : copies_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        lan_test::poll_until([] { return net_connection_count() == 0; }, 1000);
        net_shutdown();
    }

    // The program as a seat of the room on `port` with its own data folder, its output kept there, running
    // on beside the test.
    void start_copy(uint16_t port, const Seat& seat) {
        std::vector<std::string> args = {VANTRELL_PROGRAM, "--data",  seat.folder,
                                         "--install",      "classic", "--install-folder",
                                         map(""),          "--join",  "127.0.0.1:" + std::to_string(port),
                                         "--lan-name",     seat.name};
        ASSERT_TRUE(plat::create_directories(seat.folder));
        const std::string out = seat.folder + "copy.out";
        const pid_t       pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::setenv("VANTRELL_WINDOW", "hidden", 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            ::unsetenv("VANTRELL_PATH_BUDGET");
            std::vector<char*> argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        copies_.push_back(pid);
    }
    static std::string said(const Seat& seat) {
        return "\n--- " + seat.name + "'s lan log\n" + file_text(seat.folder + "vantrell_lan.log") +
               "\n--- front log\n" + file_text(seat.folder + "vantrell_front.log") + "\n--- output\n" +
               file_text(seat.folder + "copy.out");
    }
    static void send(const Seat& seat, const std::string& text) {
        net_send_frame(seat.connection, kSeatMessageFrame, reinterpret_cast<const uint8_t*>(text.data()),
                       text.size());
    }
    std::string launch(const char* role, const std::string& members) const {
        return std::string(R"({"t":"launch","role":")") + role + R"(","match":7,"mapName":")" + map_name_ +
               R"(","token":")" + kRelayToken + R"(","game":)" + std::to_string(kRelayGame) + R"(,"port":)" +
               std::to_string(relay_port_) + R"(,"speedN":6,)" + members + "}";
    }

    // Plays the room until every seat sent its result or the time is up: welcomes each copy that says
    // hello, sends the creating copy (the first seat) the map and its launch once every copy is in, and each
    // other copy its join launch once the relay has the game, with the game's name and statistics as the
    // creating copy gave them.
    void play_room(std::vector<Seat>& seats, const std::vector<std::string>& launch_members) {
        uint16_t      room_port = 0;
        const int32_t listener  = net_listen_loopback(room_port);
        relay_port_             = lan_test::free_port();
        const int32_t relay_in  = net_listen(relay_port_, kListenFramed);
        ASSERT_GE(listener, 0);
        ASSERT_GE(relay_in, 0);
        relay_ = relay_create(kRelayGame, kRelayToken, "match 7");
        for (const Seat& seat : seats) {
            start_copy(room_port, seat);
        }
        const auto           until = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        std::vector<int32_t> strangers;
        const auto           all = [&](auto&& done) { return std::all_of(seats.begin(), seats.end(), done); };
        while (!all([](const Seat& s) { return !s.result.empty(); }) &&
               std::chrono::steady_clock::now() < until) {
            net_poll();
            if (const int32_t fresh = net_accept(listener); fresh >= 0) {
                strangers.push_back(fresh);
            }
            if (const int32_t fresh = net_accept(relay_in); fresh >= 0) {
                uint8_t              type = 0;
                std::vector<uint8_t> payload;
                lan_test::poll_until([&] { return net_read_frame(fresh, type, payload); }, 5000);
                relay_first_frame(relay_, fresh, type, payload);
            }
            relay_tick(relay_);
            // A new connection is the seat whose hello names it.
            for (auto it = strangers.begin(); it != strangers.end();) {
                uint8_t              type = 0;
                std::vector<uint8_t> payload;
                if (!net_read_frame(*it, type, payload)) {
                    ++it;
                    continue;
                }
                const std::string hello(payload.begin(), payload.end());
                for (Seat& seat : seats) {
                    if (hello.find("\"name\":\"" + seat.name + "\"") != std::string::npos) {
                        seat.connection = *it;
                        send(seat,
                             R"({"t":"welcome","you":)" + std::to_string(&seat - seats.data() + 2) + "}");
                    }
                }
                it = strangers.erase(it);
            }
            for (size_t i = 0; i < seats.size(); ++i) {
                Seat&                seat = seats[i];
                uint8_t              type = 0;
                std::vector<uint8_t> payload;
                while (seat.connection >= 0 && net_read_frame(seat.connection, type, payload)) {
                    if (type == kSeatFeedFrame) {
                        seat.feed.push_back(std::move(payload));
                        payload = {};
                        continue;
                    }
                    seat.heard.emplace_back(payload.begin(), payload.end());
                    if (seat.heard.back().rfind(R"({"t":"result")", 0) == 0) {
                        seat.result = seat.heard.back();
                    }
                }
            }
            Seat& creator = seats[0];
            if (!creator.launched && all([](const Seat& s) { return s.connection >= 0; })) {
                creator.launched = true;
                std::vector<uint8_t> map_bytes;
                ASSERT_TRUE(plat::read_file(map_file_, map_bytes));
                PortLanWriter w;
                w.text(map_name_ + ".kxm").u32(static_cast<uint32_t>(map_bytes.size())).bytes(map_bytes);
                net_send_frame(creator.connection, kSeatMapFrame, w.take());
                send(creator, launch("create", launch_members[0]));
            }
            for (size_t i = 1; i < seats.size() && relay_.made; ++i) {
                if (!seats[i].launched) {
                    seats[i].launched = true;
                    send(seats[i],
                         launch("join", R"("name":)" + json_text(relay_.game.game_name) + R"(,"stats":)" +
                                            json_text(relay_.game.statistics) + "," + launch_members[i]));
                }
            }
            net_wait(2);
        }
        net_close_listener(listener);
        net_close_listener(relay_in);
    }
    static std::string json_text(const std::string& text) {
        std::string out = "\"";
        for (const char c : text) {
            if (c == '"' || c == '\\') {
                out += '\\';
            }
            if (static_cast<unsigned char>(c) < 32) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                out += escaped;
                continue;
            }
            out += c;
        }
        return out + "\"";
    }
    // The copy's feed as the room took it: one beginning that a replay can be made of, commands blocks
    // whose offsets chain and whose frames never go back, and one end that counts every byte sent, all of
    // match 7 and before its result.
    static void expect_whole_record(const Seat& seat) {
        ASSERT_GE(seat.feed.size(), 3u) << said(seat);
        uint32_t sent = 0, frame = 0;
        for (size_t i = 0; i < seat.feed.size(); ++i) {
            PortLanReader r(seat.feed[i]);
            const uint8_t kind = r.u8();
            EXPECT_EQ(r.u32(), 7u);
            if (i == 0) {
                ASSERT_EQ(kind, kFeedBeginning);
                const uint32_t magic = r.u32();
                EXPECT_TRUE(magic == kFeedMagicOwn || magic == kFeedMagicClassic);
                EXPECT_EQ(payload_get_blob(r).size(), kFeedHeaderBytes);
                EXPECT_FALSE(payload_get_blob(r).empty()) << "the map";
                const std::vector<uint8_t> extension = payload_get_blob(r);
                EXPECT_EQ(extension.empty(), magic == kFeedMagicClassic);
                EXPECT_FALSE(r.overflow());
            } else if (i + 1 < seat.feed.size()) {
                ASSERT_EQ(kind, kFeedCommands) << "block " << i;
                EXPECT_EQ(r.u32(), sent) << "block " << i;
                const uint32_t at = r.u32();
                EXPECT_GE(at, frame);
                frame = at;
                sent += static_cast<uint32_t>(r.bytes(r.u32()).size());
                EXPECT_FALSE(r.overflow());
                EXPECT_EQ(r.left(), 0u);
            } else {
                ASSERT_EQ(kind, kFeedEnd);
                const uint32_t end_frame = r.u32();
                EXPECT_GE(end_frame, frame) << "the end frame";
                EXPECT_GT(end_frame, 0u);
                EXPECT_EQ(r.u32(), sent);
                r.u32();
                const std::vector<uint8_t> header = payload_get_blob(r);
                ASSERT_EQ(header.size(), kFeedHeaderBytes);
                // The final header counts the game's frames (at offset 1), as its replay does.
                PortLanReader count(header.data() + 1, 4);
                EXPECT_EQ(count.u32(), end_frame);
                payload_get_blob(r);
                EXPECT_FALSE(r.overflow());
            }
        }
    }
    static bool status_reported(const Seat& seat) {
        return std::any_of(seat.heard.begin(), seat.heard.end(),
                           [](const std::string& m) { return m.rfind(R"({"t":"status","frame":)", 0) == 0; });
    }

    // The relay's log lines of this process go to a data folder of its own, not the copies'.
    test_support::TestDataFolder relay_data_;
    std::vector<pid_t>           copies_;
    PortRelayGame                relay_;
    uint16_t                     relay_port_ = 0;
    std::string                  map_name_   = "Fen Skirmish";
    std::string                  map_file_   = map("maps/demo/(2)Fen Skirmish.kxm");
};

TEST_F(SeatMatchProgram, TheCreatingCopyFillsTheComputersSlotStartsTheGameAndTellsTheRoomItsResult) {
    std::vector<Seat> seats = {{"Ann", data()}};
    play_room(seats, {R"("race":0,"humans":1,"seats":[{"kind":"player","name":"Ann","race":0},)"
                      R"({"kind":"computer","race":2}])"});
    ASSERT_TRUE(seats[0].launched) << said(seats[0]);
    ASSERT_FALSE(seats[0].result.empty()) << said(seats[0]);
    EXPECT_TRUE(seats[0].result == R"({"t":"result","text":"Ann won"})" ||
                seats[0].result == R"({"t":"result","text":"Ann lost"})")
        << seats[0].result;
    const std::string lan = file_text(data() + "vantrell_lan.log");
    for (const char* line : {"lobby: made the room's match Fen Skirmish\n",
                             "lobby: started the room's match\n", "lobby: the game ended: "}) {
        EXPECT_NE(lan.find(line), std::string::npos) << line << said(seats[0]);
    }
    EXPECT_NE(log("vantrell_front.log").find("room: the match's lobby opens "), std::string::npos)
        << said(seats[0]);
    EXPECT_TRUE(status_reported(seats[0])) << "the game's frames reached the room";
    EXPECT_EQ(relay_.differed_count, 0u);
    std::printf("the room heard %s\n", seats[0].result.c_str());
    expect_whole_record(seats[0]);
    relay_destroy(relay_);
}

TEST_F(SeatMatchProgram, TwoCopiesSeatedInOneMatchPlayItToItsEndAndEachTellsTheRoomItsResult) {
    // Two players and a computer on a melee map of three starts: the joining copy has only the map file its
    // lobby brought, and still places both players on the starts the creating copy places them on.
    test_support::TempFolder maps;
    map_name_ = "Fen Brawl";
    map_file_ = maps / "brawl.kxm";
    std::string error;
    ASSERT_TRUE(fixture::write_map_archive(map_file_, fixture::three_army_scenario(), {}, &error)) << error;
    std::vector<Seat> seats = {{"Ann", data()}, {"Bo", data() + "second/"}};
    const std::string match = R"("humans":2,"seats":[{"kind":"player","name":"Ann","race":0},)"
                              R"({"kind":"player","name":"Bo","race":1},{"kind":"computer","race":2}])";
    play_room(seats, {R"("race":0,)" + match, R"("race":1,)" + match});
    for (const Seat& seat : seats) {
        SCOPED_TRACE(seat.name);
        ASSERT_TRUE(seat.launched) << said(seat);
        ASSERT_FALSE(seat.result.empty()) << said(seat);
        EXPECT_TRUE(seat.result == R"({"t":"result","text":")" + seat.name + R"( won"})" ||
                    seat.result == R"({"t":"result","text":")" + seat.name + R"( lost"})")
            << seat.result;
        const std::string lan = file_text(seat.folder + "vantrell_lan.log");
        const char*       way = &seat == &seats[0] ? "lobby: made the room's match Fen Brawl\n"
                                                   : "lobby: joined the room's match\n";
        for (const char* line : {way, "lobby: the game ended: "}) {
            EXPECT_NE(lan.find(line), std::string::npos) << line << said(seat);
        }
        EXPECT_EQ(file_text(seat.folder + "copy.out").find("seating: "), std::string::npos) << said(seat);
        EXPECT_TRUE(status_reported(seat)) << "the game's frames reached the room";
    }
    EXPECT_NE(file_text(seats[0].folder + "vantrell_lan.log").find("lobby: started the room's match\n"),
              std::string::npos);
    EXPECT_LE(std::count_if(seats.begin(), seats.end(),
                            [](const Seat& s) { return s.result.find(" won\"") != std::string::npos; }),
              1)
        << "no two players of a melee game both win";
    EXPECT_EQ(relay_.differed_count, 0u) << "the copies played in lock step";
    relay_destroy(relay_);
}

}  // namespace
