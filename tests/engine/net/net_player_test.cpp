// The network players' table, departures, the drop decision and the wait for players, on a copy in a
// local-network game whose relay is the far end of a connection pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/dialogs/net_dialogs.h"
#include "engine/game/game_setup.h"
#include "engine/menus/glue.h"
#include "engine/net/NetTurns.h"
#include "engine/net/net_chat.h"
#include "engine/net/net_events.h"
#include "engine/net/net_lan_provider.h"
#include "engine/net/net_lobby.h"
#include "engine/net/net_player.h"
#include "engine/net/net_slots.h"
#include "engine/net/netapi.h"
#include "engine/shell/engine_main.h"
#include "engine/shell/wndproc.h"
#include "platform/clock.h"
#include "port/data/port_kovelfile.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_relay_protocol.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/data_folder.h"
#include "tests/support/menu_stage.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_shell.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The last wait ended longer ago than a wait remembers: the next one starts from the full count.
void forget_last_wait() {
    // One millisecond past the remembered span, so the result is the same whether the engine's
    // comparison includes the limit or not.
    set_last_wait_end(plat::tick_count_ms() - kNetWaitMemoryMs - 1);
}

// A copy in a five-player local-network game, over whatever stage `Base` gives.
template <class Base>
class LanCopy : public Base {
protected:
    // The order matters: the base stage comes first, then a clean network layer, the connection,
    // this copy as player 0, the other four players, and only then the tables the tests read.
    void SetUp() override {
        Base::SetUp();
        netapi_reset();
        pair_ = std::make_unique<lan_test::LinkPair>();
        // The copy holds the outgoing end of the pair. The accepted end plays the relay, and
        // drops() reads there what the copy sends.
        lan_enter_game(0, pair_->outgoing, true);
        lan_set_player(0, names_[0], "");
        saved_local_     = local_network_id;
        local_network_id = 0;
        // Players 1 to 4 arrive as the relay would announce them: a frame with the slot byte, the
        // name and a second, empty text. Slot 0 is left out because it is this copy.
        for (uint8_t slot = 1; slot < 5; ++slot) {
            PortLanWriter w;
            w.u8(slot).text(names_[slot]).text("");
            lan_handle_relay_frame(kRelayJoined, w.data());
        }
        // Events queued by these joins are delivered now, before the tables are cleared and
        // filled, so they can't disturb the state a test starts from.
        lan_dispatch_queued_events();
        clear_net_players();
        for (int id = 0; id < 5; ++id) {
            set_net_player(id, 0, 0, 5);
        }
        // Leaves, the vote and the last wait are globals that outlive a fixture, so each test
        // starts them afresh.
        clear_pending_leaves();
        reset_drop_vote();
        forget_last_wait();
        saved_state_     = program_state;
        multiplayer_game = true;
        std::fill(std::begin(turn_flags), std::end(turn_flags), 0u);
    }
    // Undoes SetUp in reverse: engine globals first, then the network layer, then the connection
    // it was given, and the base stage last.
    void TearDown() override {
        reset_drop_vote();
        multiplayer_game = false;
        program_state    = saved_state_;
        local_network_id = saved_local_;
        std::fill(std::begin(turn_flags), std::end(turn_flags), 0u);
        // A pump left in place would run in a later test's wait and cancel it.
        set_wait_dialog_pump(nullptr);
        forget_last_wait();
        netapi_reset();
        pair_.reset();
        Base::TearDown();
    }

    // The drop requests the copy sent to its relay: (slot, reason) pairs.
    std::vector<std::pair<uint8_t, uint32_t>> drops() {
        // Reading takes the frames off the connection, so a second call returns only requests sent
        // since the first. Frames of other types are read and discarded.
        std::vector<std::pair<uint8_t, uint32_t>> out;
        lan_test::Frame                           f;
        // The condition returns false every time, so polling runs to its limit of 150. That leaves
        // time for late frames, and an empty result means that none came within it.
        lan_test::poll_until(
            [&] {
                while (net_read_frame(pair_->accepted, f.type, f.payload)) {
                    if (f.type == kRelayDrop) {
                        PortLanReader r(f.payload);
                        // The slot is read in its own statement because C++ doesn't fix the order
                        // in which arguments are evaluated; reading both inside the call could
                        // swap the byte and the reason.
                        const uint8_t slot = r.u8();
                        out.emplace_back(slot, r.u32());
                    }
                }
                return false;
            },
            150);
        return out;
    }

