// The local-network provider against scripted relays: a relay in a forked copy of this program that answers
// a handshake as a test says, a connection pair whose far end writes any frame the test likes, and the
// relay that a creating copy hosts, over 127.0.0.1 only.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/game/game_setup.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_lan_provider.h"
#include "engine/net/net_latency.h"
#include "engine/net/netapi.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_error.h"
#include "port/base/port_workers.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay_protocol.h"
#include "port/replay/port_state_hash.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/data_folder.h"
#include "tests/support/temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using lan_test::next_frame;
using lan_test::poll_until;

// One call of an event callback, with its payload copied, so a test can look at it after the
// callback has returned. In these tests kind 1 brings the game data of a join, kind 2 a player who
// arrives, and kind 3 a player who leaves, with the reason as four bytes.
struct SeenEvent {
    uint32_t kind   = 0;
    uint32_t player = 0;
    Bytes    data;
};
// A global because keep_event is registered as a plain function and has no fixture to write to.
// SetUp empties it, and tests empty it again between phases so that they count just the events of
// the phase they check.
std::vector<SeenEvent> seen_events;

// An event without data is kept with an empty payload, so a null pointer is never used as the
// start of a range.
void keep_event(const NetEvent* e) {
    seen_events.push_back(
        {e->kind, e->player, e->data != nullptr ? Bytes(e->data, e->data + e->length) : Bytes{}});
}

// Builds the payload of an admission: the copy's own slot, the most players (4), the mode (0x4),
// three texts, the game data behind its length, a zero word, then the player count and one entry
// per player. The slots are written unchecked, which lets a test pass an own slot of 8 or list a
// player in slot 9 and see how the joiner takes it.
Bytes admission(uint8_t own, const std::vector<std::pair<uint8_t, std::string>>& players,
                const Bytes& data = {'T', 'P', 'L'}) {
    PortLanWriter w;
    w.u8(own)
        .u32(4)
        .u32(0x4)
        .text("Cinder Flats")
        .text("stats")
        .text("")
        .u32(static_cast<uint32_t>(data.size()));
    w.bytes(data).u32(0).u8(static_cast<uint8_t>(players.size()));
    for (const auto& [slot, name] : players) {
        w.u8(slot).text(name).text("");
    }
    return w.take();
}

// The payload of a refusal: a four-byte error code, which the joiner is expected to report as its
// last error, then the reason, which goes into its log.
Bytes refusal(uint32_t code, const char* reason) {
    PortLanWriter w;
    w.u32(code).text(reason);
    return w.take();
}

// Builds the payload of a step: its number, a counted list of turns (slot, length, bytes), then a
// counted list of leaves (slot, reason). The leave count is written even when it is 0. So step(1,
// {{0, {5}}, {1, {5}}}) is 4 + 1 + 2 * 6 + 1 = 18 bytes, and losing the last one loses the leave
// count.
Bytes step(uint32_t number, const std::vector<std::pair<uint8_t, Bytes>>& turns,
           const std::vector<std::pair<uint8_t, uint32_t>>& leaves = {}) {
    PortLanWriter w;
    w.u32(number).u8(static_cast<uint8_t>(turns.size()));
    for (const auto& [slot, bytes] : turns) {
        w.u8(slot).u32(static_cast<uint32_t>(bytes.size())).bytes(bytes);
    }
    w.u8(static_cast<uint8_t>(leaves.size()));
    for (const auto& [slot, reason] : leaves) {
        w.u8(slot).u32(reason);
    }
    return w.take();
}

// A bare four-byte payload, lowest byte first: 0x40000006 becomes 06 00 00 40. It serves for pings
// and leave reasons, and for the target in front of a message.
Bytes u32_bytes(uint32_t v) {
    PortLanWriter w;
    w.u32(v);
    return w.take();
}

// Base of the provider tests. It starts the local-network provider afresh with keep_event on all
// three kinds, and takes down whatever a test has set for the whole process: the provider, the
// room game and the environment.
class LanProvider : public ::testing::Test {
protected:
    void SetUp() override {
        seen_events.clear();
        // A test may begin with whatever state the process had before, so the reset has to come
        // before the provider is started and the callbacks are registered.
        netapi_reset();
        ASSERT_TRUE(netapi_init_provider(kProviderLocalNetwork, nullptr, nullptr, nullptr));
        for (uint32_t kind = 1; kind <= 3; ++kind) {
            ASSERT_TRUE(netapi_register_event(kind, &keep_event));
        }
    }
    void TearDown() override {
        netapi_reset();
        // The room game is process-wide. Left set, it would have the next test's copy list and
        // join that room, so it is cleared here even for tests that never set one.
        set_room_game(nullptr, 0, nullptr, 0, nullptr, nullptr);
        ::unsetenv("VANTRELL_LAN_PORT");
        ::unsetenv("VANTRELL_LAN_BIND");
    }

    // Reads the whole log again at each call, so a check sees what has been written up to that
    // moment.
    std::string lan_log() {
        Bytes bytes;
        plat::read_file(data_ / "vantrell_lan.log", bytes);
        return std::string(bytes.begin(), bytes.end());
    }

    test_support::TestDataFolder data_;
    test_support::TempFolder     tmp_;
};

/*
==========
scripted_relay

A relay in a forked copy of this program, on a loopback listener of its own: it accepts one connection,
writes the first frame it gets into `request_file` (type, then payload), answers with one frame of `type`
(0: closes without answering) and ends. The parent makes its call with the relay's port (a join or a
creation of the room game there) and waits for the copy by its pid.
==========
*/
template <typename Call>
bool scripted_relay(uint8_t type, const Bytes& answer, const std::string& request_file, Call&& call) {
    // The parent opens the listener before the fork, so the port is known to both sides and
    // connections are accepted from the start. The call can then connect even if the child has not
    // yet run.
    uint16_t      port     = 0;
    const int32_t listener = net_listen_loopback(port);
    EXPECT_GE(listener, 0);
    // Output still in the buffers would be copied into the child by the fork, so it is written out
    // first.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int32_t id = -1;
        // The assignment inside the predicate keeps the id of the accepted connection for the code
        // below. The wait ends after three seconds, so the child does not stay for ever when the
        // parent's call never connects.
        poll_until([&] { return (id = net_accept(listener)) >= 0; }, 3000);
        const lan_test::Frame request = next_frame(id, 3000);
        Bytes                 file{request.type};
        file.insert(file.end(), request.payload.begin(), request.payload.end());
        // The request is stored before any answer goes out, so a test can read it for the silent
        // relay too.
        plat::write_file_atomic(request_file, file.data(), file.size());
        if (type != 0) {
            net_send_frame(id, type, answer);
            // Sending only queues the frame: the child first waits until nothing is left unsent,
            // then 300 ms more with a predicate that never holds. Ending at once would close the
            // connection right behind the answer.
            poll_until([&] { return net_unsent_bytes(id) == 0; }, 1000);
            poll_until([] { return false; }, 300);
        }
        ::_exit(0);
    }
    // The child has its own copy of the listening descriptor, so closing the parent's copy does
    // not stop the relay. It also means that nothing listens on the port any more once the child
    // has ended.
    net_close_listener(listener);
    const bool done   = call(port);
    int        status = 0;
    // Waiting for the child leaves no zombie process, and it makes sure that the request file is
    // complete before the caller reads it.
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return done;
}

