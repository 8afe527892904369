#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/ai/Teams.h"
#include "engine/base/local_player.h"
#include "engine/game/game_loop.h"
#include "engine/game/pause.h"
#include "engine/game/pause_allowance.h"
#include "engine/map/los.h"
#include "engine/map/view_services.h"
#include "engine/motion/CBullet.h"
#include "engine/motion/CFlingy.h"
#include "engine/motion/CThingy.h"
#include "engine/net/CommandExec.h"
#include "engine/net/NetTurns.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_events.h"
#include "engine/net/net_local_provider.h"
#include "engine/net/netapi.h"
#include "engine/shell/engine_main.h"
#include "engine/shell/wndproc.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/orders/CUnitRightClick.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "platform/clock.h"
#include "port/view/port_frame_clock.h"
#include "tests/support/event_watch.h"
#include "tests/support/fight_scene.h"
#include "tests/support/frame_digest.h"
#include "tests/support/unit_scene.h"

namespace {

using namespace unit_scene;
using Bytes = std::vector<uint8_t>;

// The turns waiting in the provider's queue, oldest first, read from its saved state.
std::vector<Bytes> turns_in_flight() {
    std::vector<uint8_t> snap;
    local_provider_save(snap);
    auto get32 = [&](size_t at) {
        return static_cast<uint32_t>(snap[at] | snap[at + 1] << 8 | snap[at + 2] << 16 | snap[at + 3] << 24);
    };
    std::vector<Bytes> out;
    size_t             at = 20;
    for (uint32_t n = get32(16); n > 0; --n) {
        const uint32_t size = get32(at + 4);
        out.emplace_back(snap.begin() + static_cast<long>(at + 8),
                         snap.begin() + static_cast<long>(at + 8 + size));
        at += 8 + size;
    }
    return out;
}

uint32_t in_transit() {
    uint32_t n = 0;
    EXPECT_TRUE(netapi_turns_in_transit(&n));
    return n;
}

// A game on one copy, its commands going through the turn buffer and the single-machine provider's turns.
class Turns : public ::testing::Test {
protected:
    void SetUp() override {
        scene_.start();
        ASSERT_TRUE(netapi_turns_in_transit(&primed_));
        std::memset(key_state, 0, sizeof key_state);
        local_player_slot = 0;
        view_unseen_bits  = 0xFF;
        replay_playing    = false;
        game_running      = true;
        latency_turns     = 0;
        set_selection_maximum(12);
        reset_selections();
        clear_hotkey_groups();
        units_dat.right_click[kSoldier] = 1;
        for (uint16_t& w : orders_dat.requirements) {
            w = kRequirementOffsetUnbuilt;
        }
    }
    void TearDown() override {
        game_running        = false;
        program_state       = 4;
        provider_turn_count = 1;
        latency_turns       = 0;
        set_turn_buffer_limit(max_message_size);
        hide_game_view();
        clear_network_error_shown();
        reset_selections();
    }
    uint32_t primed_ = 0;
    Scene    scene_;
};

TEST_F(Turns, TheFixedNumberOfTurnsStaysInFlight) {
    EXPECT_EQ(primed_, 1u) << "one machine keeps one turn in flight";
    EXPECT_EQ(turns_in_flight(), std::vector<Bytes>{{0x05}}) << "an empty buffer goes out as 0x05";
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(network_turn());
        EXPECT_EQ(in_transit(), 1u);
    }
    // A provider of two turns with a latency of one keeps three in flight once the game runs.
    provider_turn_count = 2;
    latency_turns       = 1;
    ASSERT_TRUE(network_turn());
    EXPECT_EQ(in_transit(), 3u);
    ASSERT_TRUE(network_turn());
    EXPECT_EQ(in_transit(), 3u);
    game_started = 0;
    EXPECT_TRUE(network_turn()) << "a lobby turn carries lobby messages";
    EXPECT_EQ(in_transit(), 2u) << "the lobby's target has no latency";
    game_started = 1;
}

