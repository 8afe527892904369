// Lobby messages on a copy of a five-player local-network game: the queues and their flush into the turn,
// the countdown, the creator's handling of joins and seat changes, a joiner taking the creator's game
// information and slot table, and damaged messages that change nothing.
#include "engine/net/net_lobby.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/game/gametype.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_chat.h"
#include "engine/net/net_events.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_slots.h"
#include "engine/net/net_start.h"
#include "port/replay/port_replay.h"
#include "tests/engine/net/net_copy_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"

namespace {

using net_test::Bytes;

std::vector<int> refusals;
void             refused(const LobbyStatusReported& status, void*) {
                refusals.push_back(status.code);
}

class Lobby : public net_test::NetCopy {
protected:
    void SetUp() override {
        NetCopy::SetUp();
        program_state = 4;
        reset_lobby();
        reset_lobby_slot_map();
        empty_turn_buffer();
        refusals.clear();
        lobby_status_reported.listen(LobbyStatusReportedPlace::lobby_screen, refused);
        saved_settings_ = game_settings;
        std::memset(&game_settings, 0, sizeof game_settings);
        GameTemplate* t      = current_game_template();
        t->game_type         = 2;
        t->victory_condition = 1;
        saved_turns_         = provider_turn_count;
        provider_turn_count  = 2;
        set_game_creator(true);
        // Ids 3 and 4 are still outside: seats 3..7 are open.
        for (int s = 3; s < 8; ++s) {
            player_slots[s].type       = 6;
            player_slots[s].network_id = -1;
            std::memset(player_slots[s].name, 0, sizeof player_slots[s].name);
        }
        net_acting_slot[3] = net_acting_slot[4] = 8;
        set_lobby_state(4);
    }
    void TearDown() override {
        // A start request began the visible countdown and its window timer.
        stop_game_countdown();
        clear_countdown_flags();
        lobby_status_reported.listen(LobbyStatusReportedPlace::lobby_screen, nullptr);
        set_game_creator(false);
        reset_lobby();
        empty_turn_buffer();
        game_settings       = saved_settings_;
        provider_turn_count = saved_turns_;
        NetCopy::TearDown();
    }
    static Bytes turn() {
        Bytes b(turn_buffer.bytes, turn_buffer.bytes + turn_buffer.fill);
        empty_turn_buffer();
        return b;
    }
    static Bytes join_request(uint16_t version) {
        Bytes b = {0x40, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, static_cast<uint8_t>(version), 0, 0, 0, 0, 0, 0};
        return b;
    }
    // The lobby logs what it cannot hand on (a chat line with no room open): into a folder of each test's
    // own.
    test_support::TestDataFolder data_;
    GameSettings                 saved_settings_{};
    int32_t                      saved_turns_ = 0;
};

TEST_F(Lobby, OnlyTheLatestOfAKindLeavesInTheFlushOrder) {
    queue_join_request(0, 1, 5, 0, 0, 0, false);
    queue_lobby_race(3, 1);
    queue_lobby_race(3, 2);
    queue_lobby_swap(1, 2);
    queue_lobby_slot(player_slots[0]);
    queue_lobby_slot(player_slots[7]);
    queue_lobby_progress(40);
    queue_lobby_start();
    send_lobby_messages();
    const Bytes expected = {0x3C,                             // the start first
                            0x3D, 40,                         // the progress
                            0x3E, 7,  255, 6, 0, 1,           // slot 7 before slot 0
                            0x3E, 0,  0,   2, 0, 1,           //
                            0x41, 3,  2,                      // only the second race change
                            0x45, 1,  2,                      //
                            0x40, 0,  0,   0, 0, 0, 0, 0, 0,  // the join request last
                            1,    0,  5,   0, 0, 0, 0, 0, 0};
    EXPECT_EQ(turn(), expected);
    EXPECT_EQ(pending_lobby_messages(), 0);
    queue_lobby_progress(40);
    EXPECT_EQ(pending_lobby_messages(), 0) << "an unchanged percentage is not sent again";
    queue_lobby_start();
    set_lobby_state(8);
    send_lobby_messages();
    EXPECT_TRUE(turn().empty()) << "nothing leaves once the start message is out";
    set_lobby_state(7);
    send_lobby_messages();
    EXPECT_EQ(get_lobby_state(), 8);
    EXPECT_EQ(turn(), Bytes{0x3C});
}

TEST_F(Lobby, TheCountdownRunsFromTheStartToTheGame) {
    handle_lobby_turn(0, Bytes{0x3C}.data(), 1);
    ASSERT_EQ(get_lobby_state(), 5);
    ASSERT_EQ(lobby_countdown(), 24) << "the larger of 24 and 2 x 2 + 4";
    std::vector<int> states;
    Bytes            start;
    while (lobby_countdown() > 0) {
        lobby_countdown_step();
        states.push_back(get_lobby_state());
        if (get_lobby_state() == 7) {
            // The next flush sends the start message and waits for it to come back.
            send_lobby_messages();
            EXPECT_EQ(get_lobby_state(), 8);
            start = turn();
        }
    }
    // 24 -> 23 ... 9 -> 8 is the first mark (state 6), 5 -> 4 the start message (7), 1 -> 0 the game (9).
    ASSERT_EQ(states.size(), 24u);
    EXPECT_EQ(states[14], 5);
    EXPECT_EQ(states[15], 6);
    EXPECT_EQ(states[18], 6);
    EXPECT_EQ(states[19], 7);
    EXPECT_EQ(states[22], 8);
    EXPECT_EQ(states.back(), 9);
    ASSERT_EQ(start.size(), 13u);
    EXPECT_EQ(start[0], 0x48);
    EXPECT_EQ(Bytes(start.begin() + 5, start.end()), Bytes(8, 8)) << "the slot map follows the seed";

    // The start message on a joiner: the seed and the slot map, a map entry above 8 is fatal.
    set_game_creator(false);
    set_lobby_state(8);
    Bytes message = {0x48, 0x78, 0x56, 0x34, 0x12, 0, 1, 2, 3, 8, 8, 8, 8};
    handle_lobby_turn(0, message.data(), 13);
    EXPECT_EQ(get_game_seed(), 0x12345678);
    EXPECT_EQ(lobby_slot_map_entry(2), 2);
    EXPECT_EQ(lobby_slot_map_entry(7), 8);

    handle_lobby_turn(1, Bytes{0x3C}.data(), 1);
    EXPECT_EQ(refusals, std::vector<int>{4}) << "a start outside state 4 is refused to the screens";
}

// The start message goes into the replay being recorded; while a replay plays, the replay's own message
// stays and the creator's countdown starts the copies with the replay's seed and slot map.
TEST_F(Lobby, TheStartMessageIsKeptForTheReplayAndAReplayStartsWithItsOwn) {
    uint8_t kept[13] = {};
    copy_replay_start_message(kept);
    const Bytes heard = {0x48, 0x78, 0x56, 0x34, 0x12, 0, 1, 2, 3, 8, 8, 8, 8};
    set_game_creator(false);
    set_lobby_state(8);
    handle_lobby_turn(0, heard.data(), 13);
    uint8_t stored[13] = {};
    copy_replay_start_message(stored);
    EXPECT_EQ(Bytes(stored, stored + 13), heard) << "a joiner's replay keeps the creator's message";

    replay_playing    = true;
    const Bytes other = {0x48, 1, 2, 3, 4, 8, 8, 8, 8, 8, 8, 8, 8};
    handle_lobby_turn(0, other.data(), 13);
    copy_replay_start_message(stored);
    EXPECT_EQ(Bytes(stored, stored + 13), heard) << "a replay that plays keeps its own message";

    set_game_creator(true);
    set_lobby_state(4);
    handle_lobby_turn(0, Bytes{0x3C}.data(), 1);
    Bytes start;
    while (lobby_countdown() > 0 && start.empty()) {
        lobby_countdown_step();
        if (get_lobby_state() == 7) {
            send_lobby_messages();
            start = turn();
        }
    }
    replay_playing = false;
    store_replay_start_message(kept);
    EXPECT_EQ(start, heard) << "the creator sends the replay's seed and slot map";
}

TEST_F(Lobby, TheCreatorSeatsJoinersAndRefusesWrongVersions) {
    const Bytes old = join_request(4);
    handle_lobby_turn(3, old.data(), static_cast<int>(old.size()));
    std::vector<net_test::SentMessage> out = sent();
    ASSERT_EQ(out.size(), 3u) << "the refusal three times";
    for (const auto& m : out) {
        EXPECT_EQ(m.target, 3);
        EXPECT_EQ(m.bytes, (Bytes{0x4E, 7}));
    }
    EXPECT_EQ(player_slots[3].type, 6);

    const Bytes good = join_request(5);
    handle_lobby_turn(3, good.data(), static_cast<int>(good.size()));
    EXPECT_EQ(player_slots[3].type, 2);
    EXPECT_EQ(player_slots[3].network_id, 3);
    EXPECT_STREQ(player_slots[3].name, "Keld");
    out = sent();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().target, -1);
    EXPECT_EQ(out.back().bytes, (Bytes{0x49, 3, 0, 0, 0})) << "everyone hears of the new player";
    send_lobby_messages();
    const Bytes published = turn();
    int         slots     = 0;
    for (size_t at = 0; at + 6 <= published.size() && published[at] == 0x3E; at += 6) {
        ++slots;
    }
    EXPECT_EQ(slots, 8) << "the whole slot table is published";

