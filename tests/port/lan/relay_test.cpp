#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/sockets.h"
#include "port/lan/port_discovery.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay.h"
#include "port/lan/port_relay_host.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/data_folder.h"

using lan_test::Frame;
using lan_test::poll_until;

namespace {

// The refusal test searches the log for the first two words of this only, which also catches the
// near-miss passwords that share them.
constexpr const char* kPassword = "ember-quartz-91";

// A relay hosted on a loopback listener of its own, as a creating copy hosts one: every new connection's
// first frame goes to the relay, and each pass ticks it.
struct RelayHost {
    int32_t              listener = -1;
    // Filled in by net_listen_loopback, and read by each Copy to know where to connect.
    uint16_t             port     = 0;
    PortRelayGame        relay;
    // Accepted connections that the host still holds while the relay sorts out their first frames.
    // Whatever is left here at the end is closed by the destructor.
    std::vector<int32_t> fresh;
    // The default game number differs from the 0 that request() sends, and such requests are still
    // admitted. The match test is the one that passes the same number on both sides.
    explicit RelayHost(const std::string& password = "", uint32_t game_number = 0xC0FFEE,
                       const std::string& log_name = "relay") {
        listener = net_listen_loopback(port);
        relay    = relay_create(game_number, password, log_name);
    }
    // Calls relay_destroy even when a test has done so already, so a test that counts log lines
    // after its own destroy has to reckon with this second call.
    ~RelayHost() {
        relay_destroy(relay);
        for (int32_t id : fresh) {
            net_close(id);
        }
        net_close_listener(listener);
    }
    // Accepting comes before the first frames are handed on, so a connection taken in this pass is
    // offered to the relay in the same pass. The accept loop runs until a negative id, so several
    // copies that connected between two passes are taken together, in turn.
    void pass() {
        net_poll();
        for (int32_t id; (id = net_accept(listener)) >= 0;) {
            fresh.push_back(id);
        }
        relay_pass_first_frames(relay, fresh);
        relay_tick(relay);
    }
};

// Builds the payload of a first frame. The protocol, simulation and version stay at the defaults
// of PortRelayRequest, which the relay accepts. For a create, the one password serves both as the
// key to the relay and as the game's own password, and a non-empty one also sets kModePassword.
std::vector<uint8_t> request(uint8_t type, const std::string& name, const std::string& password = "",
                             uint32_t players = 3, uint32_t game_number = 0) {
    PortRelayRequest head;
    head.name        = name;
    head.password    = password;
    head.game_number = game_number;
    PortLanWriter w;
    relay_write_request(w, head);
    // A join ends with the head, so the players argument has no effect on one.
    if (type == kRelayCreate) {
        PortRelayCreateBody body;
        body.game_name     = "Ashfall Crossing";
        body.statistics    = "melee";
        body.game_password = password;
        body.mode          = kModeMadeByCreator | (password.empty() ? 0 : kModePassword);
        body.players       = players;
        body.game_data     = {9, 8, 7};
        relay_write_create_body(w, body);
    }
    return w.take();
}

// One copy's end of the relay: its connection and the frames it has seen, by type.
struct Copy {
    int32_t            id = -1;
    std::vector<Frame> seen;
    // The connection is made before the host has accepted it: the listen backlog completes the
    // handshake, which is why one thread can play both ends. EXPECT is used because gtest's ASSERT
    // macros return from the function and cannot be used in a constructor.
    Copy(RelayHost& host, uint8_t type, const std::vector<uint8_t>& payload) {
        id = net_connect(lan_test::loopback(), host.port, 2000);
        EXPECT_GE(id, 0);
        net_send_frame(id, type, payload);
    }
    ~Copy() { net_close(id); }
    // Drains whatever has arrived, not just one frame, so that a single poll can pick up several
    // steps or messages.
    void read() {
        Frame f;
        while (net_read_frame(id, f.type, f.payload)) {
            seen.push_back(f);
        }
    }
    // Returns copies in order of arrival, so index 0 is the first frame of that type. The result
    // is a temporary at most call sites, which therefore store a frame in a local before putting a
    // reader on its payload.
    std::vector<Frame> of(uint8_t type) const {
        std::vector<Frame> out;
        std::copy_if(seen.begin(), seen.end(), std::back_inserter(out),
                     [&](const Frame& f) { return f.type == type; });
        return out;
    }
};

// Gives the relay one pass, reads the listed copies, then asks done, over and over until done
// holds or ms runs out; the result tells which. With a done that returns false it becomes a wait
// of fixed length, used to show that something does not happen. A copy left out of the list is
// simply not read meanwhile.
bool run(RelayHost& host, std::vector<Copy*> copies, const std::function<bool()>& done, int32_t ms = 2000) {
    return poll_until(
        [&] {
            host.pass();
            for (Copy* c : copies) {
                c->read();
            }
            return done();
        },
        ms);
}

struct Step {
    uint32_t                                              number = 0;
    // Slot and turn bytes, in the order the bundle carries them.
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> turns;
    std::vector<PortRelayLeave>                           leaves;
};

// Decodes a step bundle: a u32 step number, a u8 count of turns, each with u8 slot, u32 length and
// its bytes, then a u8 count of leaves, each with u8 slot and u32 reason. A bundle with the turns
// {1}, {10} and an empty one, and no leaves, takes 4 + 1 + 6 + 6 + 5 + 1 = 23 bytes.
Step read_step(const Frame& f) {
    PortLanReader r(f.payload);
    Step          s;
    s.number            = r.u32();
    const uint8_t count = r.u8();
    for (uint8_t i = 0; i < count; ++i) {
        // Read into a local first: C++ does not fix the order in which function arguments are
        // evaluated, so reading slot and length inside one call could swap them.
        const uint8_t slot = r.u8();
        s.turns.emplace_back(slot, r.bytes(r.u32()));
    }
    const uint8_t leaves = r.u8();
    for (uint8_t i = 0; i < leaves; ++i) {
        PortRelayLeave l;
        l.slot   = r.u8();
        l.reason = r.u32();
        s.leaves.push_back(l);
    }
    // Together these two checks pin the length exactly: no field ran past the end and no byte was
    // left over.
    EXPECT_FALSE(r.overflow());
    EXPECT_EQ(r.left(), 0u);
    return s;
}

void send_turn(const Copy& c, std::vector<uint8_t> turn) {
    net_send_frame(c.id, kRelayTurn, turn);
}

// Sends a u32 target, which is a slot number or one of the kMessageTo constants, then one byte of
// content. Receivers see the sender's slot as a single byte in place of the target, so 0xA1 sent
// by slot 1 arrives as {1, 0xA1}.
void send_message(const Copy& c, int32_t target, uint8_t byte) {
    PortLanWriter w;
    w.u32(static_cast<uint32_t>(target)).u8(byte);
    net_send_frame(c.id, kRelayMessage, w.data());
}

}  // namespace

