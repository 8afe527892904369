// A room's match played by the program itself: `vantrell --join` on the demo install, no window, is the seat
// of a room that this test plays (a loopback listener: the welcome, the map file, the creating copy's
// launch) with the match's relay beside it, a real one as the room makes it. The copy makes the game at the
// relay, leaves its main menu for the classic lobby, which fills the computer's slot, gives it its race and
// starts the game by itself; the fight map plays to its end and the room hears the copy's result.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay.h"
#include "port/lan/port_seat.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/data_folder.h"
#include "tests/support/installed_program.h"

namespace {

using test_support::file_text;

constexpr uint32_t    kRelayGame  = 0x7A11;
constexpr const char* kRelayToken = "fen-token";

class SeatMatchProgram : public test_support::InstalledProgramTest {
protected:
    void SetUp() override { net_startup(); }
    void TearDown() override {
        if (copy_ > 0) {
            ::kill(copy_, SIGKILL);
            ::waitpid(copy_, nullptr, 0);
        }
        lan_test::poll_until([] { return net_connection_count() == 0; }, 1000);
        net_shutdown();
    }

    // The program as a seat of the room on `port`, its output kept in files, running on beside the test.
    void start_copy(uint16_t port) {
        std::vector<std::string> args = {VANTRELL_PROGRAM, "--data",  data(),
                                         "--install",      "classic", "--install-folder",
                                         install(),        "--join",  "127.0.0.1:" + std::to_string(port),
                                         "--lan-name",     "Ann"};
        const std::string        out  = tmp_.path() + "copy.out";
        copy_                         = ::fork();
        if (copy_ == 0) {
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
    }
    std::string        install() const { return map(""); }
    static std::string map_path() { return map("maps/demo/(2)Fen Skirmish.kxm"); }
    std::string        lan_log() const { return log("vantrell_lan.log"); }
    std::string        said() const {
               return "\n--- lan log\n" + lan_log() + "\n--- front log\n" + log("vantrell_front.log") +
                      "\n--- output\n" + file_text(tmp_.path() + "copy.out");
    }
    void send(const std::string& text) {
        net_send_frame(room_, kSeatMessageFrame, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }

    // The relay's log lines of this process go to a data folder of its own, not the copy's.
    test_support::TestDataFolder relay_data_;
    pid_t                        copy_ = -1;
    int32_t                      room_ = -1;
};

TEST_F(SeatMatchProgram, TheCreatingCopyMakesTheGameStartsItFromTheLobbyAndTellsTheRoomItsResult) {
    uint16_t       room_port  = 0;
    const int32_t  listener   = net_listen_loopback(room_port);
    const uint16_t relay_port = lan_test::free_port();
    const int32_t  relay_in   = net_listen(relay_port, kListenFramed);
    ASSERT_GE(listener, 0);
    ASSERT_GE(relay_in, 0);
    PortRelayGame relay = relay_create(kRelayGame, kRelayToken, "match 7");
    start_copy(room_port);

    const auto               until = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    std::vector<std::string> heard;
    bool                     launched = false;
    std::string              result;
    while (result.empty() && std::chrono::steady_clock::now() < until) {
        net_poll();
        if (room_ < 0 && (room_ = net_accept(listener)) >= 0) {
            send(R"({"t":"welcome","you":2})");
        }
        if (const int32_t fresh = net_accept(relay_in); fresh >= 0) {
            uint8_t              type = 0;
            std::vector<uint8_t> payload;
            lan_test::poll_until([&] { return net_read_frame(fresh, type, payload); }, 5000);
            relay_first_frame(relay, fresh, type, payload);
        }
        relay_tick(relay);
        uint8_t              type = 0;
        std::vector<uint8_t> payload;
        while (room_ >= 0 && net_read_frame(room_, type, payload)) {
            heard.emplace_back(payload.begin(), payload.end());
            if (heard.back().rfind(R"({"t":"result")", 0) == 0) {
                result = heard.back();
            }
            // Once the seat said hello: the match's map, then the creating copy's launch.
            if (!launched && heard.back().find(R"("t":"hello")") != std::string::npos) {
                launched = true;
                std::vector<uint8_t> map;
                ASSERT_TRUE(plat::read_file(map_path(), map));
                PortLanWriter w;
                w.text("Fen Skirmish.kxm").u32(static_cast<uint32_t>(map.size())).bytes(map);
                net_send_frame(room_, kSeatMapFrame, w.take());
                send(R"({"t":"launch","role":"create","match":7,"mapName":"Fen Skirmish","token":")" +
                     std::string(kRelayToken) + R"(","game":)" + std::to_string(kRelayGame) + R"(,"port":)" +
                     std::to_string(relay_port) +
                     R"(,"race":0,"humans":1,"speedN":6,"seats":[{"kind":"player","name":"Ann","race":0},)"
                     R"({"kind":"computer","race":2}]})");
            }
        }
        net_wait(2);
    }
    ASSERT_TRUE(launched) << said();
    ASSERT_FALSE(result.empty()) << said();
    EXPECT_TRUE(result == R"({"t":"result","text":"Ann won"})" ||
                result == R"({"t":"result","text":"Ann lost"})")
        << result;
    const std::string lan = lan_log();
    for (const char* line : {"lobby: made the room's match Fen Skirmish\n",
                             "lobby: started the room's match\n", "lobby: the game ended: "}) {
        EXPECT_NE(lan.find(line), std::string::npos) << line << said();
    }
    EXPECT_NE(log("vantrell_front.log").find("room: the match's lobby opens "), std::string::npos) << said();
    bool frames = false;
    for (const std::string& m : heard) {
        frames = frames || m.rfind(R"({"t":"status","frame":)", 0) == 0;
    }
    EXPECT_TRUE(frames) << "the game's frames reached the room";
    EXPECT_EQ(relay.differed_count, 0u);
    std::printf("the room heard %s after %u agreed state checks\n", result.c_str(), relay.agreed_count);
    net_close_listener(listener);
    net_close_listener(relay_in);
    relay_destroy(relay);
}

}  // namespace