    // The creator's own seat changes: a closed slot, then a swap of two.
    const Bytes close = {0x44, 5, 2};
    handle_lobby_turn(0, close.data(), 3);
    EXPECT_EQ(player_slots[5].type, 8);
    const Bytes swap = {0x45, 1, 3};
    handle_lobby_turn(0, swap.data(), 3);
    EXPECT_STREQ(player_slots[1].name, "Keld");
    EXPECT_EQ(player_slots[1].slot_id, 1);
    EXPECT_STREQ(player_slots[3].name, "Tobin");
}

TEST_F(Lobby, DamagedMessagesChangeNothing) {
    const PlayerSlot before[8] = {player_slots[0], player_slots[1], player_slots[2], player_slots[3],
                                  player_slots[4], player_slots[5], player_slots[6], player_slots[7]};
    const struct {
        const char* why;
        int         sender;
        Bytes       bytes;
    } turns[] = {
        {"an unknown opcode ends the walk", 0, {0x99, 0x44, 5, 2}},
        {"a slot state cut short", 0, {0x44, 5}},
        {"a slot state from a joiner", 1, {0x44, 5, 2}},
        {"a slot state past the seats", 0, {0x44, 8, 2}},
        {"a slot state of no kind", 0, {0x44, 5, 3}},
        {"a swap of one slot with itself", 0, {0x45, 2, 2}},
        {"a swap with slot 0", 0, {0x45, 0, 2}},
        {"a swap from a joiner", 2, {0x45, 1, 2}},
        {"a join request cut short", 3, {0x40, 0, 0, 0}},
        {"a sender past the players", 9, {0x44, 5, 2}},
    };
    for (const auto& t : turns) {
        handle_lobby_turn(t.sender, t.bytes.data(), static_cast<int>(t.bytes.size()));
        for (int s = 0; s < 8; ++s) {
            EXPECT_EQ(std::memcmp(&player_slots[s], &before[s], sizeof before[s]), 0)
                << t.why << ", slot " << s;
        }
    }
    EXPECT_TRUE(sent().empty());

    const struct {
        const char* why;
        int         sender;
        Bytes       bytes;
    } messages[] = {
        {"a joined notice of 4 bytes", 0, {0x49, 1, 0, 0}},
        {"a joined notice from a joiner", 1, {0x49, 1, 0, 0, 0}},
        {"game information cut short", 0, Bytes(62, 0x4A)},
        {"force names cut short", 0, Bytes(120, 0x4B)},
        {"a refusal from a joiner", 2, {0x4E, 1}},
        {"a refusal of 3 bytes", 0, {0x4E, 1, 0}},
        {"a map piece whose size lies", 0, {0x4F, 5, 0, 1, 2}},
        {"an end of information with a tail", 0, {0x50, 0}},
        {"a chat line without its end", 1, {0x4C, 'h', 'i'}},
        {"another kind", 0, {0x77}},
        {"nothing at all", 0, {}},
    };
    for (const auto& m : messages) {
        EXPECT_EQ(handle_lobby_message(m.sender, m.bytes.data(), static_cast<int>(m.bytes.size())), 82)
            << m.why;
    }
    EXPECT_TRUE(refusals.empty());
    EXPECT_EQ(receive_lobby_message(), 81) << "nothing waiting";
}