// Joins game 0x51 as Tobin through a scripted relay. The room is set inside the call because the
// port is not known before the listener is open. The number given to set_room_game and to the join
// must be the same for the join to find the game.
bool scripted_join(uint8_t type, const Bytes& answer, const std::string& request_file, uint32_t& own,
                   const char* password = "") {
    return scripted_relay(type, answer, request_file, [&](uint16_t port) {
        set_room_game("127.0.0.1", port, "room-token", 0x51u, "Cinder Flats", "stats");
        return netapi_join_game(0x51u, 0, password, "Tobin", "quiet", &own);
    });
}

TEST_F(LanProvider, TheJoinHandshakeTakesAnAdmissionAndReportsEveryOtherAnswer) {
    // Each case is one answer with the outcome expected of the join: whether it succeeds, the last
    // error, and a piece of the log, or null where the log is not checked. A cut refusal and a
    // frame of another type are both expected as a refusal without a reason, so their log line
    // ends right behind the colon.
    const struct {
        const char* what;
        uint8_t     type;
        Bytes       answer;
        bool        joined;
        uint32_t    error;
        const char* line;
    } cases[] = {
        {"admitted", kRelayAdmitted, admission(2, {{0, "Mirelle"}, {2, "Tobin"}, {9, "Nobody"}}), true, 0,
         "joiner: joined \"Cinder Flats\" as player 2, 3 bytes of game data"},
        {"full", kRelayRefused, refusal(KOVEL_ERROR_VERSION_MISMATCH, "the game is full or under way"), false,
         KOVEL_ERROR_VERSION_MISMATCH, "joiner: refused: the game is full or under way"},
        {"password", kRelayRefused, refusal(KOVEL_ERROR_STILL_ACTIVE, "the password"), false,
         KOVEL_ERROR_STILL_ACTIVE, "joiner: refused: the password"},
        {"refusal cut short",
         kRelayRefused,
         {0x79, 0x00},
         false,
         KOVEL_ERROR_STILL_ACTIVE,
         "joiner: refused: \n"},
        {"another frame", kRelayStep, u32_bytes(1), false, KOVEL_ERROR_STILL_ACTIVE, "joiner: refused: \n"},
        {"silence", 0, {}, false, KOVEL_ERROR_STILL_ACTIVE, "joiner: no answer from the relay"},
        {"admission cut short", kRelayAdmitted,
         [] {
             Bytes b = admission(1, {{1, "Tobin"}});
             // The payload ends with the zero that closes the last player's second text. Without
             // that one byte the admission is incomplete, and the join has to fail although every
             // slot and name could be read.
             b.pop_back();
             return b;
         }(),
         false, KOVEL_ERROR_STILL_ACTIVE, nullptr},
        {"admission without a slot", kRelayAdmitted, admission(8, {{0, "Mirelle"}}), false,
         KOVEL_ERROR_STILL_ACTIVE, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seen_events.clear();
        const std::string file = tmp_ / "request.bin";
        uint32_t          own  = 0;
        // Clears the error left by the case before, so the code checked below comes from this
        // join.
        kovel_set_last_error(0);
        EXPECT_EQ(scripted_join(c.type, c.answer, file, own, "mine"), c.joined);
        EXPECT_EQ(lan_in_game(), c.joined);
        if (c.joined) {
            // The admission gives slot 2 and lists slots 0, 2 and 9. The copy is expected to count
            // two players with 2 as the highest slot, because slots run from 0 to 7.
            EXPECT_EQ(own, 2u);
            ASSERT_EQ(seen_events.size(), 1u) << "event 1 comes before the join returns";
            EXPECT_EQ(seen_events[0].kind, 1u);
            EXPECT_EQ(seen_events[0].data, (Bytes{'T', 'P', 'L'}));
            char name[32];
            EXPECT_TRUE(netapi_player_name(0, name, sizeof name));
            EXPECT_STREQ(name, "Mirelle");
            int32_t  lowest = 0, highest = 0;
            uint32_t count = 0;
            EXPECT_TRUE(netapi_player_info(&lowest, &highest, &count));
            EXPECT_EQ(count, 2u) << "slot 9 of the list names nobody";
            EXPECT_EQ(highest, 2);
        } else {
            // own went in as 0, which is a valid slot, so this shows that a failed join writes the
            // no-slot value over it.
            EXPECT_EQ(own, kNoNetSlot);
            EXPECT_EQ(kovel_get_last_error(), c.error);
            EXPECT_TRUE(seen_events.empty());
        }
        if (c.line != nullptr) {
            EXPECT_NE(lan_log().find(c.line), std::string::npos) << lan_log();
        }
        // The joiner sent its own request: a join frame with the room's token as its password.
        Bytes request;
        // The file holds the frame type in its first byte and the payload behind it, so the reader
        // starts at offset 1.
        ASSERT_TRUE(plat::read_file(file, request));
        ASSERT_FALSE(request.empty());
        EXPECT_EQ(request[0], kRelayJoin);
        PortLanReader    r(request.data() + 1, request.size() - 1);
        PortRelayRequest got;
        relay_read_request(r, got);
        EXPECT_FALSE(r.overflow());
        EXPECT_EQ(got.name, "Tobin");
        // The join was called with the password "mine", but the request carries the room's token:
        // for a room game the token takes the place of what the player typed.
        EXPECT_EQ(got.password, "room-token");
        EXPECT_EQ(got.game_number, 0x51u);
        netapi_leave_game(3);
    }
}

// A copy pointed at a room's relay lists only the room's game, and creates it there with the match's game
// number and the join token in its request's head, the game's own password in the body; it hosts no relay
// and answers no discovery.
TEST_F(LanProvider, ARoomsGameIsTheOnlyOneListedAndIsCreatedWithTheMatchsNumberAndToken) {
    const std::string file = tmp_ / "request.bin";
    uint32_t          own  = kNoNetSlot;
    const bool        made =
        scripted_relay(kRelayAdmitted, admission(0, {{0, "Mirelle"}}), file, [&](uint16_t port) {
            set_room_game("127.0.0.1", port, "room-token", 0x1234ABCD, "Cinder Flats", "melee stats");
            std::vector<NetGameListing>         listed;
            // The listing callback has to be a lambda without captures to serve as a plain
            // function pointer, so it reaches the local vector through a static pointer. The
            // pointer is set again at each call, before the listing starts.
            static std::vector<NetGameListing>* into = nullptr;
            into                                     = &listed;
            uint32_t count                           = 0;
            EXPECT_TRUE(netapi_enum_games(
                0, 0,
                [](const NetGameListing* l) {
                    into->push_back(*l);
                    return true;
                },
                &count));
            EXPECT_EQ(listed.size(), 1u);
            if (!listed.empty()) {
                EXPECT_EQ(listed[0].game_id, 0x1234ABCDu);
                EXPECT_STREQ(listed[0].name, "Cinder Flats");
                EXPECT_STREQ(listed[0].stats, "melee stats");
            }
            // Asks for mode 0x10 and 12 players. The request must carry that mode with the creator
            // and password bits added, and the player count cut down to kRelayMostPlayers.
            return netapi_create_game("Cinder Flats", "ash", "melee stats", 0x10, nullptr, 0, 12, "Mirelle",
                                      "", &own);
        });
    ASSERT_TRUE(made);
    EXPECT_EQ(own, 0u);
    EXPECT_TRUE(lan_is_creator());
    EXPECT_EQ(lan_hosted_relay(), nullptr);
    Bytes request;
    ASSERT_TRUE(plat::read_file(file, request));
    ASSERT_FALSE(request.empty());
    EXPECT_EQ(request[0], kRelayCreate);
    PortLanReader       r(request.data() + 1, request.size() - 1);
    PortRelayRequest    head;
    PortRelayCreateBody body;
    // Head and body lie one behind the other in a single payload, so both are read with the same
    // reader and in this order. The overflow check after them covers both.
    relay_read_request(r, head);
    relay_read_create_body(r, body);
    EXPECT_FALSE(r.overflow());
    EXPECT_EQ(head.password, "room-token");
    EXPECT_EQ(head.game_number, 0x1234ABCDu);
    EXPECT_EQ(body.game_password, "ash");
    EXPECT_EQ(body.mode, 0x10u | kModeMadeByCreator | kModePassword);
    EXPECT_EQ(body.players, kRelayMostPlayers);
    const std::string log = lan_log();
    // The line gives the game as the relay's admission described it.
    EXPECT_NE(log.find("creator: game \"Cinder Flats\" for 4 players, as Mirelle; mode 0x4, the room's\n"),
              std::string::npos)
        << log;
    // Neither the join token nor the game's password may appear anywhere in the log.
    EXPECT_EQ(log.find("room-token"), std::string::npos) << log;
    EXPECT_EQ(log.find("ash"), std::string::npos) << log;
}

TEST_F(LanProvider, AJoinThatCannotStartTouchesNoNetwork) {
    uint32_t own = 0;
    EXPECT_FALSE(netapi_join_game(0xBEEF, 0, "", "Tobin", "", &own)) << "no game of that id was heard";
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_STILL_ACTIVE);
    EXPECT_NE(lan_log().find("joiner: no game 0xBEEF heard of"), std::string::npos);
    EXPECT_EQ(net_connection_count(), 0u);

    // The room is now known and the ids match, so the join gets past the lookup and fails at the
    // connection, since nothing listens on the free port. The log line tells the two failures
    // apart; the error code is the same.
    const uint16_t port = lan_test::free_port();
    set_room_game("127.0.0.1", port, "t", 7, "Cinder Flats", "");
    EXPECT_FALSE(netapi_join_game(7, 0, "", "Tobin", "", &own));
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_STILL_ACTIVE);
    EXPECT_NE(lan_log().find("joiner: cannot connect to 127.0.0.1:" + std::to_string(port)),
              std::string::npos);
    EXPECT_FALSE(lan_in_game());
}

