// The host console laid out as the multiplayer screen lays it out, over a fake seat with a room server
// child that only waits, live as the room's admin: for the tests of what the Room tab's directions show.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_console.h"
#include "port/front/port_front_lan_settings.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"
#include "tests/port/front/lan_console_panel.h"
#include "tests/port/front/lan_frame_texts.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/support/data_folder.h"
#include "tests/support/kit_frames.h"
#include "tests/support/temp_folder.h"

namespace test_support {

// The console inside the screen's main panel, keys first as the front end offers them; the tooltip asked
// for in a frame is kept before the next one.
class ConsoleStageFrames : public KitFrames {
public:
    PortTooltipRequest tip;

protected:
    bool offer_keys() override {
        lan_keys();
        return false;
    }
    void lay_out() override {
        test_support::lay_out_console_panel();
        lan_draw_toasts();
    }
    void frame_done() override {
        tip                     = front_tooltip_request();
        front_tooltip_request() = {};
    }
};

class ConsoleStage : public ::testing::Test {
protected:
    void SetUp() override {
        start_lan_screen();
        front_open_dropdown().clear();
        lan_room.set_connected(true);
        lan_room.set_admin(true);
        lan_room.set_device(1);
        ASSERT_TRUE(start_waiting_room_server(temp_.path())) << lan_seat.log;
        lan_show_console();
    }
    void TearDown() override {
        front_open_dropdown().clear();
        front_tooltip_request() = {};
        put_away_lan_screen();
    }
    // The room's state in place, the direction chosen, and two frames: the second places what the first
    // measured.
    void show(const std::string& room, ConsoleDirection dir = kConsoleFloor) {
        lan_room.set_state(room_json(room));
        // The console takes the room's stored settings once; a state without any leaves the copy's own.
        lan_screen().consoleFlags[kConsoleSynced] = true;
        lan_room_settings().dir                   = dir;
        frames_.frame();
        frames_.frame();
    }
    // The messages of that type the seat was sent, in order.
    std::vector<std::string> sent_of(const std::string& type) const {
        std::vector<std::string> out;
        for (const std::string& json : lan_room.sent()) {
            if (json.find("\"t\":\"" + type + "\"") != std::string::npos) {
                out.push_back(json);
            }
        }
        return out;
    }
    // A frame with the pointer resting over the element, so that its tooltip is asked for.
    void hover(const char* name, uint32_t index) {
        const PortLayoutBox b = frames_.box(name, index);
        frames_.frame(b.x + b.w / 2, b.y + b.h / 2);
        frames_.frame(b.x + b.w / 2, b.y + b.h / 2);
    }

    // The front end's log goes to a data folder of the test's own.
    TestDataFolder     data_;
    TempFolder         temp_;
    ConsoleStageFrames frames_;
};

}  // namespace test_support