// Random bytes from any sender, as turns and as messages, never read past what came (address sanitizer).
TEST_F(Lobby, RandomBytesAreReadOnlyWithinTheirLength) {
    uint32_t state = 0x2545F491;
    auto     next  = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const uint8_t kinds[] = {0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x49,
                             0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x54, 0x05, 0x99};
    for (int i = 0; i < 3000; ++i) {
        const size_t n = next() % 70;
        // Each buffer is exactly as long as it says, so the sanitizer sees any read past it.
        std::vector<uint8_t> bytes(n);
        for (uint8_t& b : bytes) {
            b = static_cast<uint8_t>(next());
        }
        if (n > 0 && next() % 2 == 0) {
            bytes[0] = kinds[next() % sizeof kinds];
        }
        const int sender = static_cast<int>(next() % 10);
        set_lobby_state(4);
        handle_lobby_turn(sender, bytes.data(), static_cast<int>(n));
        const int answer = handle_lobby_message(sender, bytes.data(), static_cast<int>(n));
        EXPECT_TRUE(answer >= 73 && answer <= 82) << answer;
    }
    sent();
}

TEST_F(Lobby, AJoinerTakesTheGameInformationAndTheSlotTable) {
    set_game_creator(false);
    local_network_id = 2;
    set_lobby_state(2);
    Bytes info(63, 0);
    info[0] = 0x4A;
    info[3] = 128;  // map width
    info[5] = 96;   // map height
    for (int s = 0; s < 12; ++s) {
        info[7 + s]  = s < 8 ? 6 : 7;  // slot types
        info[19 + s] = 1;              // races
        info[43 + s] = 1;              // forces
    }
    EXPECT_EQ(handle_lobby_message(0, info.data(), 63), 74);
    EXPECT_EQ(get_lobby_state(), 3);
    EXPECT_EQ(game_settings.map_width, 128);
    EXPECT_EQ(player_slots[4].type, 6);
    send_lobby_messages();
    const Bytes request = turn();
    ASSERT_EQ(request.size(), 18u) << "the join request follows";
    EXPECT_EQ(request[0], 0x40);
    EXPECT_EQ(request[11], 5) << "the version";

    const Bytes slot = {0x3E, 4, 2, 2, 0, 1};
    handle_lobby_turn(1, slot.data(), 6);
    EXPECT_EQ(get_lobby_state(), 3) << "only the creator publishes slots";
    handle_lobby_turn(0, slot.data(), 6);
    EXPECT_EQ(get_lobby_state(), 4);
    EXPECT_EQ(player_slots[4].type, 2);
    EXPECT_EQ(player_slots[4].network_id, 2);
    EXPECT_STREQ(player_slots[4].name, "Oswin");
    EXPECT_EQ(net_acting_slot[2], 4);

    EXPECT_EQ(handle_lobby_message(0, Bytes{0x4E, 1}.data(), 2), 78);
    EXPECT_EQ(refusals, std::vector<int>{1});
}

