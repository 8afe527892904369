// The multiplayer screen inside the front end's frame loop on a fake machine: a copy joined from the
// command line opens the screen by itself from home, and a launch the room sends ends the front end with
// the room match's code whatever screen shows.
#include <gtest/gtest.h>

#include <string>

#include "port/front/port_front_lan.h"
#include "port/shell/port_front_nav.h"
#include "port/shell/port_front_shell.h"
#include "tests/port/front/lan_seat_fake.h"
#include "tests/support/front_fake_passes.h"
#include "tests/support/settings_store.h"

namespace {

using test_support::lan_room;
using test_support::lan_seat;
using test_support::room_json;

test_support::FakeFrontWindow& passes           = test_support::front_passes;
int32_t                        frames_drawn     = 0;
uint32_t                       screen_at_launch = 0;

// Each drawn frame moves the seat's clock too; at frame 10 the room launches match 1.
bool fake_draw(int32_t, int32_t, float, int32_t, const char*) {
    ++frames_drawn;
    passes.now += 16'000'000;
    lan_seat.now += 16;
    if (frames_drawn == 10) {
        screen_at_launch = front_current_screen();
        lan_room.say(R"({"t":"launch","role":"join","match":1})");
    }
    return frames_drawn < 2000;
}
const PortFrontMachine kMachine = test_support::fake_front_machine(&fake_draw);

class LanFrontLoop : public ::testing::Test {
protected:
    void SetUp() override {
        passes       = {};
        frames_drawn = 0;
        test_support::start_front_loop(&kMachine);
    }
    void TearDown() override {
        test_support::put_away_front_loop();
        test_support::put_away_lan_screen();
    }
    test_support::TestSettingsStore settings_;
};

TEST_F(LanFrontLoop, ACopyJoinedFromTheCommandLineOpensTheScreenAndItsLaunchEndsTheFrontEnd) {
    PortLanCalls options;
    options.join = "127.0.0.1:6200";
    test_support::start_lan_screen(options);
    lan_room.set_connected(true);
    lan_room.set_device(2);
    lan_room.set_state(room_json(R"({"devices":[{"id":2,"state":"joined"}]})"));
    front_set_screen(kFrontHome);
    EXPECT_EQ(front_frame_loop(1280, 720, 60), kFrontExitRoomMatch);
    EXPECT_EQ(screen_at_launch, static_cast<uint32_t>(kFrontMultiplayer));
    EXPECT_EQ(lan_screen().view, kLanRoomLobby);
    EXPECT_EQ(lan_seat.started, 1);
    // the front end fades out before it ends
    EXPECT_GT(frames_drawn, 10 + 60);
    EXPECT_NE(lan_seat.log.find("lan: joining the room at 127.0.0.1:6200"), std::string::npos);
    EXPECT_NE(lan_seat.log.find("lan: open, the room"), std::string::npos);
    EXPECT_NE(lan_seat.log.find("lan: the room launched match 1; this copy joins it"), std::string::npos);
    EXPECT_TRUE(lan_should_reopen());
}

TEST_F(LanFrontLoop, ALaunchWhileHomeShowsStillStartsTheMatch) {
    test_support::start_lan_screen();
    lan_room.set_connected(true);
    front_set_screen(kFrontHome);
    EXPECT_EQ(front_frame_loop(1280, 720, 60), kFrontExitRoomMatch);
    EXPECT_EQ(screen_at_launch, static_cast<uint32_t>(kFrontHome));
    EXPECT_EQ(front_current_screen(), static_cast<uint32_t>(kFrontHome));
    EXPECT_EQ(lan_seat.started, 1);
}

}  // namespace
