// A room's match seen as its player sees it: `vantrell --join` in a shown window on a virtual X server, on
// the GPU presenter (lavapipe), is the seat of a room this test plays on a thread of its own (a loopback
// listener: the welcome, the map file, the launch) with the match's relay beside it. From the launch until
// the game starts the window shows the start picture, black with the map's name, who plays and "Starting the
// match", and the keys the player presses meanwhile reach nothing beneath it: the game then starts.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay.h"
#include "port/lan/port_seat.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/start/seat_match_room.h"
#include "tests/support/child_leak_check.h"
#include "tests/support/data_folder.h"
#include "tests/support/gpu_device.h"
#include "tests/support/shown_program.h"

namespace {

constexpr uint32_t    kRelayGame   = 0x7A12;
constexpr const char* kRelayToken  = "marsh-token";
constexpr uint64_t    kStepLimitMs = 120000;

// A row band of the start picture, as its layer lays it out: the baseline a share of the window's height
// down plus design units (of a 1080-high window), the glyphs' height above it in the same units.
struct Band {
    float    baseline_share;
    float    baseline_units;
    float    height_units;
    uint32_t colour;
};
constexpr Band kTitle{0.46f, 0, 40, 0xFFFFFF};
constexpr Band kPlayers{0.46f, 52, 22, 0x9ECCF3};
constexpr Band kStarting{0.46f, 96, 17, 0x8A96A8};

bool near_colour(const uint8_t* c, uint32_t colour) {
    return std::abs(c[0] - int(colour >> 16 & 0xFF)) + std::abs(c[1] - int(colour >> 8 & 0xFF)) +
               std::abs(c[2] - int(colour & 0xFF)) <=
           40;
}
// A small text's glyphs blend into the black: a pixel is of the text's colour when it is a dimmer copy of
// it, each channel in the colour's proportion.
bool of_colour(const uint8_t* c, uint32_t colour) {
    const int r = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, b = colour & 0xFF;
    const int lit = c[0] + c[1] + c[2];
    if (lit < 120) {
        return false;
    }
    const int sum = r + g + b;
    return std::abs(c[0] * sum - r * lit) + std::abs(c[1] * sum - g * lit) + std::abs(c[2] * sum - b * lit) <=
           sum * lit / 8;
}
// The columns of the band holding the colour: the leftmost and rightmost, and the pixels counted.
struct Span {
    int left = -1, right = -1, pixels = 0;
};
Span span_of(const test_support::Picture& p, const Band& band) {
    const float u    = p.h / 1080.0f;
    const int   base = static_cast<int>(band.baseline_share * p.h + band.baseline_units * u);
    Span        s;
    for (int y = std::max(0, base - static_cast<int>(band.height_units * u)); y < std::min(p.h, base + 6);
         ++y) {
        for (int x = 0; x < p.w; ++x) {
            if (of_colour(p.at(x, y), band.colour)) {
                s.left  = s.left < 0 ? x : std::min(s.left, x);
                s.right = std::max(s.right, x);
                ++s.pixels;
            }
        }
    }
    return s;
}
// Whether the band holds a text of its colour centred across the window.
bool centred_text(const test_support::Picture& p, const Band& band) {
    const Span s = span_of(p, band);
    return s.pixels >= 20 && std::abs((s.left + s.right) / 2 - p.w / 2) <= p.w / 40;
}
// The start picture: black above and below its texts, the three texts centred in their bands.
bool is_start_picture(const test_support::Picture& p) {
    if (p.w == 0) {
        return false;
    }
    for (int y = 0; y < p.h * 3 / 10; y += 4) {
        for (int x = 0; x < p.w; x += 4) {
            if (!near_colour(p.at(x, y), 0x000000)) {
                return false;
            }
        }
    }
    return centred_text(p, kTitle) && centred_text(p, kPlayers) && centred_text(p, kStarting);
}

class SeatMatchShown : public test_support::ShownProgramTest {
protected:
    SeatMatchShown() : ShownProgramTest("1024x768x24") {}
    void SetUp() override {
        ShownProgramTest::SetUp();
        net_startup();
    }
    void TearDown() override {
        stop_ = true;
        if (room_thread_.joinable()) {
            room_thread_.join();
        }
        room_.reset();
        ShownProgramTest::TearDown();
        lan_test::poll_until([] { return net_connection_count() == 0; }, 1000);
        net_shutdown();
    }