// A copy in a game on one end of a connection pair; the test writes the relay's frames on the other end.
class LanRelayFrames : public LanProvider {
protected:
    void SetUp() override {
        LanProvider::SetUp();
        pair_ = std::make_unique<lan_test::LinkPair>();
        // Puts the copy into slot 1 as a joiner without a handshake, so a test begins inside a
        // game and the relay's side is just the frames it writes. Slot 1 is therefore the own slot
        // in all tests of this fixture.
        lan_enter_game(1, pair_->outgoing, false);
        // Registered again after the game is entered, so that the events reach keep_event whatever
        // entering a game does to earlier registrations.
        for (uint32_t kind = 1; kind <= 3; ++kind) {
            ASSERT_TRUE(netapi_register_event(kind, &keep_event));
        }
    }
    void TearDown() override {
        // The provider still uses the outgoing end of the pair, so it is reset before the pair is
        // destroyed. The base class then resets it a second time.
        netapi_reset();
        pair_.reset();
        LanProvider::TearDown();
    }

    void relay(uint8_t type, const Bytes& payload) { net_send_frame(pair_->accepted, type, payload); }

    // Everything written so far has been read: a ping sent last comes back answered. The copy's other
    // frames on the way are kept in sent_.
    void settle() {
        relay(kRelayPing, u32_bytes(0xC0FFEE));
        uint32_t        sender = 0;
        const uint8_t*  data   = nullptr;
        uint32_t        length = 0;
        lan_test::Frame f;
        ASSERT_TRUE(poll_until([&] {
            // This call is what makes the provider read its connection and answer. It also takes
            // any game message that is waiting, so a test that wants to see a message must send it
            // after settle, not before.
            netapi_receive_message(&sender, &data, &length);
            while (net_read_frame(pair_->accepted, f.type, f.payload)) {
                if (f.type == kRelayPingAnswer) {
                    return true;
                }
                // Ping answers are left out of sent_, so it holds just what the copy sent of its
                // own accord, in order. It grows over the whole test and settle does not empty it.
                sent_.push_back(f);
            }
            return false;
        }));
        ASSERT_EQ(f.payload, u32_bytes(0xC0FFEE)) << "the ping's bytes come back unchanged";
    }