// A lobby that starts while a replay plays puts its slots into the replay's player table: their types,
// races and names stand there, messages name the replay's players from it, and a replay file written with
// that table reads them back. A start outside a replay leaves the table to the recording.
TEST_F(Lobby, WhileAReplayPlaysTheStartPutsTheLobbysSlotsIntoTheReplaysPlayerTable) {
    // The replay's table and the playing flag are the process's: put back however the test ends.
    struct PutBack {
        ReplayHeader saved = current_replay_header();
        ~PutBack() {
            replay_playing = false;
            store_replay_slots(saved.slots);
        }
    } put_back;
    const auto replay_slot = [](int s) {
        PlayerSlot slot{};
        EXPECT_TRUE(replay_player_slot(s, &slot)) << s;
        return slot;
    };
    PlayerSlot before[kClassicPlayerSlots];
    std::memset(before, 0, sizeof before);
    std::snprintf(before[1].name, sizeof before[1].name, "%s", "Weylan");
    store_replay_slots(before);
    player_slots[1].race = 2;
    player_slots[2].race = 1;
    player_slots[5].type = kSlotComputer;
    player_slots[5].race = 0;

    handle_lobby_turn(0, Bytes{0x3C}.data(), 1);
    EXPECT_EQ(get_lobby_state(), 5);
    EXPECT_STREQ(replay_slot(1).name, "Weylan") << "a live game's start leaves the table alone";
    stop_game_countdown();
    set_lobby_state(4);

    replay_playing = true;
    handle_lobby_turn(0, Bytes{0x3C}.data(), 1);
    EXPECT_EQ(get_lobby_state(), 5);
    for (int s = 0; s < kClassicPlayerSlots; ++s) {
        const PlayerSlot slot = replay_slot(s);
        EXPECT_EQ(std::memcmp(&slot, &player_slots[s], sizeof slot), 0) << "slot " << s;
    }
    PlayerSlot none{};
    EXPECT_FALSE(replay_player_slot(kClassicPlayerSlots, &none));
    EXPECT_FALSE(replay_player_slot(-1, &none));
    // While the replay plays, a seat is named by the replay's table, not by the copy's own slots.
    std::snprintf(player_slots[1].name, sizeof player_slots[1].name, "%s", "Hollis");
    EXPECT_EQ(seat_player_name(1), "Tobin");
    EXPECT_EQ(seat_player_name(kClassicPlayerSlots), "");
    replay_playing = false;
    EXPECT_EQ(seat_player_name(1), "Hollis");

    // The table goes into the file and comes back.
    test_support::TempFolder tmp;
    const std::string        path = tmp / "lobby.rep";
    const Bytes              log  = {1, 0, 0, 0, 0};
    const Bytes              map  = {'M', 'A', 'P', 0};
    // The header as the saver writes it, with the mark of a replay's header.
    ReplayHeader header                                    = current_replay_header();
    reinterpret_cast<uint8_t*>(&header)[kReplayMarkOffset] = 1;
    ASSERT_EQ(write_replay_from_parts(path.c_str(), kReplayMagicClassic, header, log.data(),
                                      static_cast<uint32_t>(log.size()), map.data(),
                                      static_cast<uint32_t>(map.size()), nullptr, 0),
              1);
    PortReplayInfo info;
    ASSERT_TRUE(read_replay_info(path.c_str(), info, nullptr)) << info.text;
    for (int s = 0; s < kClassicPlayerSlots; ++s) {
        PlayerSlot read{};
        std::memcpy(&read, &info.header.slots[s], sizeof read);
        const PlayerSlot kept = replay_slot(s);
        EXPECT_EQ(read.type, kept.type) << "slot " << s;
        EXPECT_EQ(read.race, kept.race) << "slot " << s;
        EXPECT_EQ(read.network_id, kept.network_id) << "slot " << s;
        EXPECT_STREQ(read.name, kept.name) << "slot " << s;
    }
    EXPECT_STREQ(replay_slot(0).name, "Mirelle");
    EXPECT_EQ(replay_slot(1).race, 2);
    EXPECT_EQ(replay_slot(5).type, kSlotComputer);
}

