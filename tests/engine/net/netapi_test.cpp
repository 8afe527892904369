/*
 * Drives the netapi calls within one process and checks both their return values and the last
 * error they leave behind. In the fixture, create() selects the single-machine provider and opens
 * a game, send() queues a turn and receive() takes the oldest one back from slot 0. Provider, game
 * and queues are state shared by the whole process, so the order matters: provider first, then the
 * game, then turns or messages. Snapshots are a second way into the queues, since a restore
 * replaces what waits there. The two tests without the fixture work on a bare buffer or do their
 * own reset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/net/net_local_provider.h"
#include "engine/net/netapi.h"
#include "port/base/port_error.h"

namespace {

// Each test starts with no provider and no game, as the program does.
class NetApi : public ::testing::Test {
protected:
    void SetUp() override { netapi_reset(); }
    // The reset after the test keeps a game or a selected provider from reaching tests that do not
    // use this fixture.
    void TearDown() override { netapi_reset(); }

    // A failed ASSERT in here ends create() but not the test that called it, so the first failure
    // reported is the one to look at.
    static void create(const char* password = "") {
        // Starts at 7 so that the 0 expected below proves that the call wrote the slot.
        uint32_t own = 7;
        ASSERT_TRUE(netapi_init_provider(kProviderSingleMachine, nullptr, nullptr, nullptr));
        ASSERT_TRUE(netapi_create_game("Ashfall", password, "stats", 0, "data", 4, 1, "Mira", "desc", &own));
        EXPECT_EQ(own, 0u);
    }
    // Takes the bytes by value so that a test can pass a braced list. The result is handed back
    // unchecked because some tests expect the send to fail.
    static bool send(std::vector<uint8_t> bytes) {
        return netapi_send_turn(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    // What one receive call gave: its result, the flags of all eight slots, and the bytes of slot
    // 0, which stay empty when the call failed.
    struct Step {
        bool                  ok;
        std::vector<uint32_t> flags;
        std::vector<uint8_t>  own_turn;
    };
    // Copies the turn out at once, so a Step stays valid whatever later calls do with the
    // provider's buffer. The flags are copied on failure too, because a call that finds no turn
    // still reports who is present.
    static Step receive() {
        const uint8_t* buffers[8];
        uint32_t       lengths[8];
        uint32_t       flags[8];
        Step           s;
        s.ok = netapi_receive_turns(0, 8, buffers, lengths, flags);
        s.flags.assign(flags, flags + 8);
        // Without a turn the pointers and lengths may never have been written, so they are read
        // only after success.
        if (s.ok) {
            s.own_turn.assign(buffers[0], buffers[0] + lengths[0]);
            // The buffer holds 2048 zero bytes behind the turn.
            for (uint32_t i = 0; i < 2048; ++i) {
                EXPECT_EQ(buffers[0][lengths[0] + i], 0);
            }
        }
        return s;
    }
};

TEST_F(NetApi, ProvidersAreChosenByCode) {
    NetCaps caps{};
    // The caller states the record's size before the call, and 36 is accepted where 35 is refused
    // further down. The failure on the next line therefore comes from the missing provider and not
    // from the size.
    caps.size = 36;
    EXPECT_FALSE(netapi_caps(&caps));
    EXPECT_EQ(kovel_get_last_error(), ERROR_BAD_PROVIDER) << "no provider yet";

    EXPECT_FALSE(netapi_init_provider(kProviderOnline, nullptr, nullptr, nullptr));
    EXPECT_EQ(kovel_get_last_error(), ERROR_BAD_PROVIDER);
    EXPECT_FALSE(netapi_caps(&caps)) << "a failed selection leaves no provider";

    ASSERT_TRUE(netapi_init_provider(kProviderSingleMachine, nullptr, nullptr, nullptr));
    caps.size  = 35;
    // A marker value: if the refused call wrote to the record, 0xAB would be gone.
    caps.flags = 0xAB;
    EXPECT_FALSE(netapi_caps(&caps));
    EXPECT_EQ(kovel_get_last_error(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(caps.flags, 0xABu) << "the record stays untouched";
    caps.size = 36;
    ASSERT_TRUE(netapi_caps(&caps));
    EXPECT_EQ(caps.max_message_size, 496u);
    EXPECT_EQ(caps.max_players, 1u);
    EXPECT_EQ(caps.turns_per_second, 30u);
    EXPECT_EQ(caps.turns_in_transit, 0u);
    EXPECT_EQ(netapi_provider_code(), kProviderSingleMachine);

    // Only the local-network provider is listed.
    std::vector<uint32_t>         listed;
    // The callback captures nothing, so it reaches the local list through a static pointer, which
    // a lambda may name without a capture. The pointer is set before the enumeration starts.
    static std::vector<uint32_t>* out;
    out = &listed;
    ASSERT_TRUE(netapi_enum_providers(nullptr, [](uint32_t code, const char*, const char*, const NetCaps* c) {
        out->push_back(code);
        EXPECT_EQ(c->max_players, 8u);
        return true;
    }));
    EXPECT_EQ(listed, std::vector<uint32_t>{kProviderLocalNetwork});
    // The first argument may be null, as above, but when it is given, 35 is refused here just as
    // it is as a record size in netapi_caps.
    const uint32_t wrong = 35;
    EXPECT_FALSE(netapi_enum_providers(
        &wrong, [](uint32_t, const char*, const char*, const NetCaps*) { return true; }));
    // Selecting it leaves the single machine's game behind and answers with its own record.
    ASSERT_TRUE(netapi_init_provider(kProviderLocalNetwork, nullptr, nullptr, nullptr));
    EXPECT_EQ(netapi_provider_code(), kProviderLocalNetwork);
    ASSERT_TRUE(netapi_caps(&caps));
    EXPECT_EQ(caps.max_players, 8u);
    // This is the provider's fixed figure and needs no game. The live count asked for below does
    // need one and fails with its own error.
    EXPECT_EQ(caps.turns_in_transit, 2u);
    uint32_t in_transit = 9;
    EXPECT_FALSE(netapi_turns_in_transit(&in_transit));
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_NOT_IN_GAME);
    EXPECT_TRUE(netapi_reset());
    // The provider code reads the same after a reset as with the single machine selected, so it
    // cannot tell whether a provider exists. The failing netapi_caps below can.
    EXPECT_EQ(netapi_provider_code(), kProviderSingleMachine);
    EXPECT_FALSE(netapi_caps(&caps));
    EXPECT_EQ(kovel_get_last_error(), ERROR_BAD_PROVIDER);
}

// Walks one game through its life: refused creations, the info queries, a change of mode, the
// player list and leaving. The steps build on each other, since the mode read first is the base of
// the mode set later.
TEST_F(NetApi, CreationChecksAndGameInfo) {
    uint32_t own = 0;
    ASSERT_TRUE(netapi_init_provider(0, nullptr, nullptr, nullptr));
    EXPECT_FALSE(netapi_create_game("", "", "", 0, nullptr, 0, 1, "Mira", "", &own));
    // A refused creation overwrites the slot with the "none" value, so a caller cannot mistake the
    // earlier 0 for its own slot.
    EXPECT_EQ(own, kNoNetSlot);
    EXPECT_EQ(kovel_get_last_error(), ERROR_INVALID_PARAMETER);
    // This call and the next each spoil one argument of an otherwise good creation: the seventh, a
    // count of 0, and then an empty player name.
    EXPECT_FALSE(netapi_create_game("Ashfall", "", "", 0, nullptr, 0, 0, "Mira", "", &own));
    EXPECT_FALSE(netapi_create_game("Ashfall", "", "", 0, nullptr, 0, 1, "", "", &own));
    EXPECT_FALSE(netapi_join_game(1, 0, "", "Mira", "", &own)) << "nothing to join on one machine";

    create("secret");
    uint32_t mode = 0, length = 0;
    ASSERT_TRUE(netapi_game_info(kGameInfoMode, &mode, sizeof mode, &length));
    EXPECT_EQ(mode, 1u | 2u | 4u) << "password, fewer than two players, created";
    // Four bytes hold three letters of "Ashfall" and the NUL.
    char text[4];
    ASSERT_TRUE(netapi_game_info(kGameInfoName, text, sizeof text, &length));
    EXPECT_STREQ(text, "Ash") << "cut to the buffer and NUL-ended";
    // A null buffer of size 0 asks for the length alone: seven letters and the NUL make 8.
    ASSERT_TRUE(netapi_game_info(kGameInfoName, nullptr, 0, &length));
    EXPECT_EQ(length, 8u) << "the full size counts the NUL";
    uint8_t data[8] = {};
    ASSERT_TRUE(netapi_game_info(kGameInfoData, data, sizeof data, &length));
    // The data block is raw bytes, so its length is the 4 given at creation, with no NUL counted
    // as there is for the name.
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::memcmp(data, "data", 4), 0);
    EXPECT_FALSE(netapi_game_info(9, data, sizeof data, &length));
    EXPECT_EQ(kovel_get_last_error(), ERROR_INVALID_PARAMETER);

    // Asks for 7 | 8 = 15 and gets 14 back: the true clears the password, and bit 1 goes with it
    // although the caller passed it in.
    ASSERT_TRUE(netapi_set_game_mode(mode | 8, true));
    ASSERT_TRUE(netapi_game_info(kGameInfoMode, &mode, sizeof mode, &length));
    EXPECT_EQ(mode, 2u | 4u | 8u) << "the password flag is cleared with the password";
    ASSERT_TRUE(netapi_game_info(kGameInfoPassword, text, sizeof text, &length));
    EXPECT_STREQ(text, "");

    char name[16];
    ASSERT_TRUE(netapi_player_name(0, name, sizeof name));
    EXPECT_STREQ(name, "Mira");
    EXPECT_FALSE(netapi_player_name(1, name, sizeof name));
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_INVALID_PLAYER);
    const char* names[8] = {};
    ASSERT_TRUE(netapi_player_names(names));
    EXPECT_STREQ(names[0], "Mira");
    EXPECT_EQ(names[1], nullptr);
    EXPECT_FALSE(netapi_remove_player(3, 0));
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_INVALID_PLAYER);
    // Slot 3 is empty and counts as an invalid player. Slot 0 exists but is the caller's own, so
    // the refusal names the argument instead.
    EXPECT_FALSE(netapi_remove_player(0, 0));
    EXPECT_EQ(kovel_get_last_error(), ERROR_INVALID_PARAMETER);

    ASSERT_TRUE(netapi_leave_game(3));
    EXPECT_FALSE(netapi_game_info(kGameInfoMode, &mode, sizeof mode, &length));
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_NOT_IN_GAME);
    EXPECT_FALSE(netapi_set_game_mode(0, false));
    EXPECT_TRUE(netapi_leave_game(3)) << "leaving without a game succeeds";
}

// Turns come back first in, first out, and each receive takes exactly one off the queue.
TEST_F(NetApi, TurnsLoopBackInOrder) {
    EXPECT_FALSE(send({0x05})) << "no game";
    // With no provider selected, this error comes up rather than the one for not being in a game.
    EXPECT_EQ(kovel_get_last_error(), ERROR_BAD_PROVIDER);
    create();
    EXPECT_FALSE(netapi_send_turn(nullptr, 1));
    EXPECT_EQ(kovel_get_last_error(), ERROR_INVALID_PARAMETER);

    ASSERT_TRUE(send({0x05, 0x1F, 0x07, 0x00}));
    Step s = receive();
    ASSERT_TRUE(s.ok);
    // On success the own slot shows 0x70000, and on the empty receive below 0x50000. The bit
    // 0x20000 tells that a turn arrived, while the other two stay set as long as the player is
    // there.
    EXPECT_EQ(s.flags, (std::vector<uint32_t>{0x70000, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s.own_turn, (std::vector<uint8_t>{0x05, 0x1F, 0x07, 0x00}));
    s = receive();
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_NO_MESSAGES_WAITING);
    EXPECT_EQ(s.flags[0], 0x50000u);

    // Queues the one-byte turns 0, 1 and 2. The receive after the loop takes 0, which leaves two
    // in transit.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(send({static_cast<uint8_t>(i)}));
    }
    ASSERT_TRUE(receive().ok);
    uint32_t in_transit = 0;
    ASSERT_TRUE(netapi_turns_in_transit(&in_transit));
    EXPECT_EQ(in_transit, 2u);
    EXPECT_EQ(receive().own_turn, std::vector<uint8_t>{1});
    EXPECT_EQ(receive().own_turn, std::vector<uint8_t>{2});
}

// The number of turns in transit must come out right even when the counters pass their wrap
// between sending and receiving.
TEST_F(NetApi, CountersWrapWithoutEffect) {
    create();
    // A snapshot puts both counters just below the wrap.
    std::vector<uint8_t> snap = {0xFE, 0xFF, 0, 0, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0,
                                 0,    0,    0, 0, 0,    0,    0, 0, 0, 0, 0, 0};
    // Both counters start at 0xFFFE and the rest of the 24 bytes is zero, so the queues begin
    // empty. The four sends cross 0x10000, and a plain comparison of the counters would then no
    // longer give 4. The false keeps turns as they are stored.
    local_provider_restore(snap, false);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(send({static_cast<uint8_t>(0x10 + i)}));
    }
    uint32_t in_transit = 0;
    ASSERT_TRUE(netapi_turns_in_transit(&in_transit));
    EXPECT_EQ(in_transit, 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(receive().own_turn, std::vector<uint8_t>{static_cast<uint8_t>(0x10 + i)}) << i;
    }
    EXPECT_FALSE(receive().ok);
}

// Messages have a queue of their own beside the turns. Target -1 includes the sender and -2 leaves
// it out, which on one machine means nobody.
TEST_F(NetApi, MessagesLoopBackToTheSender) {
    create();
    const uint8_t hello[] = {0, 'h', 'i', 0};
    EXPECT_TRUE(netapi_send_message(-2, hello, sizeof hello)) << "nobody else: succeeds, queues nothing";
    EXPECT_FALSE(netapi_send_message(3, hello, sizeof hello));
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_INVALID_PLAYER);
    ASSERT_TRUE(netapi_send_message(-1, hello, sizeof hello));

    uint32_t       sender = 0;
    const uint8_t* data   = nullptr;
    EXPECT_FALSE(netapi_receive_message(&sender, &data, nullptr));
    EXPECT_EQ(kovel_get_last_error(), ERROR_INVALID_PARAMETER);
    uint32_t length = 0;
    ASSERT_TRUE(netapi_receive_message(&sender, &data, &length)) << "the null output consumed nothing";
    EXPECT_EQ(sender, 0u);
    EXPECT_EQ(length, sizeof hello);
    EXPECT_EQ(std::memcmp(data, hello, sizeof hello), 0);
    EXPECT_FALSE(netapi_receive_message(&sender, &data, &length));
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_NO_MESSAGES_WAITING);
    // An empty queue also overwrites the sender, so the 0 of the message before does not linger.
    EXPECT_EQ(sender, kNoNetSlot);
}

// Restores one snapshot three ways: filtered to sync commands, cut short, and too short to use.
// The snapshot itself is not changed by a restore, which is why the cut copy still holds the full
// chat turn.
TEST_F(NetApi, SnapshotsRestoreQueuesAndSeekingKeepsSyncCommands) {
    create();
    ASSERT_TRUE(send({0x5C, 0, 'h', 0}));                     // not a whole chat line: nothing survives
    ASSERT_TRUE(send({0x37, 1, 2, 3, 4, 5, 6, 0x1F, 7, 0}));  // a state check and a train command
    ASSERT_TRUE(send({0x06, 0, 0, 0, 0, 'a', 0, 0x05}));      // a short save, then the keep-alive
    const uint8_t message[] = {2, 9};
    ASSERT_TRUE(netapi_send_message(-1, message, sizeof message));
    std::vector<uint8_t> snap;
    local_provider_save(snap);

    // Takes a turn after the save, so the restore has to bring it back for the next three receives
    // to match.
    ASSERT_TRUE(receive().ok);
    local_provider_restore(snap, true);
    EXPECT_EQ(receive().own_turn, std::vector<uint8_t>{0x05}) << "an emptied turn becomes a keep-alive";
    // The state check is seven bytes long, opcode included. The three bytes of the train command
    // behind it are dropped.
    EXPECT_EQ(receive().own_turn, (std::vector<uint8_t>{0x37, 1, 2, 3, 4, 5, 6}));
    // The save is an opcode, four bytes and the name "a" with its NUL, seven in all. A fixed full
    // length would run past the end of the turn and lose the keep-alive.
    EXPECT_EQ(receive().own_turn, std::vector<uint8_t>{0x05}) << "the save measured by its name";

    // The message queue cut short: the turns before the cut stay.
    std::vector<uint8_t> cut(snap.begin(), snap.end() - 3);
    local_provider_restore(cut, false);
    EXPECT_EQ(receive().own_turn, (std::vector<uint8_t>{0x5C, 0, 'h', 0}));
    uint32_t       sender = 0, length = 0;
    const uint8_t* data = nullptr;
    // The message left unread from the first restore is gone as well, since a restore replaces the
    // message queue even when its own part cannot be read.
    EXPECT_FALSE(netapi_receive_message(&sender, &data, &length));

    // Fewer than 24 bytes change nothing.
    local_provider_restore(std::vector<uint8_t>(23, 0xFF), false);
    // The queue stands where it was: the chat turn was taken above, so the next is the second
    // turn, 7 + 3 bytes and unfiltered.
    EXPECT_EQ(receive().own_turn.size(), 10u);
}

// The filter steps from command to command by length. Where a length cannot be told it stops, and
// everything behind is lost, even a 0x05 as in the "no command" case. In the first case 0x1F is
// stepped over with its two bytes, so 8 of 11 bytes remain.
TEST(KeepSyncCommands, StopsWhereACommandCannotBeMeasured) {
    struct Case {
        const char*          what;
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
    };
    const Case cases[] = {
        {"keeps 05 and 37 only", {0x05, 0x1F, 7, 0, 0x37, 1, 2, 3, 4, 5, 6}, {0x05, 0x37, 1, 2, 3, 4, 5, 6}},
        {"a count that cannot be read", {0x05, 0x09}, {0x05}},
        {"a command past the end", {0x05, 0x14, 1, 2}, {0x05}},
        {"no command", {0x05, 0x16, 0x05}, {0x05}},
        {"two keep-alives", {0x05, 0x05}, {0x05, 0x05}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = c.in;
        // Works in place and returns the new length. Bytes behind it are leftovers, so the
        // comparison stops at n.
        const int            n = keep_sync_commands(b.data(), static_cast<int>(b.size()));
        EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + n), c.out) << c.what;
    }
}

TEST(NetApiUnsupported, TheOnlineServicesEntriesAnswerAlike) {
    netapi_reset();
    EXPECT_FALSE(net_api_unsupported_call("Mira"));
    EXPECT_EQ(kovel_get_last_error(), ERROR_BAD_PROVIDER);
    EXPECT_FALSE(net_api_unsupported_call(nullptr));
    // The null argument is reported although there is no provider either, so arguments are checked
    // first. The command without a slash below shows the same order.
    EXPECT_EQ(kovel_get_last_error(), ERROR_INVALID_PARAMETER);
    char buffer[26];
    // Returns true and still sets the last error, so the result alone does not tell a caller that
    // no provider answered.
    EXPECT_TRUE(netapi_text_query(buffer, sizeof buffer));
    EXPECT_EQ(kovel_get_last_error(), ERROR_BAD_PROVIDER);
    EXPECT_FALSE(netapi_server_command("/stats Mira"));
    EXPECT_EQ(kovel_get_last_error(), ERROR_BAD_PROVIDER);
    EXPECT_FALSE(netapi_server_command("stats"));
    EXPECT_EQ(kovel_get_last_error(), ERROR_INVALID_PARAMETER);
    uint32_t record[2] = {5, 5};
    EXPECT_FALSE(netapi_upgrade_state(record));
    // Even the failing call clears the first word of the record, which started as 5.
    EXPECT_EQ(record[0], 0u);
}

}  // namespace