    // A join notice has the same shape as one player entry of an admission: slot, name and a
    // second text, which is empty here.
    void joined(uint8_t slot, const char* name) {
        PortLanWriter w;
        w.u8(slot).text(name).text("");
        relay(kRelayJoined, w.data());
    }

    // The result of one netapi_receive_turns call, with the turns copied out of the provider's
    // buffers. A slot without a turn has an empty entry.
    struct Received {
        bool                  ok = false;
        std::vector<uint32_t> flags;
        std::vector<Bytes>    turns;
    };
    Received receive() {
        // The arrays are not initialised here. The code below counts on the call filling all eight
        // entries, also when it returns false, with a null buffer for a slot that has no turn.
        const uint8_t* buffers[8];
        uint32_t       lengths[8];
        uint32_t       flags[8];
        Received       got;
        got.ok = netapi_receive_turns(0, 8, buffers, lengths, flags);
        got.flags.assign(flags, flags + 8);
        got.turns.resize(8);
        for (int i = 0; i < 8; ++i) {
            if (buffers[i] != nullptr) {
                got.turns[i].assign(buffers[i], buffers[i] + lengths[i]);
                // The block goes on with zeros, so a reader may look past a short turn.
                for (uint32_t z = 0; z < kLanTurnTail; ++z) {
                    EXPECT_EQ(buffers[i][lengths[i] + z], 0);
                }
            }
        }
        return got;
    }

    std::unique_ptr<lan_test::LinkPair> pair_;
    std::vector<lan_test::Frame>        sent_;
};

TEST_F(LanRelayFrames, StepsHandOutEveryTurnAndRaiseDeparturesFirst) {
    joined(0, "Mirelle");
    joined(3, "Oswin");
    settle();
    ASSERT_EQ(seen_events.size(), 2u);
    EXPECT_EQ(seen_events[0].kind, 2u);
    EXPECT_EQ(seen_events[1].player, 3u);
    seen_events.clear();

    // No step yet: the relay waits for slot 3 (mask bit 3), not for the others.
    PortLanWriter status;
    // The mask comes first, one bit per slot (0x08 is 1 << 3), then eight latencies of two bytes
    // each: 0, 10, 20 and so on up to 70 for slot 7. Slot 1 gets 10, which must not show up,
    // because it is the copy itself.
    status.u8(0x08);
    for (int i = 0; i < 8; ++i) {
        status.u16(static_cast<uint16_t>(10 * i));
    }
    relay(kRelayStatus, status.data());
    settle();
    Received got = receive();
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_NO_MESSAGES_WAITING);
    // The flags are filled although no step was there. A player in the game has 0x10000, and
    // 0x40000 is added when the relay is not waiting for that player, so slots 0 and 1 show
    // 0x50000 and slot 3 shows 0x10000. Empty slots are 0.
    EXPECT_EQ(got.flags, (std::vector<uint32_t>{0x50000, 0x50000, 0, 0x10000, 0, 0, 0, 0}));
    NetCaps caps{};
    // The caller states the size of the structure before the call.
    caps.size = kNetCapsSize;
    ASSERT_TRUE(netapi_player_caps(3, &caps));
    EXPECT_EQ(caps.latency_ms, 30u);
    ASSERT_TRUE(netapi_player_caps(1, &caps));
    EXPECT_EQ(caps.latency_ms, 0u) << "the own slot has no latency";
    // The same latencies land in the network layer's record.
    EXPECT_EQ(net_player_latency(3), 30u);
    EXPECT_EQ(net_player_latency(7), 70u);
    EXPECT_EQ(net_player_latency(1), 0u) << "the own slot has no latency";

    const Bytes own_turn{0x05};
    ASSERT_TRUE(netapi_send_turn(own_turn.data(), 1));
    uint32_t in_transit = 0;
    ASSERT_TRUE(netapi_turns_in_transit(&in_transit));
    EXPECT_EQ(in_transit, 1u);
    // The relay's first step may carry any number, here 7. It brings back the copy's own turn,
    // which ends its time in transit, and it holds both a last turn and a leave of slot 3.
    relay(kRelayStep, step(7, {{0, {0x05, 0x11}}, {1, own_turn}, {3, {0x05}}}, {{3, kLanLeaveReason}}));
    settle();
    got = receive();
    ASSERT_TRUE(got.ok);
    ASSERT_EQ(seen_events.size(), 1u);
    EXPECT_EQ(seen_events[0].kind, 3u);
    EXPECT_EQ(seen_events[0].player, 3u);
    EXPECT_EQ(seen_events[0].data, u32_bytes(kLanLeaveReason));
    // A slot whose turn was handed out has 0x20000 on top of the 0x50000 seen before.
    EXPECT_EQ(got.flags[0], 0x70000u);
    EXPECT_EQ(got.flags[1], 0x70000u);
    EXPECT_EQ(got.turns[0], (Bytes{0x05, 0x11}));
    EXPECT_EQ(got.turns[1], own_turn);
    EXPECT_FALSE(lan_player_present(3)) << "gone once its leave is handed out";
    ASSERT_TRUE(netapi_turns_in_transit(&in_transit));
    EXPECT_EQ(in_transit, 0u);
    // The turn went out as frame 5.
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].type, kRelayTurn);
    EXPECT_EQ(sent_[0].payload, own_turn);
}