// With no lobby screen open (before it opens, after it closed) the creator's refusal and a lobby chat line
// have nobody to show them: the lobby takes them as ever and the network log says they went unread.
TEST_F(Lobby, WithNoLobbyScreenOpenARefusalAndAChatLineOnlyReachTheNetworkLog) {
    test_support::run_in_child([this] {
        lobby_status_reported.listen(LobbyStatusReportedPlace::lobby_screen, nullptr);
        set_chat_room_sink(nullptr);
        const Bytes line = {0x4C, 'h', 'e', 'l', 'l', 'o', 0};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(handle_lobby_message(0, Bytes{0x4E, 2}.data(), 2), 78);
        EXPECT_EQ(handle_lobby_message(1, line.data(), static_cast<int>(line.size())), 76);
        EXPECT_EQ(::testing::internal::GetCapturedStderr().find("(subsystem 10)"), std::string::npos)
            << "nothing is missing, so nothing says so";
        EXPECT_TRUE(refusals.empty());
        std::ifstream     in(data_ / "vantrell_net.log");
        const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_NE(log.find("lobby status 2 came with no lobby screen open"), std::string::npos) << log;
        EXPECT_NE(log.find("a lobby chat line came with no chat room open"), std::string::npos) << log;
    });
}

}  // namespace
