// Watch in the room lobby against a real room run in the test's process on 127.0.0.1: this copy's seat joined
// as a guest, the program's own hooks between the screen and the seat, and the room's console on a link of
// the test's that turns watching off and on again through the room's settings. The room's match is made
// live in the room's own record, as its relay would once its players' game closed, and a player of it (a
// link of the test's) uploads the match's feed as a playing copy would: the room passes it on to the copy,
// whose screen then asks the front end to start the prepared game.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "port/base/port_front_log.h"
#include "port/base/port_json.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_watch.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "port/lan/port_seat_feed.h"
#include "port/room/port_room.h"
#include "port/room/port_room_matches.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_web.h"
#include "port/seat/port_lanwatch.h"
#include "port/start/port_lan_hooks.h"
#include "tests/port/front/lan_frame_texts.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"

namespace {

constexpr const char* kPassword   = "ember-gate-40";
constexpr const char* kKey        = "console-key";
constexpr int32_t     kDeadlineMs = 20000;

// The screen's clock in a test that runs it by hand.
uint64_t seat_clock = 0;

std::string front_lines;
void        note_front(const char* line) {
           front_lines += line;
           front_lines += "\n";
}

// The screen's frames as the front end runs them, the room taking its pass after each.
class RoomFrames : public test_support::KitFrames {
public:
    int32_t console = -1;

protected:
    bool offer_keys() override {
        lan_poll();
        lan_keys();
        return false;
    }
    void lay_out() override { lan_layout(); }
    void frame_done() override {
        room_pass();
        // What the room tells its console is read and let go, so that its link never backs up.
        lan_test::Frame frame;
        while (console >= 0 && net_read_frame(console, frame.type, frame.payload)) {
        }
        net_wait(1);
    }
};

class LanWatchRoom : public ::testing::Test {
protected:
    void SetUp() override {
        front_lines.clear();
        room_reset();
        web_reset(false);
        port_ = lan_test::free_port();
        ::setenv("VANTRELL_LAN_PORT", std::to_string(port_).c_str(), 1);
        // The room's web server on a port of its own, so that rooms of other tests do not meet it.
        uint16_t web = 0;
        do {
            web = lan_test::free_port();
        } while (web == port_);
        ::setenv("VANTRELL_LAN_WEB_PORT", std::to_string(web).c_str(), 1);
        ::setenv("VANTRELL_LAN_BIND", "127.0.0.1", 1);
        ASSERT_EQ(room_start(), -1);
        the_room().key      = kKey;
        the_room().password = kPassword;
        seat_set_identity({.lan_name = "Wren"});
        lan_screen_reset();
        install_lan_hooks();
        set_front_log_listener(&note_front);
        theme_palette()  = theme_designed_palette();
        ui_frame_input() = {};
        ui_layout_reset();
    }
    void TearDown() override {
        if (frames_.console >= 0) {
            net_close(frames_.console);
        }
        if (player_ >= 0) {
            net_close(player_);
        }
        unwatch_room_match();
        seat_leave();
        seat_take_notices();
        seat_set_identity({});
        set_lan_calls({});
        lan_screen_reset();
        set_front_log_listener(nullptr);
        set_ui_click_clock(nullptr);
        ui_frame_input() = {};
        ui_layout_reset();
        room_stop();
        room_reset();
        web_reset(false);
        net_shutdown();
        ::unsetenv("VANTRELL_LAN_PORT");
        ::unsetenv("VANTRELL_LAN_WEB_PORT");
        ::unsetenv("VANTRELL_LAN_BIND");
    }
    // Frames until `holds`, within the deadline.
    bool frames_until(const std::function<bool()>& holds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
        while (!holds()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            frames_.frame();
        }
        return true;
    }
    void say(const std::string& text) {
        net_send_frame(frames_.console, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(text.data()),
                       text.size());
    }
    void point_at(const char* name, uint32_t index) {
        const PortLayoutBox b = frames_.box(name, index);
        frames_.frame(b.x + b.w / 2, b.y + b.h / 2);
    }
    bool room_watching() const {
        const PortJson& watching = json_member(room_state_json(), "watching");
        return watching.kind == kJsonBool && watching.flag;
    }
    PortRoomDevice* me() const { return room_device(static_cast<uint32_t>(seat_device_id())); }