TEST_F(LanRelayFrames, MalformedFramesChangeNothing) {
    joined(0, "Mirelle");
    settle();
    seen_events.clear();
    // A valid step for the two players of this game. It is the base of the cut version in the
    // table and is sent whole at the end.
    const Bytes whole = step(1, {{0, {5}}, {1, {5}}});
    // Each frame is broken in one way: cut short, a slot used twice or out of range, a length
    // beyond the data, or a type that has no place once the copy is in the game. None of them may
    // close the connection or change the game.
    const struct {
        const char* what;
        uint8_t     type;
        Bytes       payload;
    } frames[] = {
        {"a step cut short", kRelayStep, Bytes(whole.begin(), whole.end() - 1)},
        {"a step cut in its leave notices", kRelayStep,
         [] {
             Bytes b = step(1, {{0, {5}}, {1, {5}}}, {{0, kLanLeaveReason}});
             // One leave takes five bytes, the slot and a four-byte reason, so two bytes less
             // leave half a reason. The turns in front of it are complete, and still none of them
             // may be handed out.
             b.resize(b.size() - 2);
             return b;
         }()},
        {"a step with two turns of one slot", kRelayStep, step(1, {{0, {5}}, {0, {5}}})},
        {"a step with a turn of slot 9", kRelayStep, step(1, {{9, {5}}})},
        {"a turn longer than its step", kRelayStep,
         [] {
             PortLanWriter w;
             // The length is the largest 32-bit value with a single byte behind it. A bounds check
             // that added it to the read position in 32 bits would wrap round and let it through.
             w.u32(1).u8(1).u8(0).u32(0xFFFFFFFF).u8(5);
             return w.take();
         }()},
        {"a join notice of slot 8", kRelayJoined, Bytes{8, 'E', 0, 0}},
        {"a join notice cut short", kRelayJoined, Bytes{4, 'E'}},
        {"an empty message", kRelayMessage, {}},
        {"a message from slot 200", kRelayMessage, Bytes{200, 1, 2}},
        {"a late admission", kRelayAdmitted, admission(5, {{5, "Zed"}})},
        {"a late refusal", kRelayRefused, refusal(1, "x")},
        {"an unknown type", 99, Bytes{1, 2, 3}},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.what);
        relay(f.type, f.payload);
        // The answered ping shows that the bad frame was read and the connection still works, so
        // the checks below do not run too early.
        settle();
        Received got = receive();
        EXPECT_FALSE(got.ok);
        EXPECT_TRUE(seen_events.empty());
        uint32_t       sender = 0;
        const uint8_t* data   = nullptr;
        uint32_t       length = 0;
        EXPECT_FALSE(netapi_receive_message(&sender, &data, &length));
        EXPECT_EQ(lan_own_slot(), 1u);
        int32_t  lowest = 0, highest = 0;
        uint32_t count = 0;
        netapi_player_info(&lowest, &highest, &count);
        // Still the own slot and Mirelle: the bad join notices and the late admission have added
        // nobody.
        EXPECT_EQ(count, 2u);
    }
    // A ping cut short is answered with the very bytes it had.
    relay(kRelayPing, Bytes{0x01, 0x02});
    lan_test::Frame answer;
    ASSERT_TRUE(poll_until([&] {
        uint32_t       sender = 0;
        const uint8_t* data   = nullptr;
        uint32_t       length = 0;
        netapi_receive_message(&sender, &data, &length);
        return net_read_frame(pair_->accepted, answer.type, answer.payload);
    }));
    EXPECT_EQ(answer.type, kRelayPingAnswer);
    EXPECT_EQ(answer.payload, (Bytes{0x01, 0x02}));
    // Short status and mode frames read their missing bytes as 0.
    relay(kRelayStatus, Bytes{0x01, 0x2C});
    relay(kRelayMode, Bytes{0x0C});
    settle();
    NetCaps caps{};
    caps.size = kNetCapsSize;
    ASSERT_TRUE(netapi_player_caps(0, &caps));
    EXPECT_EQ(caps.latency_ms, 0x2Cu);
    uint32_t mode = 0;
    ASSERT_TRUE(netapi_game_info(kGameInfoMode, &mode, sizeof mode, nullptr));
    EXPECT_EQ(mode, 0x0Cu);
    // A whole step still passes after all that.
    relay(kRelayStep, whole);
    settle();
    EXPECT_TRUE(receive().ok);
}

TEST_F(LanRelayFrames, MessagesGoToTheirTargetsAndAJoinerOwnsNoMode) {
    joined(0, "Mirelle");
    settle();
    const Bytes text{0, 'h', 'i', 0};
    // Target -1 is everyone including the sender, -2 everyone else, and 0 or more a single slot.
    // The target goes out as an unsigned four-byte word, so -1 is sent as FF FF FF FF.
    for (const int32_t target : {-1, -2, 0}) {
        ASSERT_TRUE(netapi_send_message(target, text.data(), 4));
        const lan_test::Frame f = next_frame(pair_->accepted);
        EXPECT_EQ(f.type, kRelayMessage);
        Bytes want = u32_bytes(static_cast<uint32_t>(target));
        want.insert(want.end(), text.begin(), text.end());
        EXPECT_EQ(f.payload, want);
    }
    EXPECT_FALSE(netapi_send_message(5, text.data(), 4)) << "slot 5 is not in the game";
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_INVALID_PLAYER);

    // Towards the copy a message starts with one byte, the sender's slot, whereas towards the
    // relay it starts with a four-byte target.
    Bytes from_zero{0};
    from_zero.insert(from_zero.end(), text.begin(), text.end());
    relay(kRelayMessage, from_zero);
    settle();
    // settle's own reads took it; send it again and read it here.
    relay(kRelayMessage, from_zero);
    uint32_t       sender = 9;
    const uint8_t* data   = nullptr;
    uint32_t       length = 0;
    ASSERT_TRUE(poll_until([&] { return netapi_receive_message(&sender, &data, &length); }));
    EXPECT_EQ(sender, 0u);
    EXPECT_EQ(Bytes(data, data + length), text);

    EXPECT_FALSE(netapi_set_game_mode(8, false));
    EXPECT_EQ(kovel_get_last_error(), ERROR_NOT_OWNER);
    // Slot 1 is the copy itself and slot 6 is empty, and the two give different errors. A player
    // who is in the game is not removed on the spot: the copy sends the relay a drop request with
    // the slot and the reason.
    EXPECT_FALSE(netapi_remove_player(1, 3)) << "not the own slot";
    EXPECT_EQ(kovel_get_last_error(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(netapi_remove_player(6, 3));
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_INVALID_PLAYER);
    ASSERT_TRUE(netapi_remove_player(0, 0x40000006));
    const lan_test::Frame f = next_frame(pair_->accepted);
    EXPECT_EQ(f.type, kRelayDrop);
    EXPECT_EQ(f.payload, (Bytes{0, 0x06, 0, 0, 0x40}));
}