// One game taken through its whole life. The parts build on each other: turns left in the queues
// after step 0 are what step 1 is made of later on.
TEST(GameRelay, ThreeCopiesAreAdmittedStepTogetherAndExchangeMessages) {
    test_support::TestDataFolder data;
    RelayHost                    host;
    Copy                         creator(host, kRelayCreate, request(kRelayCreate, "Mirelle", "", 3));
    // The creator must be admitted before anybody joins, since a join is refused while the game is
    // not made.
    ASSERT_TRUE(run(host, {&creator}, [&] { return !creator.of(kRelayAdmitted).empty(); }));
    Copy first(host, kRelayJoin, request(kRelayJoin, "Tavish"));
    ASSERT_TRUE(run(host, {&creator, &first}, [&] { return !first.of(kRelayAdmitted).empty(); }));
    // These two connect before the next pass. The first one accepted gets the last of the three
    // seats and the other finds the game full.
    Copy second(host, kRelayJoin, request(kRelayJoin, "Oriel"));
    Copy late(host, kRelayJoin, request(kRelayJoin, "Brannoch"));
    ASSERT_TRUE(run(host, {&creator, &first, &second, &late},
                    [&] { return !second.of(kRelayAdmitted).empty() && !late.of(kRelayRefused).empty(); }));

    const Frame   description = second.of(kRelayAdmitted)[0];
    PortLanReader admitted(description.payload);
    // The newcomer's own slot comes first, followed by the game as its creator described it.
    EXPECT_EQ(admitted.u8(), 2);
    EXPECT_EQ(admitted.u32(), 3u);
    EXPECT_EQ(admitted.u32(), kModeMadeByCreator);
    EXPECT_EQ(admitted.text(), "Ashfall Crossing");
    EXPECT_EQ(admitted.text(), "melee");
    EXPECT_EQ(admitted.text(), "");
    EXPECT_EQ(admitted.bytes(admitted.u32()), (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(admitted.u32(), 0u);
    // The player list includes the newcomer itself. The loop skips the byte before each name and
    // the text after it, which still have to be read to reach the next entry.
    ASSERT_EQ(admitted.u8(), 3);
    for (const char* name : {"Mirelle", "Tavish", "Oriel"}) {
        admitted.u8();
        EXPECT_EQ(admitted.text(), name);
        admitted.text();
    }
    EXPECT_FALSE(admitted.overflow());
    // A join is announced to those already in and not to the joiner, so the creator hears of two
    // and slot 1 of one. The refused copy causes no notice.
    EXPECT_EQ(creator.of(kRelayJoined).size(), 2u);
    EXPECT_EQ(first.of(kRelayJoined).size(), 1u);
    const Frame   refusal = late.of(kRelayRefused)[0];
    PortLanReader full(refusal.payload);
    EXPECT_EQ(full.u32(), kRelayFullCode);
    EXPECT_EQ(full.text(), "the game is full or under way");

    // Steps wait for the slowest player, then carry one turn of each in slot order.
    send_turn(creator, {1});
    send_turn(creator, {2});
    send_turn(creator, {3});
    send_turn(first, {10});
    // Slot 2 has sent nothing yet, so this wait has to pass without a step.
    run(
        host, {&creator, &first, &second}, [] { return false; }, 100);
    EXPECT_TRUE(creator.of(kRelayStep).empty());
    // An empty turn still counts as a turn: it releases step 0 and shows up there as a zero-length
    // entry.
    send_turn(second, {});
    ASSERT_TRUE(run(host, {&creator, &first, &second}, [&] { return second.of(kRelayStep).size() == 1; }));
    // Leaves time for a second step to show itself. None may come, because slots 1 and 2 have no
    // turn left, while the creator still has {2} and {3} queued.
    run(
        host, {&creator, &first, &second}, [] { return false; }, 50);
    ASSERT_EQ(creator.of(kRelayStep).size(), 1u);
    const Step step = read_step(second.of(kRelayStep)[0]);
    EXPECT_EQ(step.number, 0u);
    ASSERT_EQ(step.turns.size(), 3u);
    EXPECT_EQ(step.turns[0], (std::pair<uint8_t, std::vector<uint8_t>>{0, {1}}));
    EXPECT_EQ(step.turns[1], (std::pair<uint8_t, std::vector<uint8_t>>{1, {10}}));
    EXPECT_EQ(step.turns[2], (std::pair<uint8_t, std::vector<uint8_t>>{2, {}}));

    // Messages: everyone, everyone else, one slot, an unused slot.
    send_message(first, kMessageToEveryone, 0xA1);
    send_message(first, kMessageToOthers, 0xA2);
    send_message(creator, 2, 0xA3);
    send_message(creator, 5, 0xA4);
    net_send_frame(creator.id, kRelayMessage, std::vector<uint8_t>{2, 0, 0});  // too short: ignored
    // Slot 2 is due three messages: 0xA1 sent to everyone, 0xA2 sent to the others and 0xA3
    // addressed to it.
    ASSERT_TRUE(run(host, {&creator, &first, &second}, [&] { return second.of(kRelayMessage).size() == 3; }));
    run(
        host, {&creator, &first, &second}, [] { return false; }, 50);
    auto bytes_of = [](const Copy& c) {
        std::vector<std::vector<uint8_t>> out;
        for (const Frame& f : c.of(kRelayMessage)) {
            out.push_back(f.payload);
        }
        std::sort(out.begin(), out.end());  // messages of different senders may come in either order
        return out;
    };
    using Messages = std::vector<std::vector<uint8_t>>;
    // Slot 1 gets its own 0xA1 back but not its 0xA2, which is the difference between the two
    // group targets. 0xA4 for the unused slot 5 reaches nobody.
    EXPECT_EQ(bytes_of(creator), (Messages{{1, 0xA1}, {1, 0xA2}}));
    EXPECT_EQ(bytes_of(first), (Messages{{1, 0xA1}}));
    EXPECT_EQ(bytes_of(second), (Messages{{0, 0xA3}, {1, 0xA1}, {1, 0xA2}}));

    // The mode word: from a joiner it changes nothing; from the creator it goes to the others.
    net_send_frame(first.id, kRelayMode, std::vector<uint8_t>{0x08, 0, 0, 0});
    run(
        host, {&creator, &first, &second}, [] { return false; }, 50);
    EXPECT_EQ(host.relay.game.mode, kModeMadeByCreator);
    // The four bytes are a little-endian u32, here 0x0C. The relay takes the word as a whole in
    // place of the old one, and the sender gets no echo.
    net_send_frame(creator.id, kRelayMode, std::vector<uint8_t>{0x0C, 0, 0, 0});
    ASSERT_TRUE(run(host, {&creator, &first, &second}, [&] { return second.of(kRelayMode).size() == 1; }));
    EXPECT_EQ(host.relay.game.mode, 0x0Cu);
    EXPECT_TRUE(creator.of(kRelayMode).empty());

    // A leave releases the steps that waited for the leaver; the next bundle carries the notice.
    send_turn(first, {11});
    PortLanWriter reason;
    reason.u32(kLeaveDropped);
    net_send_frame(second.id, kRelayLeave, reason.data());
    ASSERT_TRUE(run(host, {&creator, &first}, [&] { return first.of(kRelayStep).size() == 2; }));
    const Step after = read_step(first.of(kRelayStep)[1]);
    EXPECT_EQ(after.number, 1u);
    ASSERT_EQ(after.turns.size(), 2u);
    // The oldest queued turn is used first: {1} went into step 0, so {2} belongs here and {3}
    // stays behind.
    EXPECT_EQ(after.turns[0].second, (std::vector<uint8_t>{2}));
    ASSERT_EQ(after.leaves.size(), 1u);
    EXPECT_EQ(after.leaves[0].slot, 2);
    EXPECT_EQ(after.leaves[0].reason, kLeaveDropped);
    // The name is listed because the reason was kLeaveDropped. Reading the list also empties it,
    // which later tests rely on.
    EXPECT_EQ(relay_dropped_names(host.relay), (std::vector<std::string>{"Oriel"}));
    EXPECT_EQ(relay_player_count(host.relay), 2u);

    // Pings go out every second and their answers set the round trips.
    ASSERT_TRUE(run(host, {&creator, &first}, [&] {
        for (const Frame& f : first.of(kRelayPing)) {
            net_send_frame(first.id, kRelayPingAnswer, f.payload);
        }
        return !first.of(kRelayPing).empty() && !first.of(kRelayStatus).empty();
    }));
    EXPECT_FALSE(relay_is_deserted(host.relay));
}

// Each refusal is a frame 3 with its code and text, then a closed connection; the password asked for never
// shows in any answer nor in the log.
TEST(GameRelay, RequestsAreRefusedWithTheirReasonAndThePasswordIsNeverShown) {
    test_support::TestDataFolder data;
    RelayHost                    host(kPassword);
    // Makes a request head with the fields the relay judges open to change. With protocol 2,
    // simulation 24, kLanVersion and kPassword it is a head the relay has no objection to.
    auto head = [](uint16_t protocol, uint16_t simulation, const char* version, const std::string& password) {
        PortRelayRequest r;
        r.protocol   = protocol;
        r.simulation = simulation;
        r.version    = version;
        r.name       = "Tavish";
        r.password   = password;
        PortLanWriter w;
        relay_write_request(w, r);
        return w.take();
    };
    // One byte short, so the game number at the end of the head is incomplete. The relay answers
    // that as it answers a foreign protocol.
    std::vector<uint8_t> short_head = head(2, 24, kLanVersion, kPassword);
    short_head.resize(short_head.size() - 1);
    struct Case {
        const char*          what;
        uint8_t              type;
        std::vector<uint8_t> payload;
        uint32_t             code;
        const char*          reason;
    };
    // Most cases change one thing in an acceptable request, so that the reason can come from that
    // alone. The two false passwords are the right one with its last character missing and with
    // one added, so a comparison that stopped at the shorter length would let one through. The
    // last case has a faultless head and fails only because no game exists yet.
    const std::vector<Case> before_create = {
        {"protocol 3", kRelayJoin, head(3, 24, kLanVersion, kPassword), kRelayRefusedCode,
         "another kind of Vantrell"},
        {"no game number", kRelayJoin, short_head, kRelayRefusedCode, "another kind of Vantrell"},
        {"a turn first", kRelayTurn, head(2, 24, kLanVersion, kPassword), kRelayRefusedCode,
         "another kind of Vantrell"},
        {"simulation 25", kRelayJoin, head(2, 25, kLanVersion, kPassword), kRelayRefusedCode,
         "another version of Vantrell"},
        {"wrong password", kRelayCreate, request(kRelayCreate, "Tavish", "ember-quartz-9"), kRelayRefusedCode,
         "the password"},
        {"password and more", kRelayJoin, head(2, 24, kLanVersion, std::string(kPassword) + "1"),
         kRelayRefusedCode, "the password"},
        {"join before create", kRelayJoin, head(2, 24, kLanVersion, kPassword), kRelayRefusedCode,
         "the game is not made yet"},
    };
    // Each case needs a connection of its own, because the relay closes it after refusing. An
    // ASSERT that fails in here leaves only the lambda, so the cases after it still run, and the
    // trace names the one that failed.
    auto check = [&](const Case& c) {
        SCOPED_TRACE(c.what);
        Copy copy(host, c.type, c.payload);
        // Waits for the closing as well as for the refusal: the frame has to arrive before the
        // connection ends.
        ASSERT_TRUE(
            run(host, {&copy}, [&] { return !copy.of(kRelayRefused).empty() && !net_is_open(copy.id); }));
        const Frame   refusal = copy.of(kRelayRefused)[0];
        PortLanReader r(refusal.payload);
        EXPECT_EQ(r.u32(), c.code);
        EXPECT_EQ(r.text(), c.reason);
        for (const Frame& f : copy.seen) {
            const std::string text(f.payload.begin(), f.payload.end());
            EXPECT_EQ(text.find(kPassword), std::string::npos);
        }
    };
    for (const Case& c : before_create) {
        check(c);
    }
    // The detail speaks of versions, so it stems from the simulation 25 case. That case changes
    // only the simulation number, which is why both version texts read alike.
    EXPECT_EQ(host.relay.refusal_detail,
              "Tavish's game is Vantrell-v0.7.3-beta, and the room plays Vantrell-v0.7.3-beta");

    // A game for one is full with its creator, so a join with the right password gets the code for
    // a full game rather than the one for a bad request.
    Copy creator(host, kRelayCreate, request(kRelayCreate, "Mirelle", kPassword, 1));
    ASSERT_TRUE(run(host, {&creator}, [&] { return !creator.of(kRelayAdmitted).empty(); }));
    check({"second create", kRelayCreate, request(kRelayCreate, "Oriel", kPassword), kRelayRefusedCode,
           "the game is made already"});
    check({"a game for one", kRelayJoin, head(2, 24, kLanVersion, kPassword), kRelayFullCode,
           "the game is full or under way"});
    std::vector<uint8_t> cut_body = request(kRelayCreate, "Oriel", kPassword);
    cut_body.resize(cut_body.size() - 2);
    // A second host without a game is needed: the first one would refuse any create because its
    // game is made already. The cut body must leave no half-made game behind.
    RelayHost other(kPassword);
    Copy      cut(other, kRelayCreate, cut_body);
    ASSERT_TRUE(run(other, {&cut}, [&] { return !cut.of(kRelayRefused).empty(); }));
    EXPECT_FALSE(other.relay.made);

    std::vector<uint8_t> log;
    ASSERT_TRUE(plat::read_file(data.path() + "vantrell_lan.log", log));
    const std::string text(log.begin(), log.end());
    EXPECT_NE(text.find("relay: a join refused: the password"), std::string::npos) << text;
    EXPECT_NE(text.find("relay: game \"Ashfall Crossing\" for 1 players, made by Mirelle"),
              std::string::npos);
    EXPECT_EQ(text.find("ember-quartz"), std::string::npos) << text;
}

// Checks the ways out of a game that the leaver did not choose: breaking the frame limits, a drop
// request by another player and silence. Slots 0, 1 and 2 follow the order in which the copies
// connect, and the checks by slot number depend on that.
TEST(GameRelay, RuleBreakersAndSilentPlayersAreDropped) {
    test_support::TestDataFolder data;
    RelayHost                    host;
    Copy                         creator(host, kRelayCreate, request(kRelayCreate, "Mirelle", "", 4));
    Copy                         first(host, kRelayJoin, request(kRelayJoin, "Tavish"));
    Copy                         second(host, kRelayJoin, request(kRelayJoin, "Oriel"));
    ASSERT_TRUE(run(host, {&creator, &first, &second}, [&] { return relay_player_count(host.relay) == 3; }));

    // 256 queued turns are allowed, the 257th drops the sender; so does a turn over 16,384 bytes.
    for (int i = 0; i < 256; ++i) {
        send_turn(second, {static_cast<uint8_t>(i)});
    }
    ASSERT_TRUE(run(host, {&creator, &first}, [&] { return host.relay.slots[2].turns.size() == 256; }));
    EXPECT_TRUE(host.relay.slots[2].used);
    send_turn(second, {0});
    ASSERT_TRUE(run(host, {&creator, &first}, [&] { return !host.relay.slots[2].used; }));
    EXPECT_EQ(relay_dropped_names(host.relay), (std::vector<std::string>{"Oriel"}));
    send_turn(first, std::vector<uint8_t>(16385, 1));
    ASSERT_TRUE(run(host, {&creator, &first}, [&] { return !host.relay.slots[1].used; }));
    // Only slot 1's name appears, since the check above already took slot 2's off the list.
    EXPECT_EQ(relay_dropped_names(host.relay), (std::vector<std::string>{"Tavish"}));

    // Drop requests: too short, against oneself, or from a joiner about a player not waited for: ignored.
    Copy third(host, kRelayJoin, request(kRelayJoin, "Brannoch"));
    ASSERT_TRUE(run(host, {&creator, &third}, [&] { return relay_player_count(host.relay) == 2; }));
    // Two slots are free by now, so the test looks up which one the newcomer got.
    const uint32_t brannoch = host.relay.slots[1].used ? 1 : 2;
    // A drop request needs five bytes, a u8 slot and a u32 reason. This one has four.
    net_send_frame(creator.id, kRelayDrop, std::vector<uint8_t>{static_cast<uint8_t>(brannoch), 6, 0, 0});
    PortLanWriter self;
    self.u8(static_cast<uint8_t>(brannoch)).u32(kLeaveDropped);
    net_send_frame(third.id, kRelayDrop, self.data());
    PortLanWriter against_creator;
    against_creator.u8(0).u32(kLeaveDropped);
    net_send_frame(third.id, kRelayDrop, against_creator.data());
    run(
        host, {&creator, &third}, [] { return false; }, 100);
    EXPECT_EQ(relay_player_count(host.relay), 2u);
    // The creator may drop a player whom the game is not waiting for, which a joiner has just been
    // denied.
    PortLanWriter drop;
    drop.u8(static_cast<uint8_t>(brannoch)).u32(0x40000002);
    net_send_frame(creator.id, kRelayDrop, drop.data());
    ASSERT_TRUE(run(host, {&creator}, [&] { return relay_player_count(host.relay) == 1; }));
    EXPECT_TRUE(relay_dropped_names(host.relay).empty());  // another reason than a drop for rule breaking

    // Silence: nobody is dropped before the first step; after it, 120 s without a turn drops the player.
    EXPECT_EQ(host.relay.step, 0u);
    // 200 s is well past the 120 s limit, yet no step has gone out, so the creator stays.
    relay_tick_at(host.relay, host.relay.last_step_ms + 200000);
    EXPECT_EQ(relay_player_count(host.relay), 1u);
    // With one player left, its own turn is enough to complete a step and so to start the silence
    // rule.
    send_turn(creator, {1});
    ASSERT_TRUE(run(host, {&creator}, [&] { return host.relay.step == 1; }));
    // Exact at the border: 119,999 ms after the last step the player stays, and at 120,000 ms it
    // is out.
    relay_tick_at(host.relay, host.relay.last_step_ms + kRelaySilenceMs - 1);
    EXPECT_EQ(relay_player_count(host.relay), 1u);
    relay_tick_at(host.relay, host.relay.last_step_ms + kRelaySilenceMs);
    EXPECT_EQ(relay_player_count(host.relay), 0u);
    EXPECT_TRUE(relay_is_deserted(host.relay));
}

// A copy that never reads fills only its own send buffer: the relay's passes stay short and the others
// keep getting their steps.
TEST(GameRelay, ACopyThatNeverReadsDoesNotStallTheOthers) {
    test_support::TestDataFolder data;
    RelayHost                    host;
    Copy                         creator(host, kRelayCreate, request(kRelayCreate, "Mirelle", "", 3));
    Copy                         first(host, kRelayJoin, request(kRelayJoin, "Tavish"));
    ASSERT_TRUE(run(host, {&creator, &first}, [&] { return relay_player_count(host.relay) == 2; }));
    // The slow copy is a bare socket outside the link layer: nothing ever reads what reaches it.
    plat::Socket slow = plat::socket_open_tcp();
    plat::socket_connect_start(slow, lan_test::loopback(), host.port);
    ASSERT_TRUE(plat::socket_connect_finish(slow, 2000));
    // Close to the limit of 16,384 bytes for a turn but under it, so that size alone drops nobody.
    // A step with three of these carries 48,000 bytes of turns.
    const std::vector<uint8_t> turn(16000, 0x33);
    // Writes a link frame by hand: a u32 length that counts the type byte and the payload, the
    // type, then the payload. A turn of 16,000 bytes has the length 16,001 and takes 16,005 bytes
    // on the wire.
    auto                       send_all = [&](uint8_t type, const std::vector<uint8_t>& payload) {
        PortLanWriter w;
        w.u32(static_cast<uint32_t>(payload.size() + 1)).u8(type).bytes(payload);
        const std::vector<uint8_t>& bytes = w.data();
        size_t                      sent  = 0;
        while (sent < bytes.size()) {
            long n = plat::socket_send(slow, bytes.data() + sent, bytes.size() - sent);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else {
                // The socket took nothing, so the relay gets a pass to read and make room. In a
                // single thread this loop would otherwise wait for ever.
                host.pass();
            }
        }
    };
    send_all(kRelayJoin, request(kRelayJoin, "Oriel"));
    // The slow copy sends all its turns before the others send one, so they queue up in its slot.
    // 240 stays below the 256 the relay allows, and 240 steps come to about 11.5 MB of turns for a
    // socket that is not read.
    const int steps = 240;
    for (int i = 0; i < steps; ++i) {
        send_all(kRelayTurn, turn);
    }
    auto longest = std::chrono::nanoseconds(0);
    int  taken   = 0;
    ASSERT_TRUE(run(
        host, {&creator, &first},
        [&] {
            // One turn of each per poll keeps the two fast copies together, so their queues stay
            // short while the slow copy's is used up.
            if (taken < steps) {
                send_turn(creator, turn);
                send_turn(first, turn);
                ++taken;
            }
            // Times an extra pass of its own, so that the reading and sending done by the test do
            // not count.
            const auto t0 = std::chrono::steady_clock::now();
            host.pass();
            longest = std::max(longest, std::chrono::steady_clock::now() - t0);
            return first.of(kRelayStep).size() == static_cast<size_t>(steps) &&
                   creator.of(kRelayStep).size() == static_cast<size_t>(steps);
        },
        20000));
    // A pass that waited on the slot that never reads would stall until the run's end; the bound is wide
    // so a loaded machine's scheduling never decides it.
    EXPECT_LT(longest, std::chrono::seconds(2));
    EXPECT_TRUE(host.relay.slots[2].used);
    // The slow copy keeps its slot, and what it does not take is held as unsent bytes on its own
    // connection.
    EXPECT_GT(net_unsent_bytes(host.relay.slots[2].connection), 0u);
    plat::socket_close(slow);
}

namespace {

// A state-hash record as a copy sends it in frame 14.
std::vector<uint8_t> hash_record(uint32_t frame, uint32_t seed = 77, uint32_t calls = 5,
                                 std::initializer_list<std::pair<int, uint64_t>> changed = {}) {
    uint64_t domains[6] = {11, 22, 33, 44, 55, 66};
    for (const auto& [domain, value] : changed) {
        domains[domain] = value;
    }
    PortLanWriter w;
    w.u32(frame).u32(seed).u32(calls);
    for (const uint64_t d : domains) {
        w.u64(d);
    }
    return w.take();
}

// Reads the whole file anew at each call. Relays made in one test share the file, so a test that
// wants the lines of one relay notes the size first and cuts there.
std::string lan_log(const test_support::TestDataFolder& data) {
    std::vector<uint8_t> log;
    plat::read_file(data.path() + "vantrell_lan.log", log);
    return std::string(log.begin(), log.end());
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Searching on from at + 1 also counts matches that overlap.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

}  // namespace

// The cases fix the name of each domain index: 0 units, 1 objects, 2 players, 3 map, 4 sprites, 5
// ai. A difference in the seed or in the call count is named "random numbers", once and in front
// of the domains.
TEST(StateHashAgreement, TheDifferenceNamesTheRandomNumbersAndTheDomainsThatDiffer) {
    const std::vector<uint8_t> base = hash_record(120);
    struct Case {
        std::vector<uint8_t> other;
        const char*          text;
    } cases[] = {
        {hash_record(120), ""},
        {hash_record(240), ""},  // the frame number is no difference of the state
        {hash_record(120, 78), "random numbers"},
        {hash_record(120, 77, 6), "random numbers"},
        {hash_record(120, 77, 5, {{0, 1}, {5, 2}}), "units, ai"},
        {hash_record(120, 1, 5, {{1, 9}, {3, 9}, {4, 9}}), "random numbers, objects, map, sprites"},
        {hash_record(120, 77, 5, {{2, 0}}), "players"},
        {std::vector<uint8_t>(base.begin(), base.end() - 1), ""},  // lengths differ
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe_hash_difference(base, c.other), c.text);
    }
    // Records shorter than a whole one are never described, even when they differ.
    const std::vector<uint8_t> a(59, 1), b(59, 2);
    EXPECT_EQ(describe_hash_difference(a, b), "");
}

// A long run with one relay whose counters carry on from part to part, so an added frame shifts
// the numbers expected further down and in the summary line.
TEST(StateHashAgreement, TheRelayComparesEveryFramesRecordsOnceAllHaveSentAndReportsEachPlayerOnce) {
    test_support::TestDataFolder data;
    RelayHost                    host;
    Copy                         creator(host, kRelayCreate, request(kRelayCreate, "Mirelle", "", 3));
    Copy                         first(host, kRelayJoin, request(kRelayJoin, "Tavish"));
    Copy                         second(host, kRelayJoin, request(kRelayJoin, "Oriel"));
    std::vector<Copy*>           all = {&creator, &first, &second};
    ASSERT_TRUE(run(host, all, [&] { return relay_player_count(host.relay) == 3; }));
    const auto send = [&](const Copy& c, const std::vector<uint8_t>& record) {
        net_send_frame(c.id, kRelayStateHash, record);
    };
    // A wait of fixed length, for the places where the test shows that nothing was compared or
    // where late frames have to arrive.
    const auto settle = [&] {
        run(
            host, all, [] { return false; }, 60);
    };

    // Frame 120: all alike. The frame waits until the last record is in.
    send(creator, hash_record(120));
    send(second, hash_record(120));
    settle();
    EXPECT_EQ(host.relay.agreed_count, 0u);
    send(first, hash_record(120));
    ASSERT_TRUE(run(host, all, [&] { return host.relay.agreed_count == 1; }));
    EXPECT_EQ(host.relay.last_compared_frame, 120u);

    // Frames 240 and 360: slot 2 differs; reported once, counted each time.
    for (const uint32_t frame : {240u, 360u}) {
        send(creator, hash_record(frame));
        send(first, hash_record(frame));
        send(second, hash_record(frame, 77, 5, {{3, 1}, {4, 1}}));
    }
    ASSERT_TRUE(run(host, all, [&] { return host.relay.differed_count == 2; }));
    // Frame 480: slot 1 differs in the count of random numbers only; slot 2 is back in step.
    send(creator, hash_record(480));
    send(first, hash_record(480, 77, 6));
    send(second, hash_record(480));
    ASSERT_TRUE(run(host, all, [&] { return host.relay.differed_count == 3; }));
    EXPECT_EQ(host.relay.agreed_count, 1u);
    // One bit for each slot reported so far: bit 1 for slot 1 and bit 2 for slot 2. Slot 2 keeps
    // its bit although it agreed again at frame 480, and that is what holds back a second report.
    EXPECT_EQ(host.relay.reported_mask, 0b110);
    EXPECT_TRUE(host.relay.hashes.empty());

    // A frame 14 shorter than its frame number is ignored; one of another length is a difference that
    // cannot be described.
    net_send_frame(creator.id, kRelayStateHash, std::vector<uint8_t>{1, 2, 3});
    send(creator, hash_record(600));
    send(first, hash_record(600));
    // The first 60 bytes are equal and one more follows. That counts as a difference, but slot 2
    // was reported before, so the log gets no line for frame 600.
    std::vector<uint8_t> longer = hash_record(600);
    longer.push_back(0);
    send(second, longer);
    ASSERT_TRUE(run(host, all, [&] { return host.relay.differed_count == 4; }));

    // A frame some player never reports is given up when a later one completes.
    send(creator, hash_record(720));
    send(first, hash_record(720));
    // Slot 2 never sent frame 720. Once 840 is complete the older frame is dropped without
    // counting as agreed or differed.
    for (Copy* c : all) {
        send(*c, hash_record(840));
    }
    ASSERT_TRUE(run(host, all, [&] { return host.relay.agreed_count == 2; }));
    EXPECT_TRUE(host.relay.hashes.empty());
    EXPECT_EQ(host.relay.last_compared_frame, 840u);

    // The agreed records are handed over once, in the order found, as slot 0 sent them.
    const std::vector<PortRelayAgreedHash> agreed = relay_agreed_hashes(host.relay);
    ASSERT_EQ(agreed.size(), 2u);
    EXPECT_EQ(agreed[0].frame, 120u);
    EXPECT_EQ(agreed[0].record, hash_record(120));
    EXPECT_EQ(agreed[1].frame, 840u);
    EXPECT_TRUE(relay_agreed_hashes(host.relay).empty());

    // No more than four frames wait: the lowest are forgotten.
    for (uint32_t frame = 960; frame <= 960 + 120 * 5; frame += 120) {
        send(creator, hash_record(frame));
    }
    ASSERT_TRUE(run(host, all, [&] { return !host.relay.hashes.empty(); }));
    settle();
    ASSERT_EQ(host.relay.hashes.size(), kRelayKeptHashFrames);
    EXPECT_EQ(host.relay.hashes.begin()->first, 960u + 120 * 2);

    // The only missing record of frame 1680 is the leaver's: the frame is compared only when another
    // record of it arrives afterwards.
    send(creator, hash_record(1680));
    send(first, hash_record(1680));
    settle();
    net_close(second.id);
    // Keeps the destructor from closing the same id again, and the copy leaves the list below so
    // that run no longer reads it.
    second.id = -1;
    all.pop_back();
    ASSERT_TRUE(run(host, all, [&] { return relay_player_count(host.relay) == 2; }));
    EXPECT_EQ(host.relay.agreed_count, 2u);
    // Sends a record the relay has had already. Its arrival is what prompts the comparison, now
    // between the two players left.
    send(first, hash_record(1680));
    ASSERT_TRUE(run(host, all, [&] { return host.relay.agreed_count == 3; }));

    const std::string log = lan_log(data);
    EXPECT_EQ(occurrences(log,
                          "relay: player 2 (Oriel) is out of step with player 0 from frame 240 or before: "
                          "map, sprites\n"),
              1u);
    EXPECT_EQ(occurrences(log, "is out of step"), 2u) << log;
    EXPECT_NE(log.find("relay: player 1 (Tavish) is out of step with player 0 from frame 480 or before: "
                       "random numbers\n"),
              std::string::npos);
    EXPECT_EQ(log.find("from frame 360"), std::string::npos) << "slot 2 was reported at 240 and is not again";
    EXPECT_EQ(log.find("from frame 600"), std::string::npos);
    // Destroyed here by hand so that the summary is in the log while the test can still read it.
    // It counts 120, 840 and 1680 as agreed, and 240, 360, 480 and 600 as differed.
    relay_destroy(host.relay);
    EXPECT_NE(lan_log(data).find("relay: the state hashes agreed at 3 frames and differed at 4\n"),
              std::string::npos);
}

TEST(StateHashAgreement, AgreementsAreLoggedAtTheFirstAndEveryTwentyFifthAndALoneCopyCountsNothing) {
    test_support::TestDataFolder data;
    {
        RelayHost host;
        Copy      creator(host, kRelayCreate, request(kRelayCreate, "Mirelle", "", 2));
        Copy      first(host, kRelayJoin, request(kRelayJoin, "Tavish"));
        ASSERT_TRUE(run(host, {&creator, &first}, [&] { return relay_player_count(host.relay) == 2; }));
        // 3120 / 120 = 26 frames. The log names the first agreement and the one 25 later, which is
        // the 26th, at frame 3120.
        for (uint32_t frame = 120; frame <= 3120; frame += 120) {
            net_send_frame(creator.id, kRelayStateHash, hash_record(frame));
            net_send_frame(first.id, kRelayStateHash, hash_record(frame));
        }
        ASSERT_TRUE(run(host, {&creator, &first}, [&] { return host.relay.agreed_count == 26; }));
        const std::string log = lan_log(data);
        EXPECT_EQ(occurrences(log, "the players agree at frame"), 2u) << log;
        EXPECT_NE(log.find("relay: the players agree at frame 120\n"), std::string::npos);
        EXPECT_NE(log.find("relay: the players agree at frame 3120\n"), std::string::npos);
    }
    // Taken after the first host has gone out of scope, so that its summary line lies before the
    // cut.
    const size_t before = lan_log(data).size();
    {
        RelayHost host;
        Copy      creator(host, kRelayCreate, request(kRelayCreate, "Mirelle", "", 1));
        ASSERT_TRUE(run(host, {&creator}, [&] { return relay_player_count(host.relay) == 1; }));
        net_send_frame(creator.id, kRelayStateHash, hash_record(120));
        net_send_frame(creator.id, kRelayStateHash, hash_record(240));
        // The records of a lone player are still collected to be handed over, but with nobody to
        // compare against neither counter moves, and the relay then ends without a summary line.
        ASSERT_TRUE(run(host, {&creator}, [&] { return host.relay.agreed.size() == 2; }));
        EXPECT_EQ(host.relay.agreed_count, 0u);
        EXPECT_EQ(host.relay.differed_count, 0u);
    }
    const std::string lone = lan_log(data).substr(before);
    EXPECT_EQ(lone.find("state hashes agreed"), std::string::npos) << lone;
    EXPECT_EQ(lone.find("agree at frame"), std::string::npos) << lone;
}

// A relay made as the room makes one for a match: its game number, the match's join token as password, the
// log name "match " and the number. What the room reads of it: made, who plays and whom the game waits for,
// bit 3 of the mode word, the names dropped, deserted; and at its end the summary line.
TEST(GameRelay, ARelayTheRoomMakesForAMatchShowsTheRoomItsGame) {
    test_support::TestDataFolder data;
    RelayHost                    room("t", 0x1234ABCD, "match 3");
    EXPECT_EQ(room.relay.game_number, 0x1234ABCDu);
    Copy creator(room, kRelayCreate, request(kRelayCreate, "Mirelle", "t", 3, 0x1234ABCD));
    ASSERT_TRUE(run(room, {&creator}, [&] { return room.relay.made; }));
    EXPECT_FALSE(relay_is_deserted(room.relay));
    // Has the right game number but no token. Its refusal uses up no slot, so the joiner still
    // becomes player 1.
    Copy stranger(room, kRelayJoin, request(kRelayJoin, "Oriel", "", 3, 0x1234ABCD));
    Copy joiner(room, kRelayJoin, request(kRelayJoin, "Tavish", "t", 3, 0x1234ABCD));
    ASSERT_TRUE(run(room, {&creator, &joiner, &stranger}, [&] {
        return relay_player_count(room.relay) == 2 && !stranger.of(kRelayRefused).empty();
    }));
    EXPECT_EQ(room.relay.refusal_detail, "") << "a wrong token is no other version";

    // Whom the game waits for: nobody until a second has passed since the last step, then every player
    // without a queued turn, as the last status said.
    send_turn(creator, {1});
    send_turn(joiner, {2});
    send_turn(creator, {3});
    // Step 0 takes {1} and {2}. The creator's {3} stays queued, so from here on the game waits for
    // slot 1 alone.
    ASSERT_TRUE(run(room, {&creator, &joiner},
                    [&] { return room.relay.step == 1 && !room.relay.slots[0].turns.empty(); }));
    relay_tick_at(room.relay, room.relay.last_step_ms + 999);
    for (const PortRelayListedPlayer& p : relay_player_list(room.relay)) {
        EXPECT_FALSE(p.waiting) << p.name;
    }
    relay_tick_at(room.relay, room.relay.last_step_ms + 1600);
    const std::vector<PortRelayListedPlayer> listed = relay_player_list(room.relay);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].slot, 0);
    EXPECT_EQ(listed[0].name, "Mirelle");
    EXPECT_FALSE(listed[0].waiting) << "its turn is queued";
    EXPECT_EQ(listed[1].slot, 1);
    EXPECT_EQ(listed[1].name, "Tavish");
    EXPECT_TRUE(listed[1].waiting);

    // A joiner may drop a player the game waits for; the room learns the name.
    Copy third(room, kRelayJoin, request(kRelayJoin, "Oswin", "t", 3, 0x1234ABCD));
    ASSERT_TRUE(run(room, {&creator, &joiner, &third}, [&] { return relay_player_count(room.relay) == 3; }));
    // Puts the clock past a second again, so that slot 1 is still marked as waited for when the
    // request comes in. Without that mark a joiner's drop request is ignored.
    relay_tick_at(room.relay, room.relay.last_step_ms + 2200);
    ASSERT_TRUE(relay_player_list(room.relay)[1].waiting);
    PortLanWriter drop;
    drop.u8(1).u32(kLeaveDropped);
    net_send_frame(third.id, kRelayDrop, drop.data());
    ASSERT_TRUE(run(room, {&creator, &third}, [&] { return !room.relay.slots[1].used; }));
    EXPECT_EQ(relay_dropped_names(room.relay), (std::vector<std::string>{"Tavish"}));
    EXPECT_TRUE(relay_dropped_names(room.relay).empty()) << "handed over once";

    // The creating copy begins the game: bit 3, and no more joins.
    net_send_frame(creator.id, kRelayMode, std::vector<uint8_t>{kModeMadeByCreator | kModeClosed, 0, 0, 0});
    ASSERT_TRUE(run(room, {&creator, &third}, [&] { return (room.relay.game.mode & kModeClosed) != 0; }));
    // It has the right token and only two of the three seats are taken, so kModeClosed is what
    // keeps it out.
    Copy late(room, kRelayJoin, request(kRelayJoin, "Brannoch", "t", 3, 0x1234ABCD));
    ASSERT_TRUE(run(room, {&late}, [&] { return !late.of(kRelayRefused).empty(); }));
    const Frame   refusal = late.of(kRelayRefused)[0];
    PortLanReader refused(refusal.payload);
    EXPECT_EQ(refused.u32(), kRelayFullCode);

    // The room ends the match: every listed player leaves with 0x40000001, nobody counts as dropped, and
    // the relay is deserted.
    for (const PortRelayListedPlayer& p : relay_player_list(room.relay)) {
        relay_leave(room.relay, p.slot, kLeaveMatchEnded);
    }
    EXPECT_TRUE(relay_is_deserted(room.relay));
    EXPECT_TRUE(relay_dropped_names(room.relay).empty());
    // No state hashes were sent in this match, and with both counts at 0 there would be no summary
    // line to check.
    room.relay.agreed_count = 4;  // as the agreement counted them
    relay_destroy(room.relay);
    room.relay.agreed_count = 0;  // the host's own destroy writes no second line

    const std::string log = lan_log(data);
    EXPECT_NE(log.find("match 3: game \"Ashfall Crossing\" for 3 players, made by Mirelle; mode 0x5\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("match 3: a join refused: the password\n"), std::string::npos) << log;
    EXPECT_NE(log.find("match 3: Tavish joins as player 1 from step 0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("match 3: player 0 (Mirelle) out from step 1, reason 0x40000001\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("match 3: the state hashes agreed at 4 frames and differed at 0\n"), std::string::npos)
        << log;
    EXPECT_EQ(occurrences(log, "state hashes agreed"), 1u) << log;
    // A token of one letter occurs in ordinary words, so the search looks for it only between
    // blanks, in quotes or at the end of a line.
    for (const std::string& word : {std::string(" t "), std::string("\"t\""), std::string(": t\n")}) {
        EXPECT_EQ(log.find(word), std::string::npos) << "the join token shows in the log: " << log;
    }
}

// Edges of the first frame and of the frames that follow: a game for nobody admits no joiner; a ping
// answer, a mode word and a leave cut short are acted on with their missing bytes read as 0.
TEST(GameRelay, AGameForNoneAdmitsNoJoinerAndShortFramesReadTheirMissingBytesAsZero) {
    test_support::TestDataFolder data;
    // A limit of 0 acts like 1: the creator is admitted all the same, and the first joiner finds
    // the game full.
    for (const uint32_t players : {0u, 1u}) {
        SCOPED_TRACE(players);
        RelayHost host;
        Copy      creator(host, kRelayCreate, request(kRelayCreate, "Mirelle", "", players));
        ASSERT_TRUE(run(host, {&creator}, [&] { return host.relay.made; }));
        Copy joiner(host, kRelayJoin, request(kRelayJoin, "Tavish"));
        ASSERT_TRUE(run(host, {&creator, &joiner}, [&] { return !joiner.of(kRelayRefused).empty(); }));
        const Frame   refusal = joiner.of(kRelayRefused)[0];
        PortLanReader r(refusal.payload);
        EXPECT_EQ(r.u32(), kRelayFullCode);
        EXPECT_EQ(relay_player_count(host.relay), 1u);

        // Handed over directly, so that the time is the test's choice. The two bytes read as
        // 0x00000010, and the round trip is 0x20010 - 0x10 = 0x20000.
        relay_handle_frame(host.relay, 0, kRelayPingAnswer, {0x10, 0x00}, 0x20010);
        EXPECT_EQ(host.relay.slots[0].round_trip, 0x20000u);
        // The single byte stands for the lowest one of the u32, so the mode becomes 0x0000000C.
        relay_handle_frame(host.relay, 0, kRelayMode, {0x0C}, 0);
        EXPECT_EQ(host.relay.game.mode, 0x0Cu);
        relay_handle_frame(host.relay, 0, kRelayLeave, {0x02}, 0);
        EXPECT_FALSE(host.relay.slots[0].used);
        // The notice is still queued because no tick runs between the leave and this check.
        ASSERT_EQ(host.relay.leave_notices.size(), 1u);
        EXPECT_EQ(host.relay.leave_notices[0].reason, 2u);
    }
}