    // A player of the match on a link of the test's, seated and playing as the room's launch would leave
    // it; false when the room did not let it in.
    bool seat_player(uint32_t match) {
        player_ = net_connect(lan_test::loopback(), port_, 2000);
        if (player_ < 0) {
            return false;
        }
        const std::string hello = std::string(R"({"t":"hello","name":"Ann","version":")") + kSeatVersion +
                                  R"(","sim":)" + std::to_string(kSeatSimRevision) + R"(,"password":")" +
                                  kPassword + "\"}";
        net_send_frame(player_, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(hello.data()),
                       hello.size());
        PortRoomDevice* ann = nullptr;
        if (!frames_until([&] {
                for (auto& [number, device] : the_room().devices) {
                    if (device.name == "Ann" && !device.state.empty()) {
                        ann = &device;
                    }
                }
                return ann != nullptr;
            })) {
            return false;
        }
        ann->state         = "playing";
        ann->match         = match;
        the_room().changed = true;
        return true;
    }
    // The feed's beginning and first commands, as a playing copy uploads them.
    void upload_feed(uint32_t match) {
        PortLanWriter begin;
        begin.u8(kFeedBeginning).u32(match).u32(kFeedMagicClassic);
        payload_put_blob(begin, std::vector<uint8_t>(kFeedHeaderBytes, 0x22));
        payload_put_blob(begin, std::vector<uint8_t>{'m', 'a', 'p'});
        payload_put_blob(begin, std::vector<uint8_t>{});
        net_send_frame(player_, kRoomFeedFrame, begin.data());
        PortLanWriter commands;
        commands.u8(kFeedCommands).u32(match).u32(0).u32(24).u32(0);
        net_send_frame(player_, kRoomFeedFrame, commands.data());
    }

    test_support::TestDataFolder data_;
    RoomFrames                   frames_;
    uint16_t                     port_   = 0;
    int32_t                      player_ = -1;
};

TEST_F(LanWatchRoom, WatchFollowsTheHostsSettingAndItsRequestReachesTheRoom) {
    ASSERT_TRUE(seat_connect("127.0.0.1", port_, kPassword, ""));
    lan_open();
    ASSERT_TRUE(frames_until([] { return seat_is_connected() && seat_device_id() > 0; }));
    ASSERT_FALSE(seat_is_admin());
    lan_open();
    ASSERT_EQ(lan_screen().view, kLanRoomLobby);
    frames_.console = net_connect(lan_test::loopback(), port_, 2000);
    ASSERT_GE(frames_.console, 0);
    say(std::string(R"({"t":"hello","key":")") + kKey + R"(","name":"Host","version":")" + kSeatVersion +
        R"(","sim":)" + std::to_string(kSeatSimRevision) + "}");
    PortJson settings;
    ASSERT_TRUE(json_parse(R"({"name":"Ridge","mapName":"Alder"})", settings));
    PortRoomMatch& match  = room_new_match(settings);
    match.state           = "live";
    const uint32_t number = match.number;
    the_room().changed    = true;
    ASSERT_TRUE(frames_until([&] { return frames_.shown("lnroomwatch", 0); }))
        << json_write(room_state_json());

    // Watching off: Watch says why and asks nothing.
    say(R"({"t":"settings","raw":"{\"watch\":\"Nobody\"}"})");
    ASSERT_TRUE(frames_until(
        [&] { return json_member(room_state_json(), "watching").kind == kJsonBool && !room_watching(); }));
    frames_.frame();
    point_at("lnroomwatch", 0);
    EXPECT_TRUE(test_support::drew("The host has turned watching off."));
    frames_.click("lnroomwatch", 0);
    EXPECT_FALSE(lan_watch_requested());
    EXPECT_EQ(me()->state, "joined");