TEST_F(LanRelayFrames, ALostRelayLeavesTheCopyPlayingAlone) {
    joined(0, "Mirelle");
    joined(4, "Oswin");
    settle();
    seen_events.clear();
    // The second byte numbers the turns, so the checks below can tell that they come back in the
    // order they were sent.
    for (uint8_t b : {1, 2, 3}) {
        const Bytes turn{0x05, b};
        ASSERT_TRUE(netapi_send_turn(turn.data(), 2));
    }
    net_close(pair_->accepted);
    Received got;
    // The copy learns of the closed connection while it is being polled, so the first step may
    // take a few tries.
    ASSERT_TRUE(poll_until([&] { return (got = receive()).ok; }));
    EXPECT_TRUE(lan_playing_alone());
    EXPECT_NE(lan_log().find("player: the relay is gone; playing on alone"), std::string::npos);
    ASSERT_EQ(seen_events.size(), 2u) << "the others leave with the first of the steps";
    EXPECT_EQ(seen_events[0].player, 0u);
    EXPECT_EQ(seen_events[1].player, 4u);
    EXPECT_EQ(seen_events[1].data, u32_bytes(kLanLeaveReason));
    EXPECT_EQ(got.turns[1], (Bytes{0x05, 1}));
    // The two other turns still waiting for the relay follow as steps of their own, with no need
    // to poll. The others left with the first step, so slot 0 has no flags left.
    for (uint8_t b : {2, 3}) {
        got = receive();
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.turns[1], (Bytes{0x05, b}));
        EXPECT_EQ(got.flags[0], 0u);
    }
    // Three turns were sent and three steps came back. Playing alone makes no step without an own
    // turn.
    EXPECT_FALSE(receive().ok);
    // From now on each own turn comes back at once, and so do messages to everyone or to itself.
    const Bytes turn{0x05, 9};
    ASSERT_TRUE(netapi_send_turn(turn.data(), 2));
    got = receive();
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(got.turns[1], turn);
    // The message to the others goes out first. Had it come back too, the second receive below
    // would find a message.
    ASSERT_TRUE(netapi_send_message(-2, turn.data(), 2));
    ASSERT_TRUE(netapi_send_message(-1, turn.data(), 2));
    uint32_t       sender = 0;
    const uint8_t* data   = nullptr;
    uint32_t       length = 0;
    ASSERT_TRUE(netapi_receive_message(&sender, &data, &length));
    EXPECT_EQ(sender, 1u);
    EXPECT_FALSE(netapi_receive_message(&sender, &data, &length)) << "-2 reached nobody";
}

// A relay that echoes own turns the copy never sent leaves no turn in transit, never a count that wrapped
// round (which would hold back every later turn of this copy).
TEST_F(LanRelayFrames, OwnTurnsEchoedButNeverSentLeaveNoneInTransit) {
    joined(0, "Mirelle");
    relay(kRelayStep, step(1, {{0, {5}}, {1, {5}}}));
    relay(kRelayStep, step(2, {{0, {5}}, {1, {5}}}));
    settle();
    ASSERT_TRUE(receive().ok);
    ASSERT_TRUE(receive().ok);
    // Starts at a value that is not expected, so a call that left it untouched would fail the
    // check.
    uint32_t in_transit = 99;
    ASSERT_TRUE(netapi_turns_in_transit(&in_transit));
    EXPECT_EQ(in_transit, 0u);
    const Bytes turn{0x05};
    ASSERT_TRUE(netapi_send_turn(turn.data(), 1));
    ASSERT_TRUE(netapi_turns_in_transit(&in_transit));
    EXPECT_LE(in_transit, 1u);
}

// Every 120th frame the copy sends its relay the frame's state hash: the frame, the random generator's seed
// and count, the six domains, without the record's version word.
TEST_F(LanRelayFrames, EveryHundredAndTwentiethFrameSendsTheStateHash) {
    // The hash runs on this thread: the program's pool would leave workers running behind this test, whose
    // buffers a later death test's child would report as leaked.
    // Each domain is walked by a walk of the test's own, so the record never depends on what earlier tests
    // left in the game's tables.
    PortWorkerPool one(1);
    use_state_hash_pool(&one);
    for (int32_t domain = 0; domain < kStateDomainCount; ++domain) {
        // Every domain feeds the same constant, so the hash depends on nothing that changes
        // between two frames.
        set_state_domain_walker(domain, [](StateHasher* hasher) { hasher_feed(hasher, 0x5EED); });
    }
    // Puts the walkers and the pool back from a destructor, because a failed ASSERT returns from
    // the test early and the later tests would otherwise run with this test's settings.
    struct HashBack {
        ~HashBack() {
            reset_state_domain_walkers();
            use_state_hash_pool(nullptr);
        }
    } hash_back;
    // Frames on both sides of 120 and 240 catch a count that is off by one. Just those two may
    // send a hash.
    for (uint32_t frame : {1u, 119u, 120u, 121u, 239u, 240u}) {
        lan_frame_hook(frame);
    }
    settle();
    std::vector<Bytes> hashes;
    for (const lan_test::Frame& f : sent_) {
        if (f.type == kRelayStateHash) {
            hashes.push_back(f.payload);
        }
    }
    ASSERT_EQ(hashes.size(), 2u);
    PortStateHash record{};
    // Computed after the hook has run, over state that has not changed since, so it must match
    // what was sent.
    hash_game_state(&record);
    PortLanReader r(hashes[0]);
    EXPECT_EQ(r.u32(), record.frame);
    EXPECT_EQ(r.u32(), record.random_seed);
    EXPECT_EQ(r.u32(), record.random_calls);
    for (const uint64_t domain : record.domains) {
        EXPECT_EQ(r.u64(), domain);
    }
    // Three words and six domains of eight bytes make 12 + 48 = 60 bytes, and nothing may follow
    // them.
    EXPECT_EQ(r.left(), 0u);
    EXPECT_EQ(hashes[0], build_state_hash_payload());
    // The frame number in the payload comes from the game state and not from the hook's argument:
    // with 120 in one and 240 in the other, the two would differ.
    EXPECT_EQ(hashes[1], hashes[0]) << "nothing changed between the frames";
}