    // The index is the player's slot and network id alike: names_[0] is this copy, and id 3 is
    // Keld throughout.
    const char*                         names_[5] = {"Mirelle", "Tobin", "Oswin", "Keld", "Varra"};
    std::unique_ptr<lan_test::LinkPair> pair_;
    int16_t                             saved_state_ = 0;
    uint32_t                            saved_local_ = 0;
    // As a member it exists before SetUp runs and lasts until after TearDown, so the base stage
    // can rely on it in both.
    test_support::TestDataFolder        data_;
};

class NetPlayers : public LanCopy<::testing::Test> {};

TEST_F(NetPlayers, TheTableFollowsTheProvidersPlayers) {
    EXPECT_TRUE(is_net_player_active(3));
    EXPECT_STREQ(net_player_name(3), "Keld");
    EXPECT_FALSE(is_net_player_active(5)) << "the provider has no player 5";
    EXPECT_EQ(net_player_name(5), nullptr);
    EXPECT_EQ(lowest_active_network_id(), 0);
    EXPECT_TRUE(is_lowest_active_player());
    // Leaving only ends the player's activity: the lowest active id moves from 0 to 1, while the
    // name stays readable for messages about the departure.
    mark_net_player_left(0);
    EXPECT_EQ(lowest_active_network_id(), 1);
    EXPECT_FALSE(is_lowest_active_player()) << "player 1 acts for all now";
    EXPECT_STREQ(net_player_name(0), "Mirelle") << "a player who left keeps its name";
    // The second argument is a bit's position, not a mask: bit 1 gives 1 << 1 = 2, the value read
    // back below.
    set_network_player_status_bit(2, 1, true);
    uint16_t flags = 0;
    ASSERT_TRUE(get_net_player_flags(2, &flags));
    EXPECT_EQ(flags, 2u);
    set_network_player_status_bit(2, 1, false);
    // Bit 40 doesn't fit the 16-bit word and id 64 is past the table. Both calls must be ignored,
    // so only the clearing of bit 1 shows in the result.
    set_network_player_status_bit(2, 40, true);
    set_network_player_status_bit(64, 1, true);
    ASSERT_TRUE(get_net_player_flags(2, &flags));
    EXPECT_EQ(flags, 0u) << "bits past the word and ids past the table change nothing";
}

TEST_F(NetPlayers, DeparturesAndJoinsAreReadFromTheirEvents) {
    const uint32_t dropped = kNetLeaveDropped;
    const NetEvent with_reason{3, 2, reinterpret_cast<const uint8_t*>(&dropped), 4};
    const NetEvent without_data{3, 4, nullptr, 0};
    // The pointer is good but the size is 3, one byte short of a 32-bit reason. The size decides,
    // so player 1 gets the same reason 3 as a player whose event has no data.
    const NetEvent short_data{3, 1, reinterpret_cast<const uint8_t*>(&dropped), 3};
    const NetEvent beyond{3, 9, nullptr, 0};
    on_player_left(&with_reason);
    on_player_left(&without_data);
    on_player_left(&short_data);
    on_player_left(&beyond);
    EXPECT_EQ(pending_leave(2), kNetLeaveDropped);
    EXPECT_EQ(pending_leave(4), 3u) << "no reason given: a quit";
    EXPECT_EQ(pending_leave(1), 3u);
    clear_pending_leaves();
    EXPECT_EQ(pending_leave(2), 0u);

    // A join during a running game is removed at once with reason 3.
    program_state = 3;
    // Event type 2 is a join, where the departures above carry type 3. With program_state at 3 the
    // answer is a drop request to the relay, slot 4 with reason 3.
    const NetEvent joined{2, 4, nullptr, 0};
    on_player_joined(&joined);
    EXPECT_EQ(drops(), (std::vector<std::pair<uint8_t, uint32_t>>{{4, 3}}));
}

// A departure in the lobby: the chat room hears of it, the seat becomes the map's again with its race and
// force, and the screens redraw; the creator's departure ends the lobby instead.
std::vector<std::string> room_lines;
// A null name marks a line from the game itself, so a departure is recorded as "(system)|Oswin was
// dropped." and one string checks both parts.
void                     room_sink(const char* name, const char* text) {
                        room_lines.emplace_back(std::string(name != nullptr ? name : "(system)") + "|" + text);
}
int  refreshes = 0;
int  refusal   = 0;
void count_refresh(const LobbyUpdated&, void*) {
    ++refreshes;
}
// Keeps the last code reported; the test sets it to 0 first, so 0 afterwards means that no status
// came.
void take_refusal(const LobbyStatusReported& status, void*) {
    refusal = status.code;
}

