// The host console's floor and wall against a real room run in the test's process on 127.0.0.1: this copy's
// seat welcomed by the room's key as its admin through the program's own hooks, its room server a child that
// only waits. The room's matches are made in the room's own record; End and Clear go to the room as the
// console sends them, and the cards follow the room's next states.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "port/base/port_front_log.h"
#include "port/base/port_json.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_console.h"
#include "port/front/port_front_lan_floor.h"
#include "port/front/port_front_lan_settings.h"
#include "port/front/port_front_lan_wall.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "port/room/port_room.h"
#include "port/room/port_room_matches.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_web.h"
#include "port/start/port_lan_hooks.h"
#include "tests/port/front/lan_console_panel.h"
#include "tests/port/front/lan_frame_texts.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr const char* kKey        = "console-key";
constexpr int32_t     kDeadlineMs = 20000;

// The console's frames as the front end runs them inside the screen's main panel, the room taking its pass
// after each.
class RoomConsoleFrames : public test_support::KitFrames {
protected:
    bool offer_keys() override {
        lan_poll();
        lan_keys();
        return false;
    }
    void lay_out() override { test_support::lay_out_console_panel(); }
    void frame_done() override {
        room_pass();
        // What the room tells the test's own copy is read and let go, so that its link never backs up.
        uint8_t              type = 0;
        std::vector<uint8_t> payload;
        while (copy >= 0 && net_read_frame(copy, type, payload)) {
        }
        net_wait(1);
    }

public:
    int32_t copy = -1;
};