TEST(LanSteps, TheStepsLogShowsEveryTurnSentAndEveryStep) {
    // The trace switch is read once per process: this runs in a copy that starts with it set.
    test_support::TestDataFolder data;
    ::setenv("VANTRELL_LAN_TRACE", "1", 0);
    test_support::run_in_child([&] {
        // Slot 0 with no connection (-1), so the turn sent below comes back at once as a step,
        // which the log shows as step 0.
        lan_enter_game(0, -1, true);
        const Bytes a{1, 2, 3, 4, 5};
        ASSERT_TRUE(netapi_send_turn(a.data(), 5));
        const uint8_t* buffers[8];
        uint32_t       lengths[8], flags[8];
        ASSERT_TRUE(netapi_receive_turns(0, 8, buffers, lengths, flags));
        // The step is handed to the reader directly, since there is no connection to bring it.
        ASSERT_TRUE(lan_read_step(step(12, {{0, a}, {2, {9, 9, 9, 9, 9}}}, {{5, 3}})));
        ASSERT_TRUE(netapi_receive_turns(0, 8, buffers, lengths, flags));
        netapi_reset();
    });
    ::unsetenv("VANTRELL_LAN_TRACE");
    // The child copy can come past run_in_child as well. It stops here, so the log is checked
    // once, by the parent.
    if (std::getenv("VANTRELL_TEST_CHILD") != nullptr) {
        return;
    }
    Bytes bytes;
    ASSERT_TRUE(plat::read_file(data / "vantrell_lan_steps.log", bytes));
    char           want[256];
    // The temporary vector lives until the end of the full expression, so its data is still valid
    // during the call.
    const uint32_t ha = lan_turn_hash(Bytes{1, 2, 3, 4, 5}.data(), 5);
    const uint32_t hb = lan_turn_hash(Bytes{9, 9, 9, 9, 9}.data(), 5);
    // A turn is logged as slot, length and hash, so 2:5 means five bytes from slot 2. A step names
    // the slots that leave before its turns.
    std::snprintf(want, sizeof want, "send 0: 5:%08X\nstep 0: 0:5:%08X\nstep 12: leave 5 0:5:%08X 2:5:%08X\n",
                  ha, ha, ha, hb);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), want);
    // The expected log above is built with the same function, so two fixed values pin the hash
    // itself. A null pointer is accepted with a length of 0.
    EXPECT_EQ(lan_turn_hash(nullptr, 0), 2166136261u);
    EXPECT_EQ(lan_turn_hash(reinterpret_cast<const uint8_t*>("a"), 1), 0xE40C292Cu);
}

}  // namespace

namespace {

// A creating copy hosts its relay on 127.0.0.1 at a port of the test's own; a second player talks to it over
// a bare framed connection.
class LanHostedGame : public LanProvider {
protected:
    void SetUp() override {
        LanProvider::SetUp();
        // The port and address go into the environment before a test creates its game, and the
        // base TearDown removes them. Each test gets a free port, so a relay elsewhere on the
        // machine does not disturb it.
        port_ = lan_test::free_port();
        ::setenv("VANTRELL_LAN_PORT", std::to_string(port_).c_str(), 1);
        ::setenv("VANTRELL_LAN_BIND", "127.0.0.1", 1);
    }

    // Pumps the creating copy (and so its relay) until a frame arrives on `id`.
    lan_test::Frame frame_on(int32_t id) {
        lan_test::Frame f;
        uint32_t        sender = 0;
        const uint8_t*  data   = nullptr;
        uint32_t        length = 0;
        // The hosted relay runs inside this process and moves on just when the provider is called.
        // Waiting on the connection alone would never bring a frame.
        EXPECT_TRUE(poll_until([&] {
            netapi_receive_message(&sender, &data, &length);
            return net_read_frame(id, f.type, f.payload);
        }));
        return f;
    }

    // Joins as a second player without a second provider: connects, sends a join request and
    // returns the connection with the relay's first answer. The caller must check whether it was
    // admitted, and must close the connection in either case.
    int32_t join_bare(const char* password, lan_test::Frame& answer) {
        const int32_t id = net_connect(lan_test::loopback(), port_, 2000);
        EXPECT_GE(id, 0);
        PortRelayRequest request;
        request.name     = "Tobin";
        request.password = password;
        PortLanWriter w;
        relay_write_request(w, request);
        net_send_frame(id, kRelayJoin, w.data());
        answer = frame_on(id);
        return id;
    }

