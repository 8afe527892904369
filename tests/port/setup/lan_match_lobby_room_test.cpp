// The match lobby in the running front end: the front end's frame loop on a fake machine, this copy's
// seat welcomed as the console of a real room run in the test's process on 127.0.0.1, and another device
// of the room on a link of its own; the host's set-up and its map's picture reach the other device through
// the room.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/map/Gamemap.h"
#include "port/base/port_json.h"
#include "port/front/port_front_lan.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "port/room/port_room.h"
#include "port/room/port_room_admission.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_websocket.h"
#include "port/setup/port_front_lan_match.h"
#include "port/setup/port_front_skirmish_live.h"
#include "port/shell/port_front_nav.h"
#include "port/shell/port_front_shell.h"
#include "port/start/port_lan_hooks.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/setup/skirmish_stage.h"
#include "tests/support/front_fake_passes.h"
#include "tests/support/preview_tileset.h"

namespace {

constexpr const char* kPassword  = "ember-gate-40";
constexpr const char* kKey       = "console-key";
constexpr int32_t     kDeadlineS = 30;

test_support::FakeFrontWindow& passes = test_support::front_passes;
int32_t                        guest  = -1;
PortJson                       guest_room;  // the last room state the other device was sent
bool                           picked = false;
// What the test's frames do after the room's pass: true once the test has what it waits for.
bool (*scene_step)()                          = nullptr;
bool                                  reached = false;
std::chrono::steady_clock::time_point deadline;
int32_t                               drawn = 0;  // the frames the front end drew

const PortJson* guest_match() {
    const PortJson& matches = json_member(guest_room, "matches");
    return json_count(matches) > 0 ? &json_element(matches, 0) : nullptr;
}

// The other device's view: the room's match names the host's map and its computer seat.
bool guest_sees_the_host() {
    const PortJson* match = guest_match();
    if (match == nullptr || json_string_or(json_member(*match, "mapFile"), "") != "(2)Alder.kxm") {
        return false;
    }
    const PortJson&   seats = json_member(*match, "seats");
    const std::string pic =
        "/maps/" + std::to_string(json_int32_or(json_member(*match, "id"), 0)) + ".png?v=1";
    return json_string_or(json_member(*match, "pic"), "") == pic && json_count(seats) > 1 &&
           json_string_or(json_member(json_element(seats, 1), "owner"), "") == "computer" &&
           json_int32_or(json_member(json_element(seats, 1), "handicap"), 0) == 80;
}

// Each frame the room takes a pass and the other device reads what it was sent; once the host's lobby is
// open, the host picks a map and makes its second seat a computer.
bool fake_draw(int32_t, int32_t, float, int32_t, const char*) {
    ++drawn;
    passes.now += 16'000'000;
    skirmish_stage::fake_ms += 16;
    room_pass();
    lan_test::Frame frame;
    while (net_read_frame(guest, frame.type, frame.payload)) {
        PortJson message;
        if (frame.type == kRoomMessageFrame &&
            json_parse(std::string(frame.payload.begin(), frame.payload.end()), message, nullptr) &&
            json_string_or(json_member(message, "t"), "") == "room") {
            guest_room = std::move(message);
        }
    }
    net_wait(1);
    reached = scene_step();
    if (reached || std::chrono::steady_clock::now() > deadline) {
        plat::PortWindowMessage quit{};
        quit.message = plat::kMsgQuit;
        passes.passes.push_back({quit});
    }
    return true;
}
// The host's scene: once its lobby is open, it picks a map and makes its second seat a computer.
bool host_step() {
    if (!picked && skirmish_context() == &lan_host_context() && lan_screen().view == kLanMatchLobby &&
        lan_screen().shownMatch > 0) {
        map_browser_choose_named("(2)Alder.kxm");
        PortSetupSlot& computer = skirmish_state_mutable().slots.at(1);
        computer.kind           = kSetupSlotComputer;
        computer.race           = kSetupRaceRandom;
        computer.handicap       = 80;
        picked                  = true;
    }
    return picked && guest_sees_the_host();
}

// The guest's scene: once its screen shows the room's match as the console set it, it picks Velkar for its
// own seat; done when the room has the race.
bool guest_step() {
    const std::vector<PortSetupSlot>& slots = skirmish_state().slots;
    if (!picked && skirmish_context() == &lan_guest_context() && lan_screen().view == kLanMatchLobby &&
        slots.size() == 2 && slots[0].kind == kSetupSlotPerson && slots[0].is_you &&
        slots[1].kind == kSetupSlotComputer && slots[1].race == 2 && slots[1].handicap == 70 &&
        skirmish_chosen_type() != nullptr && skirmish_chosen_type()->name == "Free For All" &&
        skirmish_state().speed == 4) {
        skirmish_state_mutable().slots[0].race = 1;
        skirmish_live().race_chosen_ms         = skirmish_stage::fake_ms;
        picked                                 = true;
    }
    const PortRoomDevice* me = room_device(static_cast<uint32_t>(seat_device_id()));
    return picked && me != nullptr && me->race == "velkar";
}

// The guest's scene for a push: once its screen shows the console's match, the console changes the
// computer's handicap; the frame whose room pass pushed the room's state with the change, and the first frame
// the guest's set-up shows it.
int32_t  pushed = -1, shown_at = -1;
uint64_t pushes_seen = 0;  // the room's pushes as the last frame left them

bool push_step() {
    const std::vector<PortSetupSlot>& slots = skirmish_state().slots;
    const bool on = skirmish_context() == &lan_guest_context() && lan_screen().view == kLanMatchLobby &&
                    slots.size() == 2 && slots[1].kind == kSetupSlotComputer;
    if (!picked && on && slots[1].handicap == 70) {
        const std::string n = std::to_string(the_room().matches.begin()->first);
        const std::string text =
            R"({"t":"slot","match":)" + n + R"(,"slot":1,"owner":"computer","handicap":50})";
        net_send_frame(guest, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        picked = true;
    }
    // The room's pass takes the devices' messages before it pushes: the first push after the change took
    // it with it.
    const PortRoom& room = the_room();
    if (picked && pushed < 0 && room.pushes != pushes_seen &&
        room.matches.begin()->second.seats[1].handicap == 50) {
        pushed = drawn;
    }
    pushes_seen = room.pushes;
    if (pushed >= 0 && shown_at < 0 && on && slots[1].handicap == 50) {
        shown_at = drawn;
    }
    return shown_at >= 0;
}

const PortFrontMachine kMachine = test_support::fake_front_machine(&fake_draw);

class LanLobbyRoom : public skirmish_stage::SkirmishStage {
protected:
    void SetUp() override {
        SkirmishStage::SetUp();
        skirmish_stage::fake_ms = 100'000;
        passes                  = {};
        passes.width            = 1920;
        passes.height           = 1080;
        picked                  = false;
        reached                 = false;
        drawn                   = 0;
        pushed = shown_at = -1;
        pushes_seen       = 0;
        guest_room        = PortJson{};
        room_reset();
        web_reset(true);
        port_                  = lan_test::free_port();
        const std::string port = std::to_string(port_);
        ::setenv("VANTRELL_LAN_PORT", port.c_str(), 1);
        ::setenv("VANTRELL_LAN_BIND", "127.0.0.1", 1);
        ASSERT_EQ(room_start(), -1);
        the_room().key      = kKey;
        the_room().password = kPassword;
        seat_set_identity({.lan_name = "Wren"});
        test_support::start_front_loop(&kMachine);
        lan_screen_reset();
        install_lan_hooks();
    }
    void TearDown() override {
        if (guest >= 0) {
            net_close(guest);
            guest = -1;
        }
        seat_leave();
        seat_take_notices();
        seat_set_identity({});
        set_lan_calls({});
        lan_screen_reset();
        lan_match_state() = {};
        test_support::put_away_front_loop();
        room_stop();
        room_reset();
        web_reset(true);
        net_shutdown();
        ::unsetenv("VANTRELL_LAN_PORT");
        ::unsetenv("VANTRELL_LAN_BIND");
        SkirmishStage::TearDown();
    }
    // The classic tileset 0 of the maps, so that the host can picture a map's terrain.
    std::vector<fixture::ArchiveFile> extra_files() override {
        std::vector<fixture::ArchiveFile> files = SkirmishStage::extra_files();
        for (fixture::ArchiveFile& f : test_support::preview_tileset_files(kTilesetNames[0])) {
            files.push_back(std::move(f));
        }
        return files;
    }
    // This copy joins the room as a guest, so that the console's new match seats it.
    void join_as_guest() {
        ASSERT_TRUE(seat_connect("127.0.0.1", port_, kPassword, ""));
        ASSERT_TRUE(lan_test::poll_until(
            [] {
                room_pass();
                seat_poll();
                return seat_device_id() > 0;
            },
            kDeadlineS * 1000));
    }
    // The console, on a link of its own with the room's key, makes a match of Alder with a computer of
    // handicap 70 in its second seat; then the front end's frames run from the home screen until the step
    // ends them.
    void console_makes_a_match_and_the_frames_run() {
        guest = net_connect(lan_test::loopback(), port_, 2000);
        ASSERT_GE(guest, 0);
        const auto say = [](const std::string& text) {
            net_send_frame(guest, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(text.data()),
                           text.size());
        };
        say(std::string(R"({"t":"hello","version":")") + kSeatVersion + R"(","sim":)" +
            std::to_string(kSeatSimRevision) + R"(,"name":"Host","password":")" + kPassword + R"(","key":")" +
            kKey + R"("})");
        say(R"({"t":"newmatch","play":false})");
        ASSERT_TRUE(lan_test::poll_until(
            [] {
                room_pass();
                return !the_room().matches.empty();
            },
            kDeadlineS * 1000));
        const std::string n = std::to_string(the_room().matches.begin()->first);
        say(R"({"t":"match","match":)" + n +
            R"(,"map":"maps\\(2)Alder.kxm","mapName":"Alder","players":2,"type":"ffa","key":3,"speed":"fast",)"
            R"("speedN":4,"rules":"classic"})");
        say(R"({"t":"slot","match":)" + n +
            R"(,"slot":1,"owner":"computer","race":"aurelic","handicap":70})");
        PortLanCalls calls = lan_calls();
        calls.join         = "127.0.0.1:" + std::to_string(port_);
        set_lan_calls(calls);
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kDeadlineS);
        front_set_screen(kFrontHome);
        front_frame_loop(1920, 1080, 60);
    }
    uint16_t port_ = 0;
};