class LanFloorRoom : public ::testing::Test {
protected:
    void SetUp() override {
        room_reset();
        web_reset(false);
        port_ = lan_test::free_port();
        ::setenv("VANTRELL_LAN_PORT", std::to_string(port_).c_str(), 1);
        uint16_t web = 0;
        do {
            web = lan_test::free_port();
        } while (web == port_);
        ::setenv("VANTRELL_LAN_WEB_PORT", std::to_string(web).c_str(), 1);
        ::setenv("VANTRELL_LAN_BIND", "127.0.0.1", 1);
        ASSERT_EQ(room_start(), -1);
        the_room().key = kKey;
        seat_set_identity({.lan_name = "Wren"});
        lan_screen_reset();
        install_lan_hooks();
        theme_palette()  = theme_designed_palette();
        ui_frame_input() = {};
        ui_layout_reset();
        // The console is live only while this copy's room server runs: a child that waits stands for it.
        ASSERT_TRUE(test_support::start_waiting_room_server(temp_.path()));
    }
    void TearDown() override {
        if (copy_ >= 0) {
            net_close(copy_);
        }
        lan_picture_cache().reset();
        seat_leave();
        seat_take_notices();
        seat_set_identity({});
        test_support::end_test_room_server();
        lan_set_server_program("");
        set_lan_calls({});
        lan_screen_reset();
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
    bool frames_until(const std::function<bool()>& holds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
        while (!holds()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            frames_.frame();
        }
        frames_.frame();
        return true;
    }
    // A match made in the room's own record, with two computer seats, in that state.
    uint32_t make_match(const char* settings, const char* state) {
        PortJson json;
        EXPECT_TRUE(json_parse(settings, json));
        PortRoomMatch& match = room_new_match(json);
        match.seats[0].kind  = "computer";
        match.seats[1].kind  = "computer";
        match.state          = state;
        the_room().changed   = true;
        return match.number;
    }

    // Whether the room lists a device of that name.
    static bool room_device_named(const char* name) {
        const PortJson& devices = json_member(room_state_json(), "devices");
        for (size_t i = 0; i < json_count(devices); ++i) {
            if (json_string_or(json_member(json_element(devices, i), "name"), "") == name) {
                return true;
            }
        }
        return false;
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     temp_;
    RoomConsoleFrames            frames_;
    uint16_t                     port_ = 0;
    int32_t                      copy_ = -1;
};

TEST_F(LanFloorRoom, EndReachesTheRoomAfterItsQuestionAndClearDropsTheEndedMatch) {
    ASSERT_TRUE(seat_connect("127.0.0.1", port_, "", kKey));
    ASSERT_TRUE(frames_until([] { return seat_is_admin(); }));
    lan_open();
    ASSERT_EQ(lan_screen().view, kLanConsole);
    const uint32_t live = make_match(R"({"name":"Eve","mapName":"Two Rivers"})", "live");
    make_match(R"({"name":"Dusk","mapName":"Alder"})", "lobby");
    ASSERT_TRUE(frames_until([&] { return frames_.shown("lntable", 1) && lan_console_live(); }))
        << json_write(room_state_json());
    // The live match first, then the lobby's; New Match waits for the lobby.
    EXPECT_TRUE(test_support::drew("Eve"));
    EXPECT_TRUE(test_support::drew("Two Rivers · 0:00 · nobody holds it back"));
    EXPECT_TRUE(test_support::drew("Alder · in the lobby"));
    EXPECT_TRUE(test_support::drew("VS"));
    EXPECT_TRUE(test_support::drew("A match is being set up: open its lobby to start it."));
    EXPECT_TRUE(frames_.shown("lnend", 0));
    EXPECT_TRUE(frames_.shown("lnopenlobby", 1));

    // Cancel lets it play on; End the Match ends it at the room.
    frames_.click("lnend", 0);
    ASSERT_TRUE(lan_screen().askOpen);
    EXPECT_EQ(lan_screen().askTitle, "End Eve?");
    frames_.key('C');
    frames_.frame();
    for (int i = 0; i < 10; ++i) {
        frames_.frame();
    }
    ASSERT_NE(room_match(live), nullptr);
    EXPECT_EQ(room_match(live)->state, "live");
    frames_.click("lnend", 0);
    ASSERT_TRUE(lan_screen().askOpen);
    frames_.key('E');
    ASSERT_TRUE(
        frames_until([&] { return room_match(live) != nullptr && room_match(live)->state == "ended"; }));
    // The card follows the room's state: behind the lobby's, with its result and Clear.
    ASSERT_TRUE(frames_until([&] { return frames_.shown("lnclear", 1); })) << json_write(room_state_json());
    EXPECT_TRUE(test_support::drew("Two Rivers · ended: the host ended it"));
    EXPECT_TRUE(test_support::drew("a computer, a computer"));
    EXPECT_TRUE(frames_.shown("lnopenlobby", 0));

    // Clear drops it: the next state no longer lists it, and the card is gone.
    frames_.click("lnclear", 1);
    ASSERT_TRUE(frames_until([&] { return room_match(live) == nullptr; }));
    ASSERT_TRUE(frames_until([&] { return !frames_.shown("lntable", 1); })) << json_write(room_state_json());
    EXPECT_FALSE(test_support::drew("Eve"));
}

TEST_F(LanFloorRoom, TheWallShowsTheLiveMatchsTilesAndTheRoomsPicturesInTheirCells) {
    ASSERT_TRUE(seat_connect("127.0.0.1", port_, "", kKey));
    ASSERT_TRUE(frames_until([] { return seat_is_admin(); }));
    lan_open();
    ASSERT_EQ(lan_screen().view, kLanConsole);
    make_match(R"({"name":"Dusk","mapName":"Alder"})", "lobby");
    ASSERT_TRUE(frames_until([&] { return frames_.shown("lntable", 0) && lan_console_live(); }));
    // The wall has no live match, and a new live one gets its panel with the host copy's text.
    lan_room_settings().dir = kConsoleWall;
    frames_.frame();
    frames_.frame();
    EXPECT_TRUE(test_support::drew("No match is being played. The wall shows each live match’s seats."));
    make_match(R"({"name":"Fen","mapName":"Alder"})", "live");
    ASSERT_TRUE(frames_until([&] { return frames_.shown("lnwtile", 1); })) << json_write(room_state_json());
    EXPECT_TRUE(test_support::drew("The host’s copy of the match is starting."));
    EXPECT_TRUE(test_support::drew("Computer"));

    // A copy of the room sends the match's pictures; the room passes them to its console, whose wall shows
    // them in its cells, the two computer seats taking them by copy number.
    lan_picture_cache().reset();
    copy_ = net_connect(lan_test::loopback(), port_, 2000);
    ASSERT_GE(copy_, 0);
    const std::string hello = std::string(R"({"t":"hello","key":")") + kKey +
                              R"(","name":"Copy","version":")" + kSeatVersion + R"(","sim":)" +
                              std::to_string(kSeatSimRevision) + "}";
    frames_.copy = copy_;
    net_send_frame(copy_, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
    const uint32_t fen = static_cast<uint32_t>(
        lan_room_matches().back() != nullptr ? json_int32_or(json_member(*lan_room_matches().back(), "id"), 0)
                                             : 0);
    ASSERT_NE(fen, 0u);
    const auto send_picture = [&](uint8_t copy, uint8_t shade) {
        const std::vector<uint8_t> rgb(size_t(kLanPictureWidth) * kLanPictureHeight * 3, shade);
        PortLanWriter              block;
        block.u8(kSeatPictureKind).u32(fen).u8(copy).text("Host copy " + std::to_string(copy));
        block.u16(kLanPictureWidth).u16(kLanPictureHeight).u32(static_cast<uint32_t>(rgb.size())).bytes(rgb);
        net_send_frame(copy_, kRoomFeedFrame, block.data());
    };
    const auto red_of = [](uint32_t match, int32_t copy) {
        const int32_t cell = lan_picture_cache().cell_of(match, copy);
        if (cell < 0) {
            return -1;
        }
        const LanPictureCell place = lan_cell_place(cell);
        return static_cast<int>(lan_picture_cache().page(
            cell / kLanCellsPerPage)[(size_t(place.y0) * kLanPageWidth + size_t(place.x0)) * 4]);
    };
    ASSERT_TRUE(frames_until([&] { return room_device_named("Copy"); }));
    send_picture(1, 100);
    send_picture(0, 200);
    ASSERT_TRUE(frames_until([&] { return red_of(fen, 0) == 200 && red_of(fen, 1) == 100; }))
        << seat_match_pictures().size();
    EXPECT_FALSE(test_support::drew("The host’s copy of the match is starting."));
    // A new picture of one copy reaches its cell, and its page goes up again.
    const int32_t  page   = lan_picture_cache().cell_of(fen, 0) / kLanCellsPerPage;
    const uint64_t before = picture_slot_write(kLanPictureFirstSlot + page);
    send_picture(0, 50);
    ASSERT_TRUE(frames_until([&] { return red_of(fen, 0) == 50; }));
    EXPECT_NE(picture_slot_write(kLanPictureFirstSlot + page), before);
    EXPECT_EQ(red_of(fen, 1), 100);
}

}  // namespace