TEST_F(Turns, CommandsRunOneTurnAfterTheyAreQueued) {
    CUnit* a      = seen_unit(kSoldier, 200, 200);
    CUnit* b      = seen_unit(kSoldier, 240, 200);
    CUnit* list[] = {a, b};
    select_units(2, list, false, true);
    EXPECT_EQ(player_selection_unit(0, 0), nullptr) << "nothing runs when the user clicks";
    ASSERT_TRUE(network_turn());
    EXPECT_EQ(player_selection_unit(0, 0), nullptr) << "the primed turn ran; the select is in flight";
    EXPECT_EQ(turns_in_flight().size(), 1u);
    ASSERT_GE(turns_in_flight()[0].size(), 8u);
    EXPECT_EQ(turns_in_flight()[0][0], 0x37) << "the turn's sync command: its state check";
    EXPECT_EQ(turns_in_flight()[0][7], 0x09);
    ASSERT_TRUE(network_turn());
    EXPECT_EQ(player_selection_unit(0, 0), b) << "the whole list goes last unit first";
    EXPECT_EQ(player_selection_unit(0, 1), a);
    EXPECT_EQ(turn_flags[0], kNetPlayerActive | kNetPlayerTurn | kNetPlayerResponsive);
}

// A pause or a resume among the turns is heard once, after all of the turns ran, where the game's input
// starts afresh; turns that change no pause are not heard.
TEST_F(Turns, APauseChangedByTheTurnsIsHeardOnceAfterThem) {
    test_support::EventWatch heard(turns_changed_pause);
    ASSERT_TRUE(heard.filled(TurnsChangedPausePlace::input));
    game_paused  = false;
    clock_resync = false;  // a pause run outside the turns leaves its mark for the next turns
    reset_pauses();
    const uint8_t pause = 0x10, resume = 0x11;
    ASSERT_TRUE(queue_command(&pause, 1));
    ASSERT_TRUE(network_turn());
    EXPECT_TRUE(heard.heard.empty()) << "the pause is still in flight";
    ASSERT_TRUE(network_turn());
    EXPECT_TRUE(game_paused);
    EXPECT_EQ(heard.heard.size(), 1u);
    ASSERT_TRUE(network_turn());
    EXPECT_EQ(heard.heard.size(), 1u) << "a turn without a pause or a resume";
    ASSERT_TRUE(queue_command(&resume, 1));
    ASSERT_TRUE(network_turn());
    ASSERT_TRUE(network_turn());
    EXPECT_FALSE(game_paused);
    EXPECT_EQ(heard.heard.size(), 2u);
    game_paused = false;
}

TEST_F(Turns, ATurnWithoutExactlyOneSyncCommandMarksItsPlayer) {
    const uint8_t keep_alive = 0x05;
    ASSERT_TRUE(queue_command(&keep_alive, 1));
    ASSERT_TRUE(queue_command(&keep_alive, 1));
    ASSERT_TRUE(network_turn());  // sends 05 05
    ASSERT_TRUE(network_turn());
    EXPECT_EQ(drop_flag, 1);
    EXPECT_EQ(turn_flags[0], kNetPlayerActive) << "present, no turn";
    ASSERT_TRUE(network_turn());
    EXPECT_EQ(drop_flag, 0);
    // Slots without a turn this step are never marked present.
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(turn_flags[i], 0u) << i;
    }
}

TEST_F(Turns, AFullBufferGoesOutBeforeTheCommandThatDoesNotFit) {
    program_state = 3;
    set_turn_buffer_limit(128);
    // The buffer opens with the state check a turn of a running game carries.
    ASSERT_EQ(turn_buffer.fill, 7);
    const Bytes check(turn_buffer.bytes, turn_buffer.bytes + 7);
    EXPECT_EQ(check[0], 0x37);
    Bytes filler;
    while (filler.size() + 2 <= 120 - check.size()) {
        filler.insert(filler.end(), {0x1A, 0});
    }
    ASSERT_TRUE(queue_command(filler.data(), filler.size()));
    EXPECT_EQ(turn_buffer.fill, 119);
    ASSERT_TRUE(send_cmd_right_click(300, 300, nullptr, kNoUnitType, false));
    EXPECT_EQ(turn_buffer.fill, 7 + 10) << "the click opens the next buffer, behind the next check";
    const std::vector<Bytes> flight = turns_in_flight();
    ASSERT_EQ(flight.size(), 2u);
    Bytes turn = check;
    turn.insert(turn.end(), filler.begin(), filler.end());
    EXPECT_EQ(flight[1], turn);
    EXPECT_EQ(turn_buffer.bytes[0], 0x37);
    EXPECT_EQ(turn_buffer.bytes[7], 0x14);

    // With the pipe full the command is dropped and the sender says so.
    provider_turn_count = 15;
    filler.assign(120, 0);
    for (size_t i = 0; i < filler.size(); i += 2) {
        filler[i] = 0x1A;
    }
    empty_turn_buffer();
    ASSERT_TRUE(queue_command(filler.data(), filler.size()));
    EXPECT_FALSE(queue_command(filler.data(), filler.size())) << "the pipe is full";
    EXPECT_FALSE(send_cmd_right_click(300, 300, nullptr, kNoUnitType, false));
    EXPECT_EQ(turn_buffer.fill, 120) << "nothing was sent or added";

    program_state       = 4;
    provider_turn_count = 1;
    EXPECT_FALSE(send_cmd_right_click(300, 300, nullptr, kNoUnitType, false)) << "the menus are up";
}

