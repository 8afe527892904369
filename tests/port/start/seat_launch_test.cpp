// A room's launch as a copy started with --join takes it: the test is the room (a loopback listener whose
// end it writes frame by frame: the welcome, the map file, the launch) and, in a forked copy of this program,
// the match's relay, a real one as the room makes it. The seat's pass of the --join step takes the launch
// and applies it, and what reached the game set-up is read back: the speed the game was made at, the races,
// the handicaps, the rules, the mode and the mutators, and the log lines of each failure.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/game_flags.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/game/game_loop.h"
#include "engine/menus/gluMain.h"
#include "engine/menus/gluMap.h"
#include "engine/menus/glue.h"
#include "engine/menus/room_match_menus.h"
#include "engine/net/PlayerResults.h"
#include "engine/net/game_settings.h"
#include "engine/net/net_events.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_lan_provider.h"
#include "engine/net/net_lobby.h"
#include "engine/net/netapi.h"
#include "platform/files.h"
#include "platform/window.h"
#include "port/base/port_front_log.h"
#include "port/base/port_handicaps.h"
#include "port/base/port_json.h"
#include "port/base/port_layer_record.h"
#include "port/base/port_rules.h"
#include "port/data/port_mutators.h"
#include "port/data/port_players.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_watch.h"
#include "port/front/port_motion.h"
#include "port/front/port_ui_gpu.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay.h"
#include "port/lan/port_seat.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_game_overlay.h"
#include "port/start/port_join.h"
#include "port/start/port_lan_hooks.h"
#include "port/start/port_lanlobby.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// The game number and token must be the same on both sides of the fork: the relay is created with
// them in the forked copy, and the launch text carries them to the seat. std::to_string writes the
// number in decimal, so 0x5EA7 stands in the JSON as 24231.
constexpr uint32_t    kRelayGame  = 0x5EA7;
constexpr const char* kRelayToken = "seat-token";

// The listener is a plain function pointer and can carry no fixture object, so the lines it keeps
// live outside the class. SetUp empties them before it installs the listener, and table tests
// empty them between rows so that a line of one row cannot satisfy the next.
std::vector<std::string> front_lines;
void                     keep_front_line(const char* line) {
                        front_lines.emplace_back(line);
}

// Both ends of the seat's connection live in this process: the seat connects through the port's
// own calls, and room_ is the accepted end that plays the room. Neither side has a thread here, so
// a test must keep running passes and net_wait for anything to cross.
class SeatLaunch : public ::testing::Test {
protected:
    // The order matters: the slots are saved before anything can write them, the install is
    // written before the session opens it, and the name is set before the seat connects. The
    // listener must exist before the connection, and the connection must be accepted before room_
    // can send the welcome.
    void SetUp() override {
        std::memcpy(saved_slots_, player_slots, sizeof saved_slots_);
        saved_local_slot_ = local_player_slot;
        front_lines.clear();
        set_front_log_listener(&keep_front_line);
        std::string error;
        ASSERT_TRUE(fixture::write_classic_install(install_, fixture::demo_install(), &error)) << error;
        ASSERT_TRUE(session_.open(install_, &error)) << error;
        net_startup();
        PortSeatIdentity identity;
        identity.lan_name = "Ann";
        seat_set_identity(identity);
        listener_ = net_listen_loopback(port_);
        ASSERT_GE(listener_, 0);
        ASSERT_TRUE(seat_connect("127.0.0.1", port_, "", ""));
        ASSERT_TRUE(lan_test::poll_until([&] { return (room_ = net_accept(listener_)) >= 0; }));
        send(R"({"t":"welcome","you":3})");
    }
    // The lobby, the slots, the match and the network state are globals of the process, so
    // whatever a test may have changed is put back here for the next one. This also runs after a
    // SetUp that stopped at a failed assertion, hence the check that room_ was ever accepted.
    void TearDown() override {
        set_front_log_listener(nullptr);
        room_match_cancel();
        free_lobby_queues();
        set_lobby_state(0);
        std::memcpy(player_slots, saved_slots_, sizeof saved_slots_);
        local_player_slot = saved_local_slot_;
        clear_player_outcomes();
        game_running                = false;
        room_match_menus.just_ended = false;
        // The frame this seat reported goes to the next room it joins as news; no next test is that room.
        seat_set_status_frame(0);
        seat_take_end();
        netapi_reset();
        set_room_game(nullptr, 0, nullptr, 0, nullptr, nullptr);
        multiplayer_game = false;
        set_game_creator(false);
        set_local_player_name("");
        forget_listed_games();
        clear_room_handicaps();
        clear_room_mutators();
        reset_game_setup_extras();
        seat_leave();
        seat_take_notices();
        seat_set_identity({});
        if (room_ >= 0) {
            net_close(room_);
        }
        net_close_listener(listener_);
        // Closing is not taken as done at once: the test waits up to a second for the connection
        // count to fall to zero, so that the next SetUp starts without this test's connections.
        lan_test::poll_until([] { return net_connection_count() == 0; }, 1000);
    }