    // Back on: the click asks the room, which makes this copy a watcher of the match.
    say(R"({"t":"settings","raw":"{\"watch\":\"Anyone in the room\"}"})");
    ASSERT_TRUE(frames_until([&] { return room_watching(); }));
    frames_.frame();
    point_at("lnroomwatch", 0);
    EXPECT_TRUE(test_support::drew(
        "From this machine, 10 s behind the players, with the replay player\xe2\x80\x99s camera."));
    frames_.click("lnroomwatch", 0);
    EXPECT_NE(front_lines.find("lan: Watching Ridge: 10 s behind the players."), std::string::npos)
        << front_lines;
    ASSERT_TRUE(frames_until([&] { return me()->state == "watching"; }));
    EXPECT_EQ(me()->match, number);
    EXPECT_TRUE(lan_watch_requested()) << "asked, until the feed comes";
    EXPECT_EQ(room_watch().match, static_cast<int32_t>(number));
    EXPECT_EQ(room_watch().title, "Ridge");
    // A player's copy uploads the match's feed: the room passes its beginning on, and the screen's result
    // asks the front end to start the prepared game, the watched match.
    ASSERT_TRUE(seat_player(number));
    upload_feed(number);
    int32_t result = 0;
    ASSERT_TRUE(frames_until([&] { return (result = lan_result()) != 0; })) << front_lines;
    EXPECT_EQ(result, kLanResultPrepared);
    EXPECT_TRUE(lan_watch_feed_came());
    EXPECT_EQ(room_watch().state, kWatchFeedArriving);
    EXPECT_EQ(room_watch().delay_seconds, 10u);
    EXPECT_EQ(room_watch().replay_path, data_.path() + "lan/watching.rep");
    // The room's answer did not wait out the 15 s: no give-up was told.
    EXPECT_EQ(front_lines.find("The Match Did Not Come"), std::string::npos) << front_lines;
}

// Asked for, the match never sends a feed (nobody uploads it): after 15 s of the seat's clock the screen
// withdraws the request, the room takes this copy off the match's watchers, and the screen says so.
TEST_F(LanWatchRoom, AMatchWhoseFeedNeverComesIsWithdrawnAtTheRoom) {
    seat_clock = 1'000'000;
    set_ui_click_clock([] { return seat_clock; });
    ASSERT_TRUE(seat_connect("127.0.0.1", port_, kPassword, ""));
    ASSERT_TRUE(frames_until([] { return seat_is_connected() && seat_device_id() > 0; }));
    lan_open();
    PortJson settings;
    ASSERT_TRUE(json_parse(R"({"name":"Ford","mapName":"Alder"})", settings));
    PortRoomMatch& match  = room_new_match(settings);
    match.state           = "live";
    const uint32_t number = match.number;
    the_room().changed    = true;
    ASSERT_TRUE(frames_until([&] { return frames_.shown("lnroomwatch", 0); }));
    frames_.click("lnroomwatch", 0);
    ASSERT_TRUE(frames_until([&] { return me()->state == "watching"; }));
    EXPECT_EQ(me()->match, number);
    seat_clock += kLanWatchWaitMs;
    frames_.frame();
    EXPECT_TRUE(lan_watch_requested()) << "the wait runs to its last millisecond";
    seat_clock += 1;
    frames_.frame();
    EXPECT_FALSE(lan_watch_requested());
    EXPECT_NE(front_lines.find("lan: The Match Did Not Come: The room sent nothing of it."),
              std::string::npos)
        << front_lines;
    ASSERT_TRUE(frames_until([&] { return me()->state == "joined"; })) << "the room let the request go";
    EXPECT_EQ(lan_result(), 0);
}

}  // namespace