TEST_F(Turns, SelectionChangesSendTheShorterForm) {
    std::vector<CUnit*> units;
    for (int i = 0; i < 6; ++i) {
        units.push_back(seen_unit(kSoldier, 200 + 40 * i, 200));
    }
    struct Case {
        const char*        what;
        std::vector<int>   from, to;
        std::vector<Bytes> sent;  // opcode and count of each command
    };
    const Case cases[] = {
        {"one more unit is an add of one", {0, 1, 2}, {0, 1, 2, 3}, {{0x0A, 1}}},
        {"one fewer is a remove of one", {0, 1, 2, 3}, {0, 1, 2}, {{0x0B, 1}}},
        {"two new for two old is one select", {0, 1}, {2, 3}, {{0x09, 2}}},
        {"one swapped in four: remove and add", {0, 1, 2, 3}, {0, 1, 2, 4}, {{0x0B, 1}, {0x0A, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<CUnit*> from, to;
        for (int i : c.from) {
            from.push_back(units[static_cast<size_t>(i)]);
        }
        for (int i : c.to) {
            to.push_back(units[static_cast<size_t>(i)]);
        }
        send_selection_change(static_cast<int>(from.size()), from.data());
        empty_turn_buffer();
        send_selection_change(static_cast<int>(to.size()), to.data());
        std::vector<Bytes> heads;
        for (int at = 0; at < turn_buffer.fill;) {
            heads.push_back({turn_buffer.bytes[at], turn_buffer.bytes[at + 1]});
            at += 2 + 2 * turn_buffer.bytes[at + 1];
        }
        EXPECT_EQ(heads, c.sent) << c.what;
        EXPECT_EQ(sent_selection_count(), static_cast<int>(to.size())) << c.what;
        empty_turn_buffer();
    }
    // A wide id shift sends long ids, big selections the chunked form.
    const int32_t shift = unit_table.id_shift;
    unit_table.id_shift = 13;
    clear_sent_selection();
    send_selection_change(3, units.data());
    EXPECT_EQ(turn_buffer.fill, 14);
    EXPECT_EQ(turn_buffer.bytes[0], 0x89);
    unit_table.id_shift = shift;
    empty_turn_buffer();
    set_selection_maximum(255);
    clear_sent_selection();
    send_selection_change(3, units.data());
    EXPECT_EQ(turn_buffer.fill, 15);
    EXPECT_EQ(turn_buffer.bytes[0], 0x8C);
    EXPECT_EQ(turn_buffer.bytes[2], 0x09);
    empty_turn_buffer();
}

TEST_F(Turns, SaveAndLoadCommandsCarryTheirNameCut) {
    empty_turn_buffer();  // without the queued state check, the commands' own bytes are the buffer
    ASSERT_TRUE(send_cmd_save_game("Ashfall Ridge at dusk, the long siege"));
    EXPECT_EQ(turn_buffer.fill, 27 + 6);
    EXPECT_EQ(turn_buffer.bytes[0], 0x06);
    EXPECT_EQ(turn_buffer.bytes[32], 0);
    empty_turn_buffer();
    ASSERT_TRUE(send_cmd_load_game(7, "short"));
    EXPECT_EQ(turn_buffer.fill, 11);
    EXPECT_EQ(turn_buffer.bytes[1], 7);
    empty_turn_buffer();
    ASSERT_TRUE(send_cmd_research(300));
    EXPECT_EQ(turn_buffer.fill, 3) << "an id above 255 takes the word form";
    EXPECT_EQ(turn_buffer.bytes[0], 0x97);
    ASSERT_TRUE(send_cmd_upgrade(12));
    EXPECT_EQ(turn_buffer.bytes[3], 0x32);
    EXPECT_EQ(turn_buffer.fill, 5);
    empty_turn_buffer();
}

TEST_F(Turns, FatalErrorsAreReportedOnce) {
    clear_network_error_shown();  // an earlier fatal error in this process would silence these
    testing::internal::CaptureStderr();
    raise_game_error(93, "first", "Teams", 1, true);
    raise_game_error(94, "second", "Teams", 2, true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("first"), std::string::npos);
    EXPECT_EQ(err.find("second"), std::string::npos) << err;
    EXPECT_TRUE(network_error_shown);
    clear_network_error_shown();

    // A network call that fails with no game ends it once as well.
    netapi_leave_game(3);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(network_turn());
    EXPECT_FALSE(network_turn());
    const std::string lost = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lost.find("game error"), lost.rfind("game error")) << lost;
    EXPECT_TRUE(network_error_shown);
}

int32_t still_clock() {
    return 1000;
}

// The same game twice: once its actions as direct calls at the turn they would run, once as commands
// through the turn buffer and the provider's turns. Every frame's digest must agree.
TEST_F(Turns, AGameDrivenByCommandsEqualsDirectCalls) {
    auto play = [&](bool by_commands, int frames) {
        scene_.start(1700, 7);
        // The fight's scripts before the new game's objects: the target marker that reset_thingies makes
        // starts its script at once, and a script buffer swapped under it would leave it pointing into
        // the one it started from, so that the first game's marker ran another script than later ones'.
        EXPECT_TRUE(fight_scene::load_fight_data());
        map_tile_flags.assign(64 * 64, 0);
        reset_unit_table();
        reset_thingies();
        reset_flingies();
        reset_bullets();
        reset_shared_vision();
        units_dat.right_click[kSoldier] = 1;
        reset_selections();
        std::vector<CUnit*> army;
        std::vector<CUnit*> enemies;
        for (int i = 0; i < 4; ++i) {
            army.push_back(fight_scene::place(kSoldier, 300 + 30 * i, 400, 0));
            army.back()->sprite->visibility = 0xFF;
            enemies.push_back(fight_scene::place(kSoldier, 900 + 30 * i, 700, 1));
        }
        set_game_clock(&still_clock);
        game_running       = true;
        frame_counter      = 0;
        periodic_countdown = 1;
        std::vector<uint64_t> digests;
        for (int frame = 0; frame < frames; ++frame) {
            if (frame == 3) {
                select_units(4, army.data(), false, by_commands);
                if (by_commands) {
                    send_cmd_right_click(700, 600, nullptr, kNoUnitType, false);
                }
            }
            if (frame == 60 && by_commands) {
                send_cmd_targeted_order(900, 700, enemies[0], kNoUnitType, 10, false);
            }
            // A command queued before frame f's turn runs in frame f + 1's turn, before that frame's logic.
            if (!by_commands && (frame == 4 || frame == 61)) {
                const bool was = enable_game_random(true);
                set_acting_player(0);
                if (frame == 4) {
                    clear_player_selection(0);
                    for (int i = 3; i >= 0; --i) {
                        put_in_selection(army[static_cast<size_t>(i)], 0, 3 - i);
                    }
                    remember_selection();
                    right_click_selection(700, 600, nullptr, kNoUnitType, false);
                } else {
                    order_selection(900, 700, enemies[0], kNoUnitType, 10, false);
                }
                clear_acting_player();
                enable_game_random(was);
            }
            EXPECT_EQ(run_headless_frames(1), 1);
            digests.push_back(test_support::frame_digest());
        }
        EXPECT_EQ(in_transit(), 1u) << "one turn in flight throughout";
        select_units(0, nullptr, false, false);  // the local selection must not outlive its units
        stop_game_loop(4);
        set_game_clock(nullptr);
        release_bullet_table();
        return digests;
    };
    const std::vector<uint64_t> direct   = play(false, 160);
    const std::vector<uint64_t> commands = play(true, 160);
    ASSERT_EQ(direct.size(), commands.size());
    for (size_t i = 0; i < direct.size(); ++i) {
        ASSERT_EQ(direct[i], commands[i]) << "frame " << i;
    }
    EXPECT_NE(direct[5], direct[50]) << "the army moved";
}

}  // namespace