    void send(const std::string& text) {
        net_send_frame(room_, kSeatMessageFrame, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    // The demo map as the room sends a match's map before the creating copy's launch.
    void send_map() {
        // The frame holds the map's name, its size as a 32-bit number, then the bytes. A failed
        // ASSERT leaves only this helper, not the test that called it, so the test then goes on
        // without a map and fails again further down.
        std::vector<uint8_t> map;
        ASSERT_TRUE(plat::read_file(plat::classic_to_native(install_ + "/" + fixture::kDemoMapName), map));
        PortLanWriter w;
        w.text("Fen Crossing.kxm").u32(static_cast<uint32_t>(map.size())).bytes(map);
        net_send_frame(room_, kSeatMapFrame, w.take());
    }
    // The launch, then a ping the seat answers in the same pass in which it takes the launch: the --join
    // step's passes run until the answer is back, so the launch was applied.
    void launch(const std::string& text) {
        // The ping has to follow the launch on the same connection. Frames arrive in order, so an
        // answer to the ping shows that the launch before it was read as well.
        send(text);
        send(R"({"t":"ping"})");
        const auto  until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string got;
        // The loop ends on the answer or after 20 seconds. The inner loop empties all frames that
        // are waiting and keeps the last one, so a frame that came before the pong is passed over
        // and not taken for it.
        while (got != R"({"t":"pong"})" && std::chrono::steady_clock::now() < until) {
            seat_join_pass();
            uint8_t              type = 0;
            std::vector<uint8_t> payload;
            while (net_read_frame(room_, type, payload)) {
                got.assign(payload.begin(), payload.end());
            }
            net_wait(1);
        }
        ASSERT_EQ(got, R"({"t":"pong"})");
    }
    // The launch applied while a relay of the room's kind listens in a forked copy of this program for the
    // creating copy; the copy ends once the creation was answered or after a few seconds.
    void launch_with_relay(const std::string& text_before_port, const std::string& text_after_port) {
        // The port is chosen before the fork, so both processes know it without having to talk. It
        // also names the ready file, which keeps the files of several launches in one test apart.
        const uint16_t    relay_port = lan_test::free_port();
        const std::string ready      = tmp_ / ("relay-" + std::to_string(relay_port));
        // Nothing of the seat's or the room's left unsent for the forked copy to send again.
        lan_test::poll_until([&] { return net_unsent_bytes(room_) == 0; }, 2000);
        // A fork copies the text still waiting in the stdio buffers. Flushing first leaves nothing
        // there that both processes could print.
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The forked copy lets go of the seat's and the room's connections before it reads anything.
            net_shutdown();
            // The ready file is written whether or not listening succeeded, so the parent does not
            // wait in vain. Without a listener the loop below is skipped and the copy exits with
            // 3, which the parent reads as a relay that made no game.
            const int32_t listener = net_listen(relay_port, kListenFramed);
            plat::write_file_atomic(ready, "up", 2);
            PortRelayGame game  = relay_create(kRelayGame, kRelayToken, "match 7");
            const auto    until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            int32_t       fresh = -1;
            while (listener >= 0 && !game.made && std::chrono::steady_clock::now() < until) {
                net_poll();
                // One connection is held at a time until its first frame arrives. It is then
                // handed to the relay, and fresh goes back to -1 so that the next pass can accept
                // another.
                if (fresh < 0) {
                    fresh = net_accept(listener);
                }
                uint8_t              type = 0;
                std::vector<uint8_t> payload;
                if (fresh >= 0 && net_read_frame(fresh, type, payload)) {
                    relay_first_frame(game, fresh, type, payload);
                    fresh = -1;
                }
                relay_tick(game);
                net_wait(1);
            }
            // The condition is never true, so this uses up its 300 ms. The copy therefore does not
            // exit, and drop its connections, at the very moment the game was made.
            lan_test::poll_until([] { return false; }, 300);
            ::_exit(game.made ? 0 : 3);
        }
        // The file is the signal between the two processes. Without this wait the launch could try
        // the port before the forked copy listens on it, and the creation would fail for a reason
        // the test is not about.
        ASSERT_TRUE(lan_test::poll_until([&] { return plat::file_exists(ready); }, 10000));
        launch(text_before_port + std::to_string(relay_port) + text_after_port);
        // Waiting for the copy reaps it and brings back its verdict: the relay counts as made only
        // after a normal exit with 0. A copy that exits with 3 or is ended by a signal gives
        // false. The wait is bounded because the copy's own loop stops after 15 seconds.
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        relay_made_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string lan_log() {
        std::vector<uint8_t> bytes;
        plat::read_file(data_ / "vantrell_lan.log", bytes);
        return {bytes.begin(), bytes.end()};
    }
    bool front_said(const std::string& text) {
        for (const std::string& line : front_lines) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // The creating copy's launch of a match on the demo map, made at a relay of the room's kind.
    void make_match(const std::string& members) {
        // The members are extra JSON fields without a leading comma, which is added here when
        // there are any. make_match("") ends the launch with the port and a closing brace, while
        // "race":1 becomes ,"race":1 before that brace.
        send_map();
        launch_with_relay(R"({"t":"launch","role":"create","match":7,"mapName":"Fen Crossing","token":")" +
                              std::string(kRelayToken) + R"(","game":)" + std::to_string(kRelayGame) +
                              R"(,"port":)",
                          (members.empty() ? "" : ",") + members + "}");
        ASSERT_TRUE(relay_made_) << lan_log();
        ASSERT_TRUE(room_match_running()) << lan_log();
    }
    // The room's message, then a ping; PASS runs (as the screens run the match's hooks) until the seat's
    // answer is back, so the message was read. Every room message heard meanwhile is kept.
    void room_says(const std::string& text, const std::function<void()>& pass) {
        // PASS is the caller's choice because the same message is treated differently by the
        // lobby's hook, the game's frame hook and a bare seat poll. It runs at least once, and
        // often many times, so a hook that must act only once is tested for that too.
        send(text);
        send(R"({"t":"ping"})");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool       pong  = false;
        while (!pong && std::chrono::steady_clock::now() < until) {
            pass();
            uint8_t              type = 0;
            std::vector<uint8_t> payload;
            while (net_read_frame(room_, type, payload)) {
                heard_.emplace_back(payload.begin(), payload.end());
                // Once true, pong stays true while the rest of the waiting frames are still read
                // into heard_. The list grows over several calls, so a test that needs only the
                // latest messages clears it first.
                pong = pong || heard_.back() == R"({"t":"pong"})";
            }
            net_wait(1);
        }
        ASSERT_TRUE(pong);
    }
    // The whole message must match, including the order of its JSON fields. A message with one
    // field more is not found.
    bool room_heard(const std::string& text) const {
        return std::find(heard_.begin(), heard_.end(), text) != heard_.end();
    }
    // The search goes on one character after each hit. Most callers include the line's newline, so
    // the end of the line is checked as well; without it the text also matches lines that go on
    // differently.
    size_t log_count(const std::string& line) {
        const std::string log = lan_log();
        size_t            n   = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
            ++n;
        }
        return n;
    }
    // The lobby as the network set-up leaves it for this copy: its slot given (state 4), slot 0 its own.
    void sit(int slot, uint8_t type, const char* name, uint8_t race) {
        // The slot is emptied first, so nothing of its earlier player stays behind. snprintf cuts
        // a name that is too long and still ends it with a zero byte.
        PlayerSlot& p = player_slots[slot];
        p             = {};
        p.slot_id     = slot;
        p.type        = type;
        p.race        = race;
        p.force       = 1;
        std::snprintf(p.name, sizeof p.name, "%s", name);
    }
    // All eight slots start closed and the test then opens those it needs with sit. The queues are
    // emptied last, so that lobby_asks later sees only messages the step itself caused.
    void lobby_seats_this_copy() {
        for (int s = 0; s < 8; ++s) {
            sit(s, kSlotClosed, "", 0);
        }
        set_lobby_state(4);
        local_player_slot = 0;
        free_lobby_queues();
    }
    // Lobby passes, as the classic lobby raises them, until the lobby has a message queued (taken away) or
    // the time is up: whether the step asked for something.
    bool lobby_asks(int within_ms = 2000) {
        // The queue is emptied on every hit, so one true stands for one pass that asked for
        // something, however many messages that pass queued. A false costs the whole time given,
        // which is why tests that expect silence pass a short one.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(within_ms);
        while (std::chrono::steady_clock::now() < until) {
            chat_room_passed.raise({});
            if (pending_lobby_messages() > 0) {
                free_lobby_queues();
                return true;
            }
            net_wait(5);
        }
        return false;
    }