    // The room on its own thread until the copy's result or `stop_`: welcomes the copy that says hello as
    // Ann, then sends it the map and its launch to create the match with one computer.
    void play_room(seat_match::ScriptedRoom& room) {
        while (!stop_) {
            room.pass();
            frame_ = seat_match::ScriptedRoom::status_frame(room.seats()[0]);
            if (room.every_result()) {
                stop_ = true;
            }
            net_wait(2);
        }
    }
    uint32_t    frame() const { return frame_; }
    std::string lan_log() const { return test_support::read_text(data_ + "vantrell_lan.log"); }

    test_support::ChildLeakCheckOff no_leak_check_;
    // The relay's log lines of this process go to a data folder of its own, not the copy's.
    test_support::TestDataFolder              relay_data_;
    std::thread                               room_thread_;
    std::atomic<bool>                         stop_{false};
    std::atomic<uint32_t>                     frame_{0};
    std::unique_ptr<seat_match::ScriptedRoom> room_;
};

TEST_F(SeatMatchShown, TheStartPictureShowsTheMapAndWhoPlaysAndTakesTheKeysUntilTheGameStarts) {
    test_support::pin_lavapipe();
    room_ = std::make_unique<seat_match::ScriptedRoom>(seat_match::RoomMatchScript{
        9,
        kRelayGame,
        kRelayToken,
        "Fen Skirmish",
        install_ + "/maps/demo/(2)Fen Skirmish.kxm",
        {"Ann"},
        {R"("race":0,"humans":1,"seats":[{"kind":"player","name":"Ann","race":0},{"kind":"computer","race":2}])"}});
    ASSERT_TRUE(room_->listening());
    start_program(
        {"--renderer", "gpu", "--join", "127.0.0.1:" + std::to_string(room_->port()), "--lan-name", "Ann"});
    room_thread_ = std::thread([this] { play_room(*room_); });

    // The picture shows from the launch to the game's start, a second or two: the window is polled from the
    // program's start.
    ASSERT_TRUE(wait_for_capture("the start picture", test_support::test_output_path("room-match-start.png"),
                                 120, is_start_picture, std::chrono::milliseconds(0),
                                 [this] { return said() + lan_log(); }));
    // Escape in the lobby beneath would leave the match; under the picture it reaches nothing. The game has
    // not set up when the key is sent, so the picture was still up.
    key("Escape");
    const bool before_game = startup_log().find("game rules: ") == std::string::npos;
    // The program's own words for the picture's texts.
    EXPECT_NE(front_log().find("room: made the room's match 9: Fen Skirmish, Ann and a computer\n"),
              std::string::npos)
        << front_log();

    // The lobby beneath went on to the game rather than leaving the match.
    ASSERT_TRUE(
        wait_until([&] { return startup_log().find("game rules: ") != std::string::npos; }, kStepLimitMs))
        << said() << lan_log();
    const std::string lan = lan_log();
    EXPECT_NE(lan.find("lobby: started the room's match\n"), std::string::npos) << lan;
    EXPECT_EQ(lan.find("lobby: left the room's match's lobby"), std::string::npos) << lan;
    EXPECT_TRUE(before_game) << "the key came after the game had set up";
    EXPECT_EQ(front_log().find("front: key "), std::string::npos) << front_log();

    // Nor did the key wait for the game beneath: the game plays on, its frames climbing at the room, with
    // no menu of the game's over it. (A game of a player who does nothing against a computer lasts many
    // minutes in a shown window, whose frames keep the game's pace: its end is not waited for.)
    const uint32_t after_key = frame();
    ASSERT_TRUE(wait_until([&] { return frame() > after_key + 500; }, kStepLimitMs)) << said() << lan_log();
    capture(test_support::test_output_path("room-match-playing.png"));
    EXPECT_EQ(lan_log().find("lobby: the game ended: "), std::string::npos) << lan_log();
}

}  // namespace