TEST_F(NetPlayers, ALobbyDepartureFreesTheSeatAndTellsTheChatRoom) {
    // The seats and the acting slots are engine globals that the fixture doesn't restore, so this
    // test keeps its own copies and puts them back at the end.
    PlayerSlot saved[kClassicPlayerSlots];
    std::memcpy(saved, player_slots, sizeof saved);
    uint8_t saved_acting[8];
    std::memcpy(saved_acting, net_acting_slot, sizeof saved_acting);
    const int saved_screen = glue_screen;
    room_lines.clear();
    refreshes = refusal = 0;
    // The network texts of a departure: 75 a player left, 76 one was dropped.
    std::vector<std::string> texts(80, "");
    // Texts are numbered from 1 and the vector from 0, so text 75 sits at index 74 and text 76 at
    // index 75.
    texts[74] = "%s left the lobby.";
    texts[75] = "%s was dropped.";
    test_support::TempFolder texts_folder;
    std::string              error;
    ASSERT_TRUE(fixture::write_mpq(texts_folder.path() + "/Net.mpq",
                                   {{"rez\\network.tbl", fixture::write_tbl(texts)}}, &error))
        << error;
    KovelArchive* net_texts = nullptr;
    // The archive is opened before load_network_texts so that the table just written can be found
    // in it.
    ASSERT_EQ(kovel_archive_open((texts_folder.path() + "/Net.mpq").c_str(), 2500, 0, &net_texts), 1);
    load_network_texts();
    set_chat_room_sink(&room_sink);
    lobby_status_reported.listen(LobbyStatusReportedPlace::lobby_screen, take_refusal);
    lobby_updated.listen(LobbyUpdatedPlace::lobby_screen, count_refresh);
    program_state = 4;
    glue_screen   = 3;
    // Slot id, network id and acting slot are equal here, so the departure of player 2 must show
    // in seat 2. Race and force get a value other than zero, so that a wiped seat would be
    // noticed.
    for (int s = 0; s < 3; ++s) {
        player_slots[s]            = {};
        player_slots[s].slot_id    = s;
        player_slots[s].network_id = s;
        player_slots[s].type       = kSlotHumanOccupied;
        player_slots[s].race       = 2;
        player_slots[s].force      = 2;
        std::snprintf(player_slots[s].name, sizeof player_slots[s].name, "%s", names_[s]);
        net_acting_slot[s] = static_cast<uint8_t>(s);
    }
    const uint32_t dropped = kNetLeaveDropped;
    const NetEvent oswin{3, 2, reinterpret_cast<const uint8_t*>(&dropped), 4};
    // on_player_left only records the leave and its reason; update_net_players then acts on it.
    // Without the second call neither the seat nor the chat room would change.
    on_player_left(&oswin);
    update_net_players();
    ASSERT_EQ(room_lines.size(), 1u);
    EXPECT_EQ(room_lines[0], "(system)|Oswin was dropped.");
    EXPECT_NE(player_slots[2].type, kSlotHumanOccupied) << "the seat is the map's again";
    EXPECT_EQ(player_slots[2].race, 2) << "keeping its race";
    EXPECT_EQ(player_slots[2].force, 2) << "and its force";
    // The table has eight entries, 0 to 7, so 8 names no slot.
    EXPECT_EQ(net_acting_slot[2], 8);
    EXPECT_FALSE(is_net_player_active(2));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(refusal, 0);
    // The creator leaves: the lobby is over (status 3) and its seat stays as it was.
    const NetEvent creator{3, 0, nullptr, 0};
    on_player_left(&creator);
    update_net_players();
    EXPECT_EQ(refusal, 3);
    // The count is still 1: the creator's departure is reported as a status and adds no line to
    // the chat room.
    EXPECT_EQ(room_lines.size(), 1u);
    EXPECT_EQ(player_slots[0].type, kSlotHumanOccupied);
    lobby_status_reported.listen(LobbyStatusReportedPlace::lobby_screen, nullptr);
    lobby_updated.listen(LobbyUpdatedPlace::lobby_screen, nullptr);
    set_chat_room_sink(nullptr);
    // Texts are released before their archive is closed, and the archive is closed before
    // texts_folder is removed at the end of the scope.
    free_network_texts();
    kovel_archive_close(net_texts);
    glue_screen = saved_screen;
    std::memcpy(player_slots, saved, sizeof saved);
    std::memcpy(net_acting_slot, saved_acting, sizeof saved_acting);
}