    std::vector<std::string>     heard_;
    PlayerSlot                   saved_slots_[kClassicPlayerSlots]{};
    int32_t                      saved_local_slot_ = 0;
    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
    // Members are built in the order they are declared, and this one reads tmp_, so it must stay
    // below it. They are destroyed in reverse, so session_ goes before the temporary folder that
    // holds its install.
    std::string                  install_ = tmp_ / "install";
    DemoInstallSession           session_;
    int32_t                      listener_   = -1;
    int32_t                      room_       = -1;
    uint16_t                     port_       = 0;
    bool                         relay_made_ = false;
};

// Flattened to a plain list, a whole side can be compared at once: the count, the order and the
// values. Without expected humans the list is empty, which is what the rows without seats expect.
std::vector<int32_t> races_of(const std::vector<RoomMatchHuman>& humans) {
    std::vector<int32_t> races;
    for (const RoomMatchHuman& h : humans) {
        races.push_back(h.race);
    }
    return races;
}
std::vector<int32_t> handicaps_of(const std::vector<RoomMatchHuman>& humans) {
    std::vector<int32_t> handicaps;
    for (const RoomMatchHuman& h : humans) {
        handicaps.push_back(h.handicap);
    }
    return handicaps;
}

// Each row is a complete launch against a fresh relay, and its fields are checked where the set-up
// reads them rather than in the JSON. The seats are split by kind, each kind keeping its order, so
// a player between two computers would not shift the computers' lists.
TEST_F(SeatLaunch, TheCreatingCopysLaunchReachesTheSetUpHeldToWhatTheGameAccepts) {
    const struct {
        const char*          what;
        std::string          members;  // after the role, the relay and the map
        // The number wins over the word: speedN 9 with "slow" gives 6, the upper limit. A negative
        // number gives 6 as well, while a launch with no speed, or with a word such as "quick",
        // gives 4.
        int32_t              speed;
        // 6 is what a launch without a usable race ends up with. The same goes for the seats: 3,
        // the text "x" and the fraction 1.5 all become 6, while 0, 1 and 2 are kept.
        int32_t              race;
        std::vector<int32_t> human_races;
        // Handicaps are rounded to tens and held between 50 and 100: 0 becomes 50, 55 becomes 60,
        // 74 becomes 70 and 250 becomes 100. A seat that names none has 100.
        std::vector<int32_t> human_handicaps;
        // The row with nine computers shows where the list is cut: the eighth, of race 1, is still
        // there, and the ninth, of race 2, is gone.
        std::vector<int32_t> computer_races;
        std::vector<int32_t> computer_handicaps;
        // A launch that gives no number counts one human, this copy itself. A number too large is
        // held to eight, as 40 is in the row without seats.
        int32_t              humans;
        const char*          map_name  = "Fen Crossing";
        // The title has 27 characters and the game's name keeps 23 of them, one byte of the 24
        // going to the terminator. The cut falls just after a space, so the expected name ends in
        // one.
        const char*          game_name = "Fen Crossing";  // as the game is made and listed
    } cases[] = {
        {"speedN past 6", R"("speedN":9,"speed":"slow")", 6, 6, {}, {}, {}, {}, 1},
        {"fastest without speedN", R"("speed":"fastest")", 6, 6, {}, {}, {}, {}, 1},
        {"neither", R"("speed":"quick")", 4, 6, {}, {}, {}, {}, 1},
        {"speedN below 0", R"("speedN":-1)", 6, 6, {}, {}, {}, {}, 1},
        {"handicaps snapped",
         R"("speedN":2,"race":1,"seats":[{"kind":"player","name":"Ann","race":0,"handicap":0},)"
         R"({"kind":"player","name":"Bo","race":2,"handicap":55},{"kind":"computer","race":1,"handicap":74},)"
         R"({"kind":"computer","race":2,"handicap":100},{"kind":"computer","race":0,"handicap":250}],"humans":2)",
         2,
         1,
         {0, 2},
         {50, 60},
         {1, 2, 0},
         {70, 100, 100},
         2},
        {"no seats, humans held to eight", R"("humans":40,"race":2)", 4, 2, {}, {}, {}, {}, 8},
        {"a race of 3, a text or a fraction plays a random one",
         R"("race":3,"seats":[{"kind":"player","name":"Ann","race":"x"},{"kind":"computer","race":3},)"
         R"({"kind":"computer","race":1.5}])",
         4,
         6,
         {6},
         {100},
         {6, 6},
         {100, 100},
         1},
        {"at most eight seats",
         R"("seats":[{"kind":"computer","race":0},{"kind":"computer","race":0},{"kind":"computer","race":0},)"
         R"({"kind":"computer","race":0},{"kind":"computer","race":0},{"kind":"computer","race":0},)"
         R"({"kind":"computer","race":0},{"kind":"computer","race":1},{"kind":"computer","race":2}])",
         4,
         6,
         {},
         {},
         {0, 0, 0, 0, 0, 0, 0, 1},
         {100, 100, 100, 100, 100, 100, 100, 100},
         1},
        {"a map title past the game name's 24 bytes",
         R"("speedN":3)",
         3,
         6,
         {},
         {},
         {},
         {},
         1,
         "The Long Marsh Road at Dusk",
         "The Long Marsh Road at "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        netapi_reset();
        // The value is one no row expects, so a launch that makes no game cannot pass on the speed
        // left by the row before.
        last_game_speed = -1;
        send_map();
        launch_with_relay(std::string(R"({"t":"launch","role":"create","match":7,"mapName":")") + c.map_name +
                              R"(","token":")" + std::string(kRelayToken) + R"(","game":)" +
                              std::to_string(kRelayGame) + R"(,"port":)",
                          "," + c.members + "}");
        EXPECT_TRUE(relay_made_) << lan_log();
        EXPECT_TRUE(room_match_running()) << lan_log();
        EXPECT_TRUE(room_match().creator);
        EXPECT_EQ(room_match().match, 7);
        EXPECT_EQ(last_game_speed, c.speed) << "the speed the game was made at";
        EXPECT_EQ(room_match().race, c.race);
        EXPECT_EQ(room_match().humans, c.humans);
        EXPECT_EQ(races_of(room_match().expected_humans), c.human_races);
        EXPECT_EQ(handicaps_of(room_match().expected_humans), c.human_handicaps);
        EXPECT_EQ(room_match().computer_races, c.computer_races);
        EXPECT_EQ(room_match().computer_handicaps, c.computer_handicaps);
        // A handicap counts as chosen when some seat is below 100. In the row with 50, 60 and 70
        // that is true; in the rows where the lists are empty or hold only 100 it must be false.
        const auto below = [](const std::vector<int32_t>& v) {
            return std::any_of(v.begin(), v.end(), [](int32_t h) { return h < 100; });
        };
        EXPECT_EQ(handicaps_chosen(true), below(c.human_handicaps) || below(c.computer_handicaps));
        EXPECT_TRUE(multiplayer_game);
        EXPECT_EQ(std::string(network_player_name), "Ann");
        // The two logs differ on purpose: the front's line has the map's full title, the lobby's
        // line the name of the game as made. Only the row with the long title tells them apart.
        EXPECT_TRUE(front_said(std::string("room: made the room's match 7: ") + c.map_name)) << lan_log();
        EXPECT_NE(lan_log().find(std::string("lobby: made the room's match ") + c.game_name + "\n"),
                  std::string::npos)
            << lan_log();
        // The length is bounded by the field's 24 bytes, so the read stops there even if no zero
        // byte ends the name.
        EXPECT_EQ(std::string(game_settings.game_name, strnlen(game_settings.game_name, 24)), c.game_name);
        front_lines.clear();
    }
}