    uint16_t port_ = 0;
};

TEST_F(LanHostedGame, ACreatorHostsItsRelayAndPlaysStepsWithAJoiner) {
    uint32_t own = 9;
    ASSERT_TRUE(netapi_create_game("Cinder Flats", "ember", "stats", 0, "TPL", 3, 2, "Mirelle", "", &own));
    EXPECT_EQ(own, 0u);
    EXPECT_TRUE(lan_is_creator());
    uint32_t mode = 0;
    ASSERT_TRUE(netapi_game_info(kGameInfoMode, &mode, sizeof mode, nullptr));
    // The game was asked for with mode 0. The creation adds 0x4 for a game made by its creator and
    // 0x1 for its password.
    EXPECT_EQ(mode, 0x5u) << "made by its creator, with a password";
    EXPECT_NE(
        lan_log().find("creator: game \"Cinder Flats\" for 2 players, as Mirelle; mode 0x5, with a password"),
        std::string::npos)
        << lan_log();

    lan_test::Frame answer;
    // The wrong password begins with the right one, so a comparison that stopped at the shorter
    // length would let it in. The refused player takes no seat either: the next one still gets
    // slot 1.
    const int32_t   wrong = join_bare("embers", answer);
    EXPECT_EQ(answer.type, kRelayRefused);
    net_close(wrong);
    const int32_t tobin = join_bare("ember", answer);
    ASSERT_EQ(answer.type, kRelayAdmitted);
    EXPECT_EQ(answer.payload[0], 1) << "the joiner's slot";
    // The copy hears of the joiner with event 2 at its next call.
    ASSERT_TRUE(poll_until([&] {
        uint32_t       sender = 0;
        const uint8_t* data   = nullptr;
        uint32_t       length = 0;
        netapi_receive_message(&sender, &data, &length);
        return !seen_events.empty();
    }));
    EXPECT_EQ(seen_events[0].kind, 2u);
    EXPECT_EQ(seen_events[0].player, 1u);
    std::string log = lan_log();
    EXPECT_EQ(log.find("ember"), std::string::npos) << "the password is never logged";

    // One turn each makes a step, the same for both.
    const Bytes mine{0x05, 0xA0};
    ASSERT_TRUE(netapi_send_turn(mine.data(), 2));
    net_send_frame(tobin, kRelayTurn, Bytes{0x05, 0xB0});
    lan_test::Frame step_frame;
    // Other frames, such as a status, may come before the step and are passed over. Type 0 ends
    // the loop, because that is what frame_on leaves behind when nothing arrives in time.
    do {
        step_frame = frame_on(tobin);
    } while (step_frame.type != kRelayStep && step_frame.type != 0);
    ASSERT_EQ(step_frame.type, kRelayStep);
    const uint8_t* buffers[8];
    uint32_t       lengths[8], flags[8];
    // The creator plays from the same steps as the joiner: its own turn is handed out with the
    // step, not when it is sent.
    ASSERT_TRUE(poll_until([&] { return netapi_receive_turns(0, 8, buffers, lengths, flags); }));
    EXPECT_EQ(Bytes(buffers[0], buffers[0] + lengths[0]), mine);
    EXPECT_EQ(Bytes(buffers[1], buffers[1] + lengths[1]), (Bytes{0x05, 0xB0}));

    // Closing the game: a join is refused from then on; the copy leaving tells the relay at once.
    ASSERT_TRUE(netapi_set_game_mode(mode | 8, true));
    ASSERT_TRUE(netapi_game_info(kGameInfoMode, &mode, sizeof mode, nullptr));
    EXPECT_EQ(mode, 0xCu) << "closed, and the password cleared";
    char password[16] = "x";
    ASSERT_TRUE(netapi_game_info(kGameInfoPassword, password, sizeof password, nullptr));
    EXPECT_STREQ(password, "");
    // An empty password would now be right, so the refusal can come just from the game being
    // closed.
    const int32_t late = join_bare("", answer);
    EXPECT_EQ(answer.type, kRelayRefused);
    net_close(late);

    // The joiner leaves: the next step carries its leave and the copy sees event 3 with the reason.
    seen_events.clear();
    net_send_frame(tobin, kRelayLeave, u32_bytes(3));
    // Tobin has left, so the creator's turn alone must be enough for the next step. If the relay
    // went on waiting for slot 1, the poll below would run out.
    ASSERT_TRUE(netapi_send_turn(mine.data(), 2));
    ASSERT_TRUE(poll_until([&] { return netapi_receive_turns(0, 8, buffers, lengths, flags); }));
    ASSERT_EQ(seen_events.size(), 1u);
    EXPECT_EQ(seen_events[0].kind, 3u);
    EXPECT_EQ(seen_events[0].data, u32_bytes(3));
    EXPECT_EQ(flags[1], 0u);
    net_close(tobin);

    EXPECT_TRUE(netapi_leave_game(3));
    EXPECT_FALSE(lan_in_game());
    EXPECT_LT(net_connect(lan_test::loopback(), port_, 500), 0) << "the hosted relay stopped listening";
}

TEST_F(LanHostedGame, CreationTakesMostPlayersAsTheRelayCanSeatThem) {
    // The most players asked for, what the game should then report, and its mode. A game for one
    // gets 0x2 on top of 0x4, and 12 is cut to the 8 slots there are.
    const struct {
        uint32_t most;
        uint32_t want_most;
        uint32_t want_mode;
    } cases[] = {{1, 1, 0x6}, {12, 8, 0x4}, {3, 3, 0x4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.most);
        uint32_t own = 9;
        ASSERT_TRUE(netapi_create_game("Ember Run", nullptr, "", 0, nullptr, 0, c.most, "Mirelle", "", &own));
        uint32_t mode = 0, most = 0;
        ASSERT_TRUE(netapi_game_info(kGameInfoMode, &mode, sizeof mode, nullptr));
        ASSERT_TRUE(netapi_game_info(kGameInfoMaxPlayers, &most, sizeof most, nullptr));
        EXPECT_EQ(mode, c.want_mode);
        EXPECT_EQ(most, c.want_most);
        // Each round uses the same port, so the relay must have stopped listening before the next
        // creation.
        EXPECT_TRUE(netapi_leave_game(3));
    }
    // The LAN port taken: nothing is left half made.
    const int32_t taken = net_listen(port_, kListenFramed);
    ASSERT_GE(taken, 0);
    uint32_t own = 0;
    EXPECT_FALSE(netapi_create_game("Ember Run", nullptr, "", 0, nullptr, 0, 2, "Mirelle", "", &own));
    EXPECT_EQ(kovel_get_last_error(), KOVEL_ERROR_STILL_ACTIVE);
    EXPECT_EQ(own, kNoNetSlot);
    EXPECT_NE(lan_log().find("creator: cannot listen"), std::string::npos);
    EXPECT_FALSE(lan_in_game());
    net_close_listener(taken);
}

}  // namespace

namespace {

TEST_F(LanHostedGame, TheSecondOfLeavingKeepsTheHostedRelayServing) {
    uint32_t own = 9;
    ASSERT_TRUE(netapi_create_game("Cinder Flats", "", "", 0, nullptr, 0, 2, "Mirelle", "", &own));
    lan_test::Frame answer;
    const int32_t   tobin = join_bare("", answer);
    ASSERT_EQ(answer.type, kRelayAdmitted);
    // What the joiner has had so far is read away.
    lan_test::Frame f;
    // Takes the frames that have already arrived out of the way, so that they are not counted as
    // statuses below.
    while (net_read_frame(tobin, f.type, f.payload)) {
    }
    // Set just around the call, so that leave_network_game finds a multiplayer game and later
    // tests do not.
    multiplayer_game     = true;
    const uint64_t start = plat::tick_count_ms();
    leave_network_game(3);
    multiplayer_game = false;
    // Leaving blocks for at least a second. The relay lives in this process, so it can serve the
    // joiner in that time just because leaving keeps it running.
    EXPECT_GE(plat::tick_count_ms() - start, 1000u);
    int statuses = 0;
    EXPECT_TRUE(poll_until([&] {
        // The waiting frames are read before the connection is tested, so statuses sent shortly
        // before the relay closed it are counted too. The count adds up over all polls.
        while (net_read_frame(tobin, f.type, f.payload)) {
            statuses += f.type == kRelayStatus ? 1 : 0;
        }
        return !net_is_open(tobin);
    }));
    EXPECT_GE(statuses, 1) << "the relay told the joiner whom it waits for while its host left";
    net_close(tobin);
}

}  // namespace