TEST_F(LanLobbyRoom, TheHostsSetUpReachesAnotherDeviceOfTheRoom) {
    scene_step = &host_step;
    // the other device says hello as any copy of the program does
    guest = net_connect(lan_test::loopback(), port_, 2000);
    ASSERT_GE(guest, 0);
    const std::string hello = std::string(R"({"t":"hello","version":")") + kSeatVersion + R"(","sim":)" +
                              std::to_string(kSeatSimRevision) + R"(,"name":"Moss","password":")" +
                              kPassword + R"("})";
    net_send_frame(guest, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
    // this copy joins as the room's console, and the front end opens the multiplayer screen by itself
    ASSERT_TRUE(seat_connect("127.0.0.1", port_, kPassword, kKey));
    PortLanCalls calls = lan_calls();
    calls.join         = "127.0.0.1:" + std::to_string(port_);
    set_lan_calls(calls);
    ASSERT_TRUE(lan_test::poll_until(
        [] {
            room_pass();
            seat_poll();
            return seat_is_admin();
        },
        kDeadlineS * 1000));
    // The console asks for the room's first match as a start with "lanhost-match" does.
    lan_screen().hostMatchStartDone = false;
    deadline                        = std::chrono::steady_clock::now() + std::chrono::seconds(kDeadlineS);
    front_set_screen(kFrontHome);
    front_frame_loop(1920, 1080, 60);
    EXPECT_TRUE(picked) << "the host's lobby opened";
    ASSERT_TRUE(reached) << json_write(guest_room);
    EXPECT_EQ(skirmish_state().page, 1);
    const PortJson* match = guest_match();
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(json_int32_or(json_member(*match, "id"), 0), lan_screen().shownMatch);
    EXPECT_EQ(json_string_or(json_member(*match, "state"), ""), "lobby");
    EXPECT_EQ(json_string_or(json_member(json_element(json_member(*match, "seats"), 1), "race"), ""),
              "random");
}