TEST_F(SeatLaunch, RulesModeAndMutatorsAreTheSetUpsAndTheSeatsNameIsCutTo24Bytes) {
    // The identity is replaced after the seat has connected as Ann, so the name checked below must
    // be the one held when the launch is applied. Its first 24 characters are "Annwyl of the Long
    // Marsh", all of which are kept.
    PortSeatIdentity identity;
    identity.lan_name = "Annwyl of the Long Marsh Road";
    seat_set_identity(identity);
    send_map();
    launch_with_relay(R"({"t":"launch","role":"create","token":")" + std::string(kRelayToken) +
                          R"(","game":)" + std::to_string(kRelayGame) + R"(,"port":)",
                      R"(,"rules":"vantrell","mutators":{"minerals":150,"supply":400},"mode":"",)"
                      R"("modeSettings":"","seats":[{"kind":"computer","race":0}]})");
    EXPECT_TRUE(room_match_running()) << lan_log();
    EXPECT_EQ(game_setup_extras().rules, 1);
    ASSERT_NE(room_mutators(), nullptr);
    EXPECT_EQ(room_mutators()->minerals, 150);
    EXPECT_EQ(room_mutators()->supply, 400);
    EXPECT_STREQ(game_setup_extras().mode_name, "");
    EXPECT_EQ(std::string(network_player_name), "Annwyl of the Long Marsh");
    EXPECT_EQ(room_match().title, "A match") << "no mapName";
    EXPECT_EQ(room_match().subtitle, "a computer");
    EXPECT_NE(lan_log().find("lobby: the match's mode is none, seed 0, settings \n"), std::string::npos)
        << lan_log();

    // Classic rules for any other word.
    netapi_reset();
    // The rules were left at 1 by the launch above, so reading 0 afterwards shows that a launch
    // sets the rules anew and does not keep the last match's choice.
    launch_with_relay(R"({"t":"launch","role":"create","rules":"classic","token":")" +
                          std::string(kRelayToken) + R"(","game":)" + std::to_string(kRelayGame) +
                          R"(,"port":)",
                      "}");
    EXPECT_EQ(game_setup_extras().rules, 0);
}

