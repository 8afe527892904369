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
#include <memory>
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
#include "tests/port/start/seat_match_room.h"
#include "tests/support/build_paths.h"
#include "tests/support/data_folder.h"
#include "tests/support/installed_program.h"
#include "tests/support/process_signal.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"

namespace {

using test_support::read_text;

constexpr uint32_t    kRelayGame  = 0x7A11;
constexpr const char* kRelayToken = "fen-token";

// A copy of the program: its name and its data folder.
struct Copy {
    std::string name;
    std::string folder;
};
using seat_match::RoomSeat;
using seat_match::ScriptedRoom;

class SeatMatchProgram : public test_support::InstalledProgramTest {
protected:
    void SetUp() override { net_startup(); }
    void TearDown() override {
        for (const pid_t pid : copies_) {
            test_support::signal_child(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        room_.reset();
        lan_test::poll_until([] { return net_connection_count() == 0; }, 1000);
        net_shutdown();
    }

    // The program as a seat of the room on `port` with its own data folder, its output kept there, running
    // on beside the test.
    void start_copy(uint16_t port, const Copy& copy) {
        ASSERT_TRUE(plat::create_directories(copy.folder));
        copies_.push_back(seat_match::start_hidden_copy(
            {"--data", copy.folder, "--install", "classic", "--install-folder", map(""), "--join",
             "127.0.0.1:" + std::to_string(port), "--lan-name", copy.name},
            copy.folder + "copy.out"));
    }
    static std::string said(const Copy& copy) {
        return "\n--- " + copy.name + "'s lan log\n" + read_text(copy.folder + "vantrell_lan.log") +
               "\n--- front log\n" + read_text(copy.folder + "vantrell_front.log") + "\n--- output\n" +
               read_text(copy.folder + "copy.out");
    }

    // Plays the room for these copies until every one sent its result or four minutes have gone.
    const std::vector<RoomSeat>& play_room(const std::vector<Copy>& copies,
                                           std::vector<std::string> members) {
        seat_match::RoomMatchScript script{7,         kRelayGame, kRelayToken,       map_name_,
                                           map_file_, {},         std::move(members)};
        for (const Copy& copy : copies) {
            script.seat_names.push_back(copy.name);
        }
        room_ = std::make_unique<ScriptedRoom>(std::move(script));
        EXPECT_TRUE(room_->listening());
        for (const Copy& copy : copies) {
            start_copy(room_->port(), copy);
        }
        room_->play_until_results(240);
        return room_->seats();
    }
    // The copy's feed as the room took it: one beginning that a replay can be made of, commands blocks
    // whose offsets chain and whose frames never go back, and one end that counts every byte sent, all of
    // match 7 and before its result.
    static void expect_whole_record(const RoomSeat& seat, const Copy& copy) {
        ASSERT_GE(seat.feed.size(), 3u) << said(copy);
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
    // The relay's log lines of this process go to a data folder of its own, not the copies'.
    test_support::TestDataFolder  relay_data_;
    std::vector<pid_t>            copies_;
    std::unique_ptr<ScriptedRoom> room_;
    std::string                   map_name_ = "Fen Skirmish";
    std::string                   map_file_ = map("maps/demo/(2)Fen Skirmish.kxm");
};

TEST_F(SeatMatchProgram, TheCreatingCopyFillsTheComputersSlotStartsTheGameAndTellsTheRoomItsResult) {
    const Copy                   ann = {"Ann", data()};
    const std::vector<RoomSeat>& seats =
        play_room({ann}, {R"("race":0,"humans":1,"seats":[{"kind":"player",)"
                          R"("name":"Ann","race":0},{"kind":"computer","race":2}])"});
    ASSERT_TRUE(seats[0].launched) << said(ann);
    ASSERT_FALSE(seats[0].result.empty()) << said(ann);
    EXPECT_TRUE(seats[0].result == R"({"t":"result","text":"Ann won"})" ||
                seats[0].result == R"({"t":"result","text":"Ann lost"})")
        << seats[0].result;
    const std::string lan = read_text(data() + "vantrell_lan.log");
    for (const char* line : {"lobby: made the room's match Fen Skirmish\n",
                             "lobby: started the room's match\n", "lobby: the game ended: "}) {
        EXPECT_NE(lan.find(line), std::string::npos) << line << said(ann);
    }
    const std::string front = log("vantrell_front.log");
    EXPECT_NE(front.find("room: the match's lobby opens "), std::string::npos) << said(ann);
    // A room's match is held for the countdown before its first frame, as a skirmish is.
    for (const char* line :
         {"intro: a room's match, held for its countdown\n", "intro: the game goes after "}) {
        EXPECT_NE(front.find(line), std::string::npos) << line << said(ann);
    }
    EXPECT_TRUE(ScriptedRoom::status_reported(seats[0])) << "the game's frames reached the room";
    EXPECT_EQ(room_->relay().differed_count, 0u);
    std::printf("the room heard %s\n", seats[0].result.c_str());
    expect_whole_record(seats[0], ann);
}

TEST_F(SeatMatchProgram, TwoCopiesSeatedInOneMatchPlayItToItsEndAndEachTellsTheRoomItsResult) {
    // Two players and a computer on a melee map of three starts: the joining copy has only the map file its
    // lobby brought, and still places both players on the starts the creating copy places them on.
    test_support::TempFolder maps;
    map_name_ = "Fen Brawl";
    map_file_ = maps / "brawl.kxm";
    std::string error;
    ASSERT_TRUE(fixture::write_map_archive(map_file_, fixture::three_army_scenario(), {}, &error)) << error;
    const std::vector<Copy>      copies = {{"Ann", data()}, {"Bo", data() + "second/"}};
    const std::string            match  = R"("humans":2,"seats":[{"kind":"player","name":"Ann","race":0},)"
                                          R"({"kind":"player","name":"Bo","race":1},{"kind":"computer","race":2}])";
    const std::vector<RoomSeat>& seats  = play_room(copies, {R"("race":0,)" + match, R"("race":1,)" + match});
    for (size_t i = 0; i < seats.size(); ++i) {
        const RoomSeat& seat = seats[i];
        const Copy&     copy = copies[i];
        SCOPED_TRACE(seat.name);
        ASSERT_TRUE(seat.launched) << said(copy);
        ASSERT_FALSE(seat.result.empty()) << said(copy);
        EXPECT_TRUE(seat.result == R"({"t":"result","text":")" + seat.name + R"( won"})" ||
                    seat.result == R"({"t":"result","text":")" + seat.name + R"( lost"})")
            << seat.result;
        const std::string lan = read_text(copy.folder + "vantrell_lan.log");
        const char*       way =
            i == 0 ? "lobby: made the room's match Fen Brawl\n" : "lobby: joined the room's match\n";
        for (const char* line : {way, "lobby: the game ended: "}) {
            EXPECT_NE(lan.find(line), std::string::npos) << line << said(copy);
        }
        EXPECT_EQ(read_text(copy.folder + "copy.out").find("seating: "), std::string::npos) << said(copy);
        EXPECT_NE(read_text(copy.folder + "vantrell_front.log")
                      .find("intro: a room's match, held for its countdown\n"),
                  std::string::npos)
            << said(copy);
        EXPECT_TRUE(ScriptedRoom::status_reported(seat)) << "the game's frames reached the room";
    }
    EXPECT_NE(read_text(copies[0].folder + "vantrell_lan.log").find("lobby: started the room's match\n"),
              std::string::npos);
    EXPECT_LE(std::count_if(seats.begin(), seats.end(),
                            [](const RoomSeat& s) { return s.result.find(" won\"") != std::string::npos; }),
              1)
        << "no two players of a melee game both win";
    EXPECT_EQ(room_->relay().differed_count, 0u) << "the copies played in lock step";
}

}  // namespace