TEST_F(LanLobbyRoom, TheRoomsMatchRebuildsAGuestsSetUpAndItsRaceReachesTheRoom) {
    scene_step = &guest_step;
    ASSERT_NO_FATAL_FAILURE(join_as_guest());
    EXPECT_FALSE(seat_is_admin());
    ASSERT_NO_FATAL_FAILURE(console_makes_a_match_and_the_frames_run());
    EXPECT_TRUE(picked) << "the guest's screen showed the console's match";
    EXPECT_TRUE(reached) << json_write(json_member(room_state_json(), "matches")) << " view "
                         << lan_screen().view;
    EXPECT_TRUE(skirmish_state().map.path.ends_with("(2)Alder.kxm")) << skirmish_state().map.path;
    EXPECT_EQ(skirmish_state().map.title, "Alder");
}

TEST_F(LanLobbyRoom, AGuestsSetUpShowsARoomPushWithinTwoFrames) {
    scene_step = &push_step;
    ASSERT_NO_FATAL_FAILURE(join_as_guest());
    ASSERT_NO_FATAL_FAILURE(console_makes_a_match_and_the_frames_run());
    ASSERT_TRUE(picked) << "the guest's screen showed the console's match";
    ASSERT_GE(pushed, 0) << "the room pushed the change";
    ASSERT_GE(shown_at, 0) << "the guest's set-up showed the change";
    // The room's pass at the end of frame P pushes the state; the guest's exchange at the start of a later
    // frame takes it over before that frame's set-up page is laid out.
    EXPECT_LE(shown_at - pushed, 2) << "pushed in frame " << pushed << ", shown in frame " << shown_at;
    EXPECT_GT(shown_at, pushed);
    std::printf("the room pushed the change in frame %d, the guest's set-up showed it in frame %d\n", pushed,
                shown_at);
}

}  // namespace