// No relay is forked here: each launch is expected to fail without a game being made. The ping in
// launch is still answered, so a launch that fails must leave the seat connected and reading.
TEST_F(SeatLaunch, ALaunchThatCannotStartHereSaysWhyAndStartsNothing) {
    const struct {
        const char* what;
        bool        map_sent;
        std::string launch;
        const char* log_line;
        const char* front_line;
    } cases[] = {
        {"a mode not installed", true, R"({"t":"launch","role":"create","mode":"siege-of-ash"})",
         "lobby: the match's mode siege-of-ash is not installed here\n",
         "room: the match did not start: This match is played in a game mode this copy has not installed "
         "(siege-of-ash)."},
        {"no melee template for the key", true, R"({"t":"launch","role":"create","key":153})",
         "lobby: no melee template for the key 0x99\n", "room: the match did not start"},
        {"no map file from the room", false, R"({"t":"launch","role":"create"})",
         "lobby: the game was not made from (no map) (0x80000007)\n", "room: the match did not start"},
        {"a join of a game the relay does not list", true,
         R"({"t":"launch","role":"join","game":99,"port":1,"name":"Fen Crossing"})",
         "lobby: the room's match was not joined\n", "room: the match did not start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh data folder has no map in its lan/maps, whatever an earlier room sent this process.
        test_support::TestDataFolder data;
        front_lines.clear();
        netapi_reset();
        if (c.map_sent) {
            send_map();
        }
        launch(c.launch);
        std::vector<uint8_t> bytes;
        // The log is read from this row's own data folder. The fixture's lan_log would look in
        // data_, the folder made for the whole test.
        plat::read_file(data / "vantrell_lan.log", bytes);
        const std::string log(bytes.begin(), bytes.end());
        EXPECT_NE(log.find(c.log_line), std::string::npos) << log;
        EXPECT_FALSE(room_match_running());
        EXPECT_TRUE(front_said(c.front_line));
        // The step has already taken the reason and written it to the front's log, so a second
        // taking finds nothing. Were it left there, a later match could show an old failure.
        EXPECT_EQ(take_room_match_failure(), "") << "taken once, by the --join step";
        EXPECT_FALSE(lan_in_game());
    }
}

// The multiplayer screen tells the start of a launch it took: the start reads it, and a launch that cannot
// start here leaves no half-made network game and no match made in the seat's record, whatever an earlier
// match left there.
TEST_F(SeatLaunch, ALaunchTheScreenTookThatCannotStartHereDropsItsHalfMadeNetworkGame) {
    // The hooks are installed for the whole process, so this test takes them out again at its end.
    // Here the launch goes in through the raised event, not through the --join step's pass.
    install_lan_hooks();
    const struct {
        const char* what;
        const char* launch;
    } cases[] = {
        {"no map file from the room", R"({"t":"launch","role":"create"})"},
        {"a join of a game the relay does not list",
         R"({"t":"launch","role":"join","game":99,"port":1,"name":"Fen Crossing"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TestDataFolder data;
        PortJson                     launch;
        // The text is parsed by hand because no seat message carries it in this test. The event
        // below is given a pointer to the parsed launch, which therefore has to outlive the raise.
        ASSERT_TRUE(json_parse(c.launch, launch));
        // Read alone, the launch leaves the network game it began.
        netapi_reset();
        // This first run is the control: it shows that the launch gets far enough to begin a
        // network game before it fails. Without it the check after the raise would also pass for a
        // launch that had begun nothing.
        EXPECT_FALSE(apply_room_launch(launch));
        EXPECT_TRUE(multiplayer_game) << "the launch failed before it began a network game";
        quit_network_provider();
        multiplayer_game = false;
        // A match from earlier is pretended here, so the false expected after the raise must come
        // from the failed start and not from a value that was never set.
        seat_set_match_made(true);
        lan_match_launched.raise({&launch});
        EXPECT_FALSE(multiplayer_game);
        EXPECT_FALSE(seat_match_made());
        EXPECT_FALSE(room_match_running());
    }
    // Empty calls and null listeners put the hooks back out of use. Left in place, they would act
    // on events that later tests in this process raise.
    set_lan_calls({});
    lan_match_launched.listen(LanMatchLaunchedPlace::start, nullptr);
    lan_match_lobby_frame_reached.listen(LanMatchLobbyFrameReachedPlace::setup, nullptr);
    lan_watch_asked.listen(LanWatchAskedPlace::watch, nullptr);
    lan_watch_withdrawn.listen(LanWatchWithdrawnPlace::watch, nullptr);
    lan_watch_polled.listen(LanWatchPolledPlace::watch, nullptr);
}

TEST_F(SeatLaunch, AMatchMadeHereOpensItsLobbyAtTheMainMenuAndLeavingTheLobbyEndsIt) {
    make_match(R"("seats":[{"kind":"computer","race":2}])");
    EXPECT_TRUE(front_said("room: the match's lobby opens when the main menu next shows"))
        << "no front end and no classic main menu show in this process";
    EXPECT_TRUE(room_match_menus.driven);

    // The main menu, when it next shows, goes on to the classic lobby of the game made.
    const int32_t screen      = glue_screen;
    const uint8_t multiplayer = glue_multiplayer;
    // Both values start at 0, so the 3 and the 1 checked afterwards can only have been written by
    // the main menu's call.
    glue_screen               = 0;
    glue_multiplayer          = 0;
    glue_main_menu();
    EXPECT_EQ(glue_screen, 3);
    EXPECT_EQ(glue_multiplayer, 1);
    // Put back as a fresh run has them: left at 1, the next test's profiles would be multiplayer ones.
    glue_screen      = screen;
    glue_multiplayer = multiplayer;

    // The lobby left without a game: the match is over here, once.
    chat_room_left.raise({});
    chat_room_left.raise({});
    EXPECT_FALSE(room_match_running());
    EXPECT_FALSE(room_match_menus.driven) << "the next main menu is the main menu again";
    EXPECT_EQ(log_count("lobby: left the room's match's lobby\n"), 1u) << lan_log();
}

TEST_F(SeatLaunch, TheRoomsEndLeavesTheLobbyBeforeTheStartAndTheGameOnlyOnce) {
    make_match("");
    // Before the start the room's end is heard through the lobby's passes, so the pass raised here
    // is the lobby's. Only later, with game_running set, does the frame event take that part.
    room_says(R"({"t":"end"})", [] { chat_room_passed.raise({}); });
    EXPECT_EQ(log_count("lobby: the room ended the match before it started; leaving its lobby\n"), 1u)
        << lan_log();

    // In the game: the frames reach the room, and the room's end leaves the game once, however often it
    // comes.
    game_running = true;
    room_says(R"({"t":"end"})", [] { network_game_frame_ran.raise({240}); });
    EXPECT_FALSE(game_running) << "the game was left";
    EXPECT_TRUE(room_heard(R"({"t":"status","frame":240})"));
    // The flag is set again by hand so that a second leaving would show: if the repeated end
    // acted, it would turn it false once more.
    game_running = true;
    room_says(R"({"t":"end"})", [] { network_game_frame_ran.raise({360}); });
    EXPECT_TRUE(game_running) << "a second end leaves nothing";
    EXPECT_EQ(log_count("lobby: the room ended the match for this seat"), 1u) << lan_log();
}

TEST_F(SeatLaunch, TheGameEndedSendsTheRoomThisSeatsResult) {
    // The outcome byte is written to entry 0 while the seat's own slot varies. With slot 8 the 3
    // in entry 0 must not count as this seat's win, so the word falls back to "ended", as it does
    // for an outcome of 0.
    const struct {
        int32_t     slot;
        uint8_t     outcome;
        const char* word;
    } cases[] = {
        {0, 3, "won"}, {0, 2, "lost"}, {0, 5, "drew"}, {0, 1, "left"}, {0, 0, "ended"}, {8, 3, "ended"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        make_match("");
        clear_player_outcomes();
        *player_outcome_entry(0) = c.outcome;
        local_player_slot        = c.slot;
        heard_.clear();
        room_match_game_ended();
        // The message itself asks for nothing the test looks at. The exchange gives the seat
        // passes to send its result, and the pong that follows shows the room has read up to
        // there.
        room_says(R"({"t":"state"})", [] { seat_poll(); });
        EXPECT_TRUE(room_heard(std::string(R"({"t":"result","text":"Ann )") + c.word + "\"}"));
        EXPECT_NE(lan_log().find(std::string("lobby: the game ended: ") + c.word + "\n"), std::string::npos);
        EXPECT_FALSE(room_match_running());
        EXPECT_FALSE(room_match_menus.driven);
        EXPECT_TRUE(room_match_menus.just_ended) << "the score screen's continue goes to the main menu";
        room_match_menus.just_ended = false;
        // Another game's end, with no match running, tells the room nothing.
        heard_.clear();
        room_match_game_ended();
        room_says(R"({"t":"state"})", [] { seat_poll(); });
        EXPECT_EQ(std::count_if(heard_.begin(), heard_.end(),
                                [](const std::string& m) { return m.find("result") != std::string::npos; }),
                  0);
        netapi_reset();
    }
}

TEST_F(SeatLaunch, TheLobbysClosingTextIsTheFailureOnlyWhileTheStartPictureCoversIt) {
    make_match("");
    chat_room_closed.raise({"The host left."});
    EXPECT_EQ(take_room_match_failure(), "") << "no start picture: the lobby shows its own popup";
    EXPECT_FALSE(room_match_covers_lobby());

    // The same closing event is raised twice, first without and then with a start picture. The
    // request made here is all that differs, so it alone decides whether the text becomes a
    // failure or is left to the lobby's popup.
    motion_request();
    EXPECT_TRUE(room_match_covers_lobby()) << "the countdown runs silent, the lobby shows no popup";
    EXPECT_TRUE(room_match_starting());
    // The tab and the newline each become a space, so the text stays on one line in the log and in
    // the failure: "The host left the game."
    chat_room_closed.raise({"The host\tleft\nthe game."});
    EXPECT_EQ(take_room_match_failure(), "The host left the game.");
    EXPECT_NE(lan_log().find("lobby: the chat room closed: The host left the game.\n"), std::string::npos);
    // The first call ends the match and says so; the second finds none running and returns false.
    // A caller can therefore use the result to tell whether leaving the lobby was the match's
    // doing.
    EXPECT_TRUE(room_match_left_lobby());
    EXPECT_FALSE(motion_pending()) << "leaving the lobby takes the start picture away";
    EXPECT_FALSE(room_match_left_lobby()) << "no match runs any more";
}

// The test plays the lobby's part: it lets the step ask, throws the queued message away, then
// writes the slot as if the request had been granted. What is asked next thus depends only on the
// slots and not on an answer from a real lobby.
TEST_F(SeatLaunch, TheCreatorFillsTheComputersSetsTheirRacesAndWaitsForTheHumansBeforeItStarts) {
    make_match(R"("race":1,"humans":2,"seats":[{"kind":"player","name":"Ann","race":1},)"
               R"({"kind":"player","name":"Bo","race":2},{"kind":"computer","race":2},)"
               R"({"kind":"computer","race":0}])");
    lobby_seats_this_copy();
    sit(0, kSlotHumanOccupied, "Ann", 1);
    sit(1, kSlotHuman, "", 6);
    sit(2, kSlotHuman, "", 6);
    sit(3, kSlotHuman, "", 6);
    EXPECT_FALSE(lobby_asks(600)) << "one human of two sits: nothing is asked yet";

    // Bo sits in the last slot, behind two open ones, so the step has to find the open slots by
    // their type and not by counting on from the humans. His race is still 0 while the room gave
    // him 2, which holds the start back later.
    sit(3, kSlotHumanOccupied, "Bo", 0);
    EXPECT_TRUE(lobby_asks()) << "the first open slot turned into a computer";
    sit(1, kSlotComputer, "", 6);
    EXPECT_TRUE(lobby_asks()) << "one computer of two: the next open slot";
    sit(2, kSlotComputer, "", 6);
    EXPECT_TRUE(lobby_asks()) << "the first computer's race";
    sit(1, kSlotComputer, "", 2);
    EXPECT_TRUE(lobby_asks()) << "the second computer's race";
    sit(2, kSlotComputer, "", 0);
    EXPECT_FALSE(lobby_asks(600)) << "Bo's race has not arrived: no start";
    EXPECT_EQ(lan_log().find("lobby: started the room's match"), std::string::npos);

    sit(3, kSlotHumanOccupied, "Bo", 2);
    // The result is left unused: these calls are here to run passes, and whether the start queued
    // a message is not the point. The log line and the started flag tell.
    lobby_asks(600);
    EXPECT_EQ(log_count("lobby: started the room's match\n"), 1u) << lan_log();
    EXPECT_TRUE(room_match().started);
    lobby_asks(600);
    EXPECT_EQ(log_count("lobby: started the room's match\n"), 1u) << "started once";
}

TEST_F(SeatLaunch, ARaceTheLobbyNeverTakesIsAskedForTwelveTimesApartThenPlayedAsItIs) {
    // Two humans are expected and only Ann ever sits, so the match cannot start. All that the step
    // can ask for is her own race, 1 where the slot has 0, and so each hit below is a try at the
    // race.
    make_match(R"("race":1,"humans":2)");
    lobby_seats_this_copy();
    sit(0, kSlotHumanOccupied, "Ann", 0);
    std::vector<std::chrono::steady_clock::time_point> tries;
    const auto  until    = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    const char* kGivenUp = "lobby: the lobby did not take this seat's race; going on with the one it has\n";
    while (log_count(kGivenUp) == 0 && std::chrono::steady_clock::now() < until) {
        if (lobby_asks(100)) {
            tries.push_back(std::chrono::steady_clock::now());
        }
    }
    EXPECT_EQ(tries.size(), 12u);
    for (size_t i = 1; i < tries.size(); ++i) {
        // Twelve tries have eleven gaps of more than 1.5 seconds, so the tries alone take over 16
        // seconds. The limit of 40 seconds on the loop leaves room for that on a slow machine.
        EXPECT_GT(tries[i] - tries[i - 1], std::chrono::milliseconds(1500)) << "try " << i + 1;
    }
    EXPECT_FALSE(lobby_asks(1700)) << "no try after the 13th";
    EXPECT_EQ(log_count(kGivenUp), 1u);
}

// A map that fixes the races: the lobby never takes the room's for a computer or the other player, and the
// creating copy starts with the ones it has once a seat's own race would have been given up.
TEST_F(SeatLaunch, RacesTheLobbyNeverTakesForTheOtherSeatsHoldTheStartOnlyUntilTheRaceTriesHaveGone) {
    make_match(R"("race":1,"humans":2,"seats":[{"kind":"player","name":"Ann","race":1},)"
               R"({"kind":"player","name":"Bo","race":2},{"kind":"computer","race":2}])");
    lobby_seats_this_copy();
    // Ann already has the race the room gave her, so none of the waiting comes from her own tries.
    // Bo with 0 for 2 and the computer with 0 for 2 are what holds the start.
    sit(0, kSlotHumanOccupied, "Ann", 1);
    sit(1, kSlotHumanOccupied, "Bo", 0);
    sit(2, kSlotComputer, "", 0);
    const char* kStarted = "lobby: started the room's match\n";
    const char* kGivenUp =
        "lobby: the lobby did not take the races the room gave; starting with the ones it has\n";
    const auto seated = std::chrono::steady_clock::now();
    const auto until  = seated + std::chrono::seconds(40);
    int32_t    asked  = 0;
    while (log_count(kStarted) == 0 && std::chrono::steady_clock::now() < until) {
        asked += lobby_asks(100) ? 1 : 0;
    }
    EXPECT_EQ(log_count(kStarted), 1u) << lan_log();
    EXPECT_EQ(log_count(kGivenUp), 1u) << lan_log();
    EXPECT_GT(asked, 0) << "the computer's race was asked for while the copy waited";
    // Twelve tries at 1.5 seconds each make the 18 seconds. Starting sooner would give a slow
    // lobby less time for the others' races than a seat gets for its own.
    EXPECT_GE(std::chrono::steady_clock::now() - seated, std::chrono::milliseconds(18000))
        << "the races were waited for as long as a seat's own";
    EXPECT_TRUE(room_match().started);
}

TEST_F(SeatLaunch, TheRaceTheLobbyTakesAtOnceIsAskedForOnce) {
    make_match(R"("race":2,"humans":2)");
    lobby_seats_this_copy();
    sit(0, kSlotHumanOccupied, "Ann", 0);
    EXPECT_TRUE(lobby_asks()) << "the first try";
    sit(0, kSlotHumanOccupied, "Ann", 2);
    // The silence is watched for 1.8 seconds, longer than the 1.5 that lie between two tries, so a
    // second try would fall inside it.
    EXPECT_FALSE(lobby_asks(1800)) << "taken: never asked again";
    EXPECT_EQ(room_match().race_tries, 1);
}

// The glyphs drawn in one colour: their leftmost and rightmost edges and their lowest baseline row.
struct GlyphRun {
    int   count = 0;
    // The edges start the wrong way round, so the first glyph sets both. With no glyph at all they
    // add up to 0, and the middle computed from them lies far from the centre the test expects.
    float left = 1e9f, right = -1e9f, bottom = 0;
};
GlyphRun glyphs_of(uint32_t rgb) {
    GlyphRun         run;
    int32_t          n     = 0;
    const auto*      items = draw_items(&n);
    const PortColour want  = rgb_colour(rgb, 1);
    for (int32_t i = 0; i < n; ++i) {
        const PortDrawItem& it = items[i];
        // The colours are compared as fractions with some slack, because they have been through a
        // conversion from whole bytes. A step of one in 255 is about 0.004, so 0.01 forgives
        // rounding and still tells the three text colours apart.
        if (it.shape[2] != kUiGlyph || std::abs(it.color[0] - want.r) > 0.01f ||
            std::abs(it.color[1] - want.g) > 0.01f || std::abs(it.color[2] - want.b) > 0.01f) {
            continue;
        }
        ++run.count;
        run.left   = std::min(run.left, it.rect[0]);
        run.right  = std::max(run.right, it.rect[0] + it.rect[2]);
        run.bottom = std::max(run.bottom, it.rect[1] + it.rect[3]);
    }
    return run;
}

TEST_F(SeatLaunch, TheStartPictureNamesTheMapAndThePlayersAndTakesTheInputWhileItShows) {
    make_match(R"("seats":[{"kind":"player","name":"Ann"},{"kind":"computer","race":2}])");
    // The program's state is a global that TearDown does not restore, so the test keeps the old
    // value and puts it back as its last step.
    const int16_t state = program_state;
    program_state       = 4;
    EXPECT_FALSE(offer_input_to_layers(plat::kMsgKeyDown, 13, 0)) << "no transition held: no picture";

    motion_request();
    EXPECT_TRUE(offer_input_to_layers(plat::kMsgKeyDown, 13, 0)) << "a key goes nowhere beneath it";
    EXPECT_FALSE(offer_input_to_layers(plat::kMsgMouseMove, 0, 0)) << "a move is no input to swallow";
    ASSERT_TRUE(draw_layers_and_overlay(1920, 1080, 0, 0, 1920, 1080));
    int32_t                   n     = 0;
    const PortDrawItem* const items = draw_items(&n);
    ASSERT_GT(n, 0);
    // Items are painted in the order of the list, so the black one has to be the first: anywhere
    // later it would cover the text.
    const PortDrawItem& back = items[0];
    EXPECT_EQ(back.rect[2], 1920.0f);
    EXPECT_EQ(back.color[3], 1.0f) << "black over the whole window";
    // "Fen Crossing" in white, "Ann and a computer" in blue beneath it, "Starting the match" in grey lowest,
    // each centred.
    const GlyphRun title = glyphs_of(0xFFFFFF), who = glyphs_of(0x9ECCF3), what = glyphs_of(0x8A96A8);
    // Spaces draw no glyph, so the counts are of letters alone: 3 and 8 for the title, 3, 3, 1 and
    // 8 for the players, 8, 3 and 5 for the last line.
    EXPECT_EQ(title.count, 11) << "the letters of Fen Crossing";
    EXPECT_EQ(who.count, 15) << "the letters of Ann and a computer";
    EXPECT_EQ(what.count, 16) << "the letters of Starting the match";
    for (const GlyphRun* run : {&title, &who, &what}) {
        EXPECT_NEAR((run->left + run->right) / 2, 960.0f, 12.0f);
    }
    EXPECT_LT(title.bottom, who.bottom);
    EXPECT_LT(who.bottom, what.bottom);
    // 0.46 of 1080 is 496.8, so the lower edge of the title may lie between about 477 and 517.
    EXPECT_NEAR(title.bottom, 0.46f * 1080, 20.0f);

    room_match_cancel();
    EXPECT_FALSE(offer_input_to_layers(plat::kMsgKeyDown, 13, 0)) << "gone with the match";
    program_state = state;
}

// The text depends on its two arguments alone, so no fixture is needed. The computers count as one
// last part, "a computer" for one and the number for more; the last part is joined with "and",
// those before it with commas, and with neither names nor computers the text is empty.
TEST(SeatLaunchSubtitle, NamesThenComputersJoinedAsASentence) {
    const struct {
        std::vector<std::string> names;
        int32_t                  computers;
        const char*              text;
    } cases[] = {
        {{"A", "B"}, 3, "A, B and 3 computers"},
        {{}, 1, "a computer"},
        {{}, 0, ""},
        {{"Ann"}, 1, "Ann and a computer"},
        {{"Ann", "Bo", "Cy"}, 0, "Ann, Bo and Cy"},
        {{"Ann"}, 0, "Ann"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(launch_participants_text(c.names, c.computers), c.text);
    }
}

}  // namespace