// In these flags 0x10000 marks a player as present and 0x40000 as answering. The first case has
// two answering and two not, a tie (1) that removes the silent pair. In the second one faces two
// and loses (2). In the third three face one, so the vote is 0 and only player 3 goes; 0x50000
// counts as answering.
TEST_F(NetPlayers, TheDropDecisionCountsWhoStillAnswers) {
    const struct {
        const char*                               what;
        std::vector<uint32_t>                     flags;
        int                                       vote;
        std::vector<std::pair<uint8_t, uint32_t>> drops;
    } cases[] = {
        {"four present, two holding up: a tie, both removed",
         {0x70000, 0x10000, 0x70000, 0x10000, 0, 0, 0, 0},
         1,
         {{1, kNetLeaveDropped}, {3, kNetLeaveDropped}}},
        {"three present, two holding up: this copy drops everyone else",
         {0x70000, 0x10000, 0x10000, 0, 0, 0, 0, 0},
         2,
         {{1, kNetLeaveDropped}, {2, kNetLeaveDropped}, {3, kNetLeaveDropped}, {4, kNetLeaveDropped}}},
        {"one holding up among four",
         {0x70000, 0x70000, 0x50000, 0x10000, 0, 0, 0, 0},
         0,
         {{3, kNetLeaveDropped}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The vote is kept between calls, so each case clears it. All eight flags are overwritten
        // too, leaving nothing from the case before.
        reset_drop_vote();
        std::copy(c.flags.begin(), c.flags.end(), turn_flags);
        drop_unsynced_players();
        EXPECT_EQ(drop_vote(), c.vote);
        EXPECT_EQ(lost_drop_vote(), c.vote == 2);
        EXPECT_EQ(drops(), c.drops);
    }
}

TEST_F(NetPlayers, ASecondWaitWithinTwoMinutesStartsTwoSecondsLower) {
    program_state = 3;
    game_started  = 1;
    turns_ready   = false;
    // Static, because the pump lambda captures nothing and can still reach them.
    static int      waits_seen;
    static int      first_seen;
    static uint64_t opened;
    waits_seen = 0;
    first_seen = -1;
    opened     = plat::tick_count_ms();
    // The dialog's side: the first wait is cancelled once its count has gone down by one, the second at once.
    set_wait_dialog_pump([] {
        const NetWaitView& v = net_wait_view();
        if (first_seen < 0) {
            first_seen = v.countdown;
        }
        // The count falls once a second, so 1100 ms lets it go from 45 to 44 and no further.
        // Raising waits_seen first makes each branch cancel just once.
        if (waits_seen == 0 && plat::tick_count_ms() - opened > 1100) {
            ++waits_seen;
            wait_dialog_cancel();
        } else if (waits_seen == 1) {
            ++waits_seen;
            wait_dialog_cancel();
        }
    });
    EXPECT_FALSE(wait_for_players());
    EXPECT_EQ(first_seen, 45);
    EXPECT_EQ(net_wait_view().countdown, 44);
    EXPECT_FALSE(net_wait_view().drop_enabled);
    // The second wait begins right after the first, inside the remembered span, so it goes on from
    // the 44 left, less two: 42.
    first_seen = -1;
    opened     = plat::tick_count_ms();
    EXPECT_FALSE(wait_for_players());
    EXPECT_EQ(first_seen, 42);
    EXPECT_FALSE(net_wait_view().waiting);
    game_started = 0;
}

// The waiting dialog over a game: it names the two seats whose turns are missing, shows the time left with
// the drop button disabled, and closes when the wait ends; its quit button ends the wait and the mission.
class WaitDialog : public LanCopy<menu_stage::MenuStage> {
protected:
    void SetUp() override {
        LanCopy::SetUp();
        // The whole seat table is copied, since the dialog takes its names from the global one.
        saved_slots_ = {std::begin(player_slots), std::end(player_slots)};
        for (int seat = 0; seat < 5; ++seat) {
            player_slots[seat]            = PlayerSlot{};
            player_slots[seat].type       = kSlotHumanOccupied;
            player_slots[seat].network_id = seat;
            std::snprintf(player_slots[seat].name, sizeof player_slots[seat].name, "%s", names_[seat]);
        }
        program_state = 3;
        game_started  = 1;
        turns_ready   = false;
    }
    void TearDown() override {
        game_started = 0;
        std::copy(saved_slots_.begin(), saved_slots_.end(), player_slots);
        LanCopy::TearDown();
    }
    std::vector<PlayerSlot> saved_slots_;
};

// timer_shown and drop_enabled start as the opposite of what the test expects, so a dialog that
// was never examined fails the checks instead of passing them.
struct WaitSeen {
    std::vector<std::string> names;
    int                      hidden_lines = 0;
    std::string              timer;
    bool                     timer_shown  = false;
    bool                     drop_enabled = true;
    int                      passes       = 0;
};
WaitSeen wait_seen;

// Looks once, on the third pass. The pump runs before the list is made, so on the earliest passes
// the dialog may not be filled yet.
void look_at_wait_dialog() {
    ++wait_seen.passes;
    if (wait_seen.passes != 3 || !wait_dialog_shown()) {
        return;
    }
    // Ids -10 to -4 are the seven name lines. Two seats are waited for, which leaves five lines
    // hidden.
    for (int id = -10; id < -3; ++id) {
        DialogControl* line = dialog_find_control(open_modeless_dialog, id);
        ASSERT_NE(line, nullptr) << id;
        if ((line->flags & kCtrlVisible) != 0) {
            wait_seen.names.emplace_back(line->text != nullptr ? line->text : "");
            // A line's value holds its seat's index, which ties the shown name back to
            // player_slots.
            EXPECT_STREQ(player_slots[line->value].name, line->text) << "the line keeps its seat";
        } else {
            ++wait_seen.hidden_lines;
        }
    }
    DialogControl* timer   = dialog_find_control(open_modeless_dialog, -30);
    DialogControl* drop    = dialog_find_control(open_modeless_dialog, 2);
    wait_seen.timer        = timer != nullptr && timer->text != nullptr ? timer->text : "";
    wait_seen.timer_shown  = timer != nullptr && (timer->flags & kCtrlVisible) != 0;
    wait_seen.drop_enabled = drop != nullptr && (drop->flags & kCtrlDisabled) == 0;
}

TEST_F(WaitDialog, ItNamesTheSeatsWaitedForAndClosesWhenTheWaitEnds) {
    wait_seen = {};
    // The turns' flags as a receipt left them: seats 1 and 3 are present without a turn. The pump runs after
    // each receipt, before the list is made.
    set_wait_dialog_pump([] {
        // Written again on each pass, so that whatever the receipt left in the flags is replaced
        // before the list is made from them.
        std::fill(std::begin(turn_flags), std::end(turn_flags), 0u);
        turn_flags[0] = 0x30000;  // this copy's own turn is in
        turn_flags[1] = 0x10000;
        turn_flags[2] = 0x30000;
        turn_flags[3] = 0x10000;
        look_at_wait_dialog();
        if (wait_seen.passes == 3) {
            wait_dialog_cancel();
        }
    });
    EXPECT_FALSE(wait_for_players());
    // Sorted so that the check doesn't depend on the order of the lines: Tobin has seat 1 and Keld
    // seat 3, but Keld sorts first.
    std::sort(wait_seen.names.begin(), wait_seen.names.end());
    EXPECT_EQ(wait_seen.names, (std::vector<std::string>{"Keld", "Tobin"}));
    EXPECT_EQ(wait_seen.hidden_lines, 5);
    // SetUp forgot the last wait, so the count starts at its full 45, and the third pass comes
    // before the first second is over.
    EXPECT_EQ(wait_seen.timer, "0:45");
    EXPECT_TRUE(wait_seen.timer_shown);
    EXPECT_FALSE(wait_seen.drop_enabled) << "no drop while the time runs";
    EXPECT_FALSE(wait_dialog_shown());
    EXPECT_EQ(open_modeless_dialog, nullptr);

    // Quitting from the dialog ends the wait and the mission.
    next_game_state = 0;
    set_wait_dialog_pump([] {
        if (wait_dialog_shown()) {
            DialogControl* quit = dialog_find_control(open_modeless_dialog, kIdCancel);
            ASSERT_NE(quit, nullptr);
            // The button gets the activation event itself, so the test goes through the dialog's
            // own handling of quit and not through wait_dialog_cancel, which the first half used.
            control_send_user_event(quit, kUserActivate, 0);
        }
    });
    EXPECT_FALSE(wait_for_players());
    EXPECT_FALSE(wait_dialog_shown());
    EXPECT_NE(next_game_state, 0) << "the game loop stops";
}

}  // namespace
