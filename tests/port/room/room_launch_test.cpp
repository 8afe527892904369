// Launching a room match in this process: the checks before a start and their texts, the wait for
// browsers' seats, the relay, game number and token, the map frame before the create launch on the copy's
// own link, the join launches once the game is made, the lobby's map files, and the console's start, map
// pictures and settings.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "port/data/port_mutators.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_relay.h"
#include "port/room/port_room.h"
#include "port/room/port_room_launch.h"
#include "port/room/port_room_matches.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_websocket.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/room/room_stage.h"
#include "tests/support/installed_program.h"

namespace {

using room_stage::fake_now;
using room_stage::kDeadlineMs;
using test_support::read_text;

class RoomLaunch : public room_stage::RoomStage {
protected:
    void SetUp() override {
        RoomStage::SetUp();
        ASSERT_TRUE(net_startup());
        use_fake_clock();
        map_ = data_ / "fen.vqm";
        ASSERT_TRUE(plat::write_file_atomic(map_, std::string_view("VQM fen crossing")));
    }
    void TearDown() override {
        pairs_.clear();
        RoomStage::TearDown();
    }
    // A device as admission leaves it: a page (whose messages the page server stand-in keeps) ...
    static PortRoomDevice& put_page(uint32_t id, const char* route = "stream", bool admin = false) {
        PortRoomDevice& device = the_room().devices[id];
        device.id              = id;
        device.connection      = 50 + static_cast<int32_t>(id);
        device.web             = true;
        device.admin           = admin;
        device.name            = "P" + std::to_string(id);
        device.route           = route;
        device.state           = "joined";
        the_room().next_device = std::max(the_room().next_device, id + 1);
        return device;
    }
    // ... or a game copy on a link of its own, whose other end the test reads.
    PortRoomDevice& put_copy(uint32_t id, bool admin = false) {
        pairs_.push_back(std::make_unique<lan_test::LinkPair>());
        PortRoomDevice& device = put_page(id, "install", admin);
        device.web             = false;
        device.connection      = pairs_.back()->accepted;
        return device;
    }
    int32_t        far_end(size_t copy) const { return pairs_[copy]->outgoing; }
    PortRoomMatch& make(const std::string& json) {
        PortJson settings;
        EXPECT_TRUE(json_parse(json, settings)) << json;
        return room_new_match(settings);
    }
    static void send(uint32_t device, const std::string& text) { room_dispatch_message(device, text); }
    // Every frame that reached the far end of a copy's link within a short wait.
    static std::vector<lan_test::Frame> frames_at(int32_t id) {
        std::vector<lan_test::Frame> frames;
        lan_test::poll_until(
            [&] {
                lan_test::Frame f;
                while (net_read_frame(id, f.type, f.payload)) {
                    frames.push_back(std::move(f));
                    f = {};
                }
                return false;
            },
            200);
        return frames;
    }
    static std::string text_of(const lan_test::Frame& f) {
        return std::string(f.payload.begin(), f.payload.end());
    }
    // The texts the page server stand-in was given for a page connection.
    static std::vector<std::string> page_texts(int32_t connection) {
        std::vector<std::string> texts;
        for (const auto& [to, text] : web_sent_texts()) {
            if (to == connection) {
                texts.push_back(text);
            }
        }
        return texts;
    }

    std::string                                      map_;
    std::vector<std::unique_ptr<lan_test::LinkPair>> pairs_;
};

// The first failing check decides, in the order the room makes them, and a refused start leaves the lobby as
// it was.
TEST_F(RoomLaunch, AStartIsRefusedWithTheFirstFailingChecksTextAndTheLobbyKept) {
    struct Case {
        const char* what;
        const char* seats;  // per slot: R ready copy, N not ready copy, C console (not ready), G gone player,
                            // I a page that installs, S a page on "stream", c computer, o open, x closed
        bool        force;
        const char* state;
        bool        readable_map;
        const char* error;  // "" for a start
    };
    const Case cases[] = {
        {"a player and a computer", "Rcoooooo", false, "lobby", true, ""},
        {"one player alone", "Rooooooo", false, "lobby", true, "A match needs two players or more."},
        {"computers only", "ccoooooo", false, "lobby", true, "Nobody is seated."},
        {"an empty match", "oooooooo", false, "lobby", true, "Nobody is seated."},
        {"not in its lobby", "RRoooooo", false, "starting", true, "The match is not in its lobby."},
        {"a player gone", "RGoooooo", false, "lobby", true, "A seat's player has gone."},
        {"a page that installs", "RIoooooo", false, "lobby", true,
         "Not available yet: P2 installs Vantrell."},
        {"a player not ready", "RNoooooo", false, "lobby", true, "P2 is not ready."},
        {"the first seat's check first", "NGoooooo", false, "lobby", true, "P1 is not ready."},
        {"the console is never not ready", "CRoooooo", false, "lobby", true, ""},
        {"force lets everyone", "NNoooooo", true, "lobby", true, ""},
        {"force does not bring back the gone", "NGoooooo", true, "lobby", true, "A seat's player has gone."},
        {"the map unreadable", "RRoooooo", false, "lobby", false, "The map cannot be read: "},
        {"slots that skip", "oRxcoRoo", false, "lobby", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        room_reset();
        pairs_.clear();
        PortRoomMatch& match = make(R"({"name":"Ridge","mapName":"Fen"})");
        match.map            = c.readable_map ? map_ : data_ / "missing.vqm";
        for (uint32_t slot = 0; slot < 8; ++slot) {
            const char      kind   = c.seats[slot];
            const uint32_t  id     = slot + 1;
            PortRoomSeat&   seat   = match.seats[slot];
            PortRoomDevice* device = kind == 'R' || kind == 'N' || kind == 'G' ? &put_copy(id)
                                     : kind == 'C'                             ? &put_copy(id, true)
                                     : kind == 'I'                             ? &put_page(id, "install")
                                     : kind == 'S'                             ? &put_page(id, "stream")
                                                                               : nullptr;
            if (device != nullptr) {
                ASSERT_TRUE(room_sit(*device, match, static_cast<int32_t>(slot)));
                device->ready = kind == 'R';
                device->gone  = kind == 'G';
            } else {
                seat.kind = kind == 'c' ? "computer" : kind == 'x' ? "closed" : "open";
            }
        }
        match.state             = c.state;
        const std::string error = room_start_match(match, c.force);
        const std::string want =
            std::string(c.error) + (c.readable_map ? "" : std::string(data_ / "missing.vqm"));
        EXPECT_EQ(error, std::string(c.error).empty() ? "" : want);
        if (!error.empty()) {
            EXPECT_EQ(match.state, c.state);
            EXPECT_FALSE(match.relay.has_value());
            EXPECT_EQ(match.game_number, 0u);
            for (const auto& [id, device] : the_room().devices) {
                EXPECT_NE(device.state, "playing") << id;
            }
            continue;
        }
        EXPECT_EQ(match.state, "starting");
        EXPECT_NE(match.game_number, 0u);
        ASSERT_TRUE(match.relay.has_value());
        EXPECT_EQ(match.relay->game_number, match.game_number);
        EXPECT_EQ(match.relay->password, match.token);
        EXPECT_EQ(match.relay->log_name, "match 1");
        EXPECT_EQ(match.token.size(), 32u);
        EXPECT_EQ(match.token.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(match.started_at, fake_now());
        EXPECT_FALSE(match.launches_sent);
        // The host is the first seated player; every player plays now.
        for (int slot = 0; slot < 8; ++slot) {
            if (match.seats[slot].kind == "player") {
                EXPECT_EQ(match.host, match.seats[slot].device);
                break;
            }
        }
        for (const PortRoomSeat& seat : match.seats) {
            if (seat.kind == "player") {
                EXPECT_EQ(room_device(seat.device)->state, "playing");
            }
        }
    }
    const std::string log = read_text(data_ / "vantrell_lan.log");
    EXPECT_NE(log.find("room: match 1 (Ridge) launched on Fen; P1 makes the game\n"), std::string::npos)
        << log;
}

// The creating copy reads the map before its launch, on the same link; the join launches go out once the
// game is made, with the relay's game name and statistics, and only once.
TEST_F(RoomLaunch, TheCreatorGetsTheMapThenItsLaunchAndTheOthersJoinOnceTheGameIsMade) {
    PortRoomMatch& match =
        make(R"({"name":"Ridge","mapName":"Fen","type":"ums","speed":"fast","key":7,)"
             R"("speedN":-3,"rules":"vantrell","mode":"koth","modeSettings":"{\"hold\":3}",)"
             R"("modeSeed":-1,"mutators":{"minerals":150,"supply":400}})");
    match.map              = map_;
    PortRoomDevice& host   = put_copy(1);
    PortRoomDevice& joiner = put_copy(2);
    PortRoomDevice& leaver = put_copy(3);
    host.race              = "skor";
    host.handicap          = 80;
    joiner.race            = "aurelic";
    leaver.name            = "Quin";
    ASSERT_TRUE(room_sit(host, match, 1));
    ASSERT_TRUE(room_sit(joiner, match, 4));
    ASSERT_TRUE(room_sit(leaver, match, 6));
    match.seats[2]          = PortRoomSeat{"computer", 0, "velkar", 90, 3, 1};
    match.seats[6].race     = "velkar";
    match.seats[6].handicap = 60;
    match.seats[5].kind     = "closed";
    the_room().port         = 4321;
    // The lobby's map went out before the start; only the start's frames are looked at below.
    room_poll_matches();
    for (size_t copy : {0u, 1u, 2u}) {
        EXPECT_EQ(frames_at(far_end(copy)).size(), 1u) << copy;
    }
    ASSERT_EQ(room_start_match(match, true), "");
    // A player who left after the start is written like a computer in the later launches, still a player.
    room_device_leaves(leaver, "");

    const std::vector<lan_test::Frame> created = frames_at(far_end(0));
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].type, kRoomMapFrame);
    PortLanReader r(created[0].payload);
    EXPECT_EQ(r.text(), "fen.vqm");
    const uint32_t size = r.u32();
    EXPECT_EQ(size, 16u);
    const std::string_view text = "VQM fen crossing";
    EXPECT_EQ(r.bytes(size), std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_FALSE(r.overflow());
    EXPECT_EQ(created[1].type, kRoomMessageFrame);
    const std::string head = R"({"t":"launch","match":1,"role":"create","port":4321,"token":")" +
                             match.token + R"(","game":)" + std::to_string(match.game_number) +
                             R"(,"mapFile":"fen.vqm","mapName":"Fen","type":"ums","speed":"fast","key":7,)"
                             R"("speedN":-3,"rules":"vantrell","mutators":)" +
                             mutators_to_json(match.mutators) +
                             R"(,"mode":"koth","modeSettings":"{\"hold\":3}","modeSeed":4294967295,)";
    const std::string seats =
        R"("seats":[{"slot":1,"kind":"player","race":0,"handicap":80,"name":"P1","colour":-1,"team":0},)"
        R"({"slot":2,"kind":"computer","race":1,"handicap":90,"name":"","colour":3,"team":1},)"
        R"({"slot":4,"kind":"player","race":2,"handicap":100,"name":"P2","colour":-1,"team":0},)";
    const std::string humans = R"(,"colour":-1,"team":0}],"humans":3)";
    EXPECT_EQ(text_of(created[1]), head + R"("race":0,)" + seats +
                                       R"({"slot":6,"kind":"player","race":6,"handicap":100,"name":"Quin")" +
                                       humans + "}");
    EXPECT_EQ(match.mutators.minerals, 150);
    EXPECT_EQ(match.mutators.supply, 400);

    // Nothing for the others until the creating copy made the game in the relay.
    room_poll_matches();
    EXPECT_TRUE(frames_at(far_end(1)).empty());
    match.relay->made            = true;
    match.relay->game.game_name  = "Ridge \"one\"";
    match.relay->game.statistics = "2,4,melee";
    room_poll_matches();
    room_poll_matches();
    EXPECT_TRUE(match.launches_sent);
    const std::vector<lan_test::Frame> joined = frames_at(far_end(1));
    ASSERT_EQ(joined.size(), 1u);
    std::string join_head = head;
    join_head.replace(join_head.find("create"), 6, "join");
    EXPECT_EQ(text_of(joined[0]), join_head + R"("race":2,)" + seats +
                                      R"({"slot":6,"kind":"player","race":1,"handicap":60,"name":"")" +
                                      humans + R"(,"name":"Ridge \"one\"","stats":"2,4,melee"})");
    EXPECT_TRUE(frames_at(far_end(0)).empty());
}

TEST_F(RoomLaunch, AMapOfSixtyFourMebibytesIsSentAndOneByteMoreIsRefused) {
    const std::string exact = data_ / "exact.vqm";
    const std::string over  = data_ / "over.vqm";
    for (const auto& [path, size] : {std::pair{exact, kRoomMapLimit}, std::pair{over, kRoomMapLimit + 1}}) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        ASSERT_EQ(::pwrite(fd, "end", 3, static_cast<off_t>(size - 3)), 3);
        ::close(fd);
    }
    // The copy's end reads raw bytes: a frame this large is more than a link of the program takes in one.
    lan_test::LinkPair raw(kListenRaw);
    PortRoomMatch&     match = make(R"({"players":2})");
    PortRoomDevice&    a     = put_copy(1);
    PortRoomDevice&    b     = put_copy(2);
    a.connection             = raw.outgoing;
    ASSERT_TRUE(room_sit(a, match, 0));
    ASSERT_TRUE(room_sit(b, match, 1));
    match.map = over;
    EXPECT_EQ(room_start_match(match, true), "The map cannot be read: " + over);
    EXPECT_EQ(match.state, "lobby");
    match.map = exact;
    ASSERT_EQ(room_start_match(match, true), "");
    const size_t         frame = 5 + std::string("exact.vqm").size() + 1 + 4 + kRoomMapLimit;
    std::vector<uint8_t> got;
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            net_take_raw(raw.accepted, got);
            return got.size() > frame + 5;
        },
        kDeadlineMs))
        << got.size();
    PortLanReader r(got);
    EXPECT_EQ(r.u32(), frame - 4);
    EXPECT_EQ(r.u8(), kRoomMapFrame);
    EXPECT_EQ(r.text(), "exact.vqm");
    EXPECT_EQ(r.u32(), kRoomMapLimit);
    EXPECT_EQ(std::string(got.begin() + static_cast<long>(frame) - 3, got.begin() + static_cast<long>(frame)),
              "end");
    EXPECT_EQ(got[frame + 4], kRoomMessageFrame);
}

// A lobby's seated copies get its map once, again after it changes; the console and a map that does not read
// get none.
TEST_F(RoomLaunch, ALobbySendsItsMapToEachSeatedCopyOncePerMap) {
    PortRoomMatch&  match   = make(R"({"players":3})");
    PortRoomDevice& console = put_copy(1, true);
    PortRoomDevice& a       = put_copy(2);
    PortRoomDevice& b       = put_copy(3);
    ASSERT_TRUE(room_sit(console, match, 0));
    ASSERT_TRUE(room_sit(a, match, 1));
    room_poll_matches();
    EXPECT_TRUE(frames_at(far_end(1)).empty());  // no map yet
    match.map = data_ / "missing.vqm";
    room_poll_matches();
    EXPECT_TRUE(frames_at(far_end(1)).empty());
    EXPECT_EQ(a.map_sent, "");
    match.map = map_;
    room_poll_matches();
    room_poll_matches();
    ASSERT_TRUE(room_sit(b, match, 2));
    room_poll_matches();
    EXPECT_TRUE(frames_at(far_end(0)).empty());
    for (size_t copy : {1u, 2u}) {
        const std::vector<lan_test::Frame> got = frames_at(far_end(copy));
        ASSERT_EQ(got.size(), 1u) << copy;
        EXPECT_EQ(got[0].type, kRoomMapFrame);
    }
    const std::string other = data_ / "moor.vqm";
    ASSERT_TRUE(plat::write_file_atomic(other, std::string_view("moor")));
    send(1, R"({"t":"match","match":1,"map":")" + other + R"("})");
    room_poll_matches();
    const std::vector<lan_test::Frame> got = frames_at(far_end(1));
    ASSERT_EQ(got.size(), 1u);
    PortLanReader r(got[0].payload);
    EXPECT_EQ(r.text(), "moor.vqm");
    EXPECT_EQ(a.map_sent, other);
    // A match that started sends no lobby maps.
    match.state = "starting";
    match.map   = map_;
    room_poll_matches();
    EXPECT_TRUE(frames_at(far_end(1)).empty());
}

// A browser on "stream" holds the start until its seat on this machine is in; after 30 s the start gives up
// and the console hears why.
TEST_F(RoomLaunch, AStartWithABrowsersSeatWaitsThenGivesUpAfterThirtySeconds) {
    PortRoomDevice& console = put_page(1, "install", true);
    PortRoomMatch&  match   = make(R"({"players":2})");
    match.map               = map_;
    PortRoomDevice& copy    = put_copy(2);
    PortRoomDevice& page    = put_page(3, "stream");
    ASSERT_TRUE(room_sit(copy, match, 0));
    ASSERT_TRUE(room_sit(page, match, 1));
    send(console.id, R"({"t":"start","match":1,"force":true})");
    EXPECT_EQ(match.state, "lobby");
    EXPECT_EQ(match.start_pending_since, fake_now());
    EXPECT_TRUE(match.pending_force);
    EXPECT_EQ(match.asker, console.id);
    EXPECT_TRUE(page_texts(console.connection).empty());
    // Asked again while it waits: the wait keeps its first time.
    fake_now() += 10000;
    send(console.id, R"({"t":"start","match":1,"force":true})");
    EXPECT_EQ(match.start_pending_since, fake_now() - 10000);
    fake_now() += 20000;
    room_poll_matches();
    EXPECT_NE(match.start_pending_since, 0u);
    fake_now() += 1;
    room_poll_matches();
    EXPECT_EQ(match.start_pending_since, 0u);
    EXPECT_EQ(match.state, "lobby");
    EXPECT_FALSE(match.relay.has_value());
    EXPECT_EQ(page_texts(console.connection),
              std::vector<std::string>{
                  R"({"t":"error","text":"A browser's seat on this machine did not start."})"});
    const std::string log = read_text(data_ / "vantrell_lan.log");
    EXPECT_NE(log.find("room: match 1 starts once its browsers' seats on this machine are in\n"),
              std::string::npos)
        << log;
}

// The console's start answers only a refusal; its map pictures are taken only for the match's map.
TEST_F(RoomLaunch, TheConsolesStartAnswersARefusalAndItsMapPicturesCountUp) {
    PortRoomDevice& console = put_copy(1, true);
    PortRoomMatch&  match   = make(R"({"players":2})");
    match.map               = map_;
    PortRoomDevice& copy    = put_copy(2);
    ASSERT_TRUE(room_sit(copy, match, 0));
    send(console.id, R"({"t":"start","match":1})");
    send(console.id, R"({"t":"start","match":9})");
    std::vector<lan_test::Frame> heard = frames_at(far_end(0));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(text_of(heard[0]), R"({"t":"error","text":"P2 is not ready."})");
    ASSERT_TRUE(room_sit(console, match, 1));
    copy.ready = true;
    // Only the boolean true forces; the console itself is never waited for.
    send(console.id, R"({"t":"start","match":1,"force":"yes"})");
    EXPECT_EQ(match.state, "starting");
    EXPECT_EQ(match.asker, console.id);
    EXPECT_TRUE(frames_at(far_end(0)).empty());
    // A match's mutators from the console, held to their ranges; anything but an object keeps them.
    send(console.id, R"({"t":"match","match":1,"mutators":{"minerals":250,"workers":-5}})");
    PortMutators wanted = normalise_mutators(PortMutators{250, 100, 50, 0, 200, -5});
    EXPECT_EQ(match.mutators, wanted);
    send(console.id, R"({"t":"match","match":1,"mutators":"classic"})");
    EXPECT_EQ(match.mutators, wanted);

    struct Case {
        const char* what;
        std::string message;
        const char* pic;
        const char* starts;
    };
    // "QUJD" is "ABC"; a stray "=" and blanks are skipped.
    const Case cases[] = {
        {"the first picture",
         R"({"t":"mappic","match":1,"map":")" + map_ + R"(","png":"QU JD=","starts":[[1,2]]})",
         "/maps/1.png?v=1", "[[1,2]]"},
        {"another map's picture",
         R"({"t":"mappic","match":1,"map":"/maps/old.vqm","png":"QUJD","starts":[]})", "/maps/1.png?v=1",
         "[[1,2]]"},
        {"no picture", R"({"t":"mappic","match":1,"map":")" + map_ + R"(","png":"==","starts":[]})",
         "/maps/1.png?v=1", "[[1,2]]"},
        {"starts not a list", R"({"t":"mappic","match":1,"map":")" + map_ + R"(","png":"QUJD","starts":{}})",
         "/maps/1.png?v=1", "[[1,2]]"},
        {"the second picture", R"({"t":"mappic","match":1,"map":")" + map_ + R"(","png":"QUJD","starts":[]})",
         "/maps/1.png?v=2", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        the_room().changed = false;
        send(console.id, c.message);
        EXPECT_EQ(match.pic, c.pic);
        EXPECT_EQ(match.pic_starts, c.starts);
        EXPECT_TRUE(the_room().changed);
    }
    const auto& served = web_published();
    ASSERT_EQ(served.count("/maps/1.png"), 1u);
    EXPECT_EQ(served.at("/maps/1.png").type, "image/png");
    ASSERT_TRUE(served.at("/maps/1.png").bytes);
    EXPECT_EQ(*served.at("/maps/1.png").bytes, (std::vector<uint8_t>{'A', 'B', 'C'}));
    // The console moves the match to another map: a picture of the old one that comes after is stale.
    send(console.id, R"({"t":"match","match":1,"map":"/maps/moor.vqm"})");
    send(console.id, R"({"t":"mappic","match":1,"map":")" + map_ + R"(","png":"QUJD","starts":[]})");
    EXPECT_EQ(match.pic, "");
    EXPECT_EQ(match.pic_counter, 2u);
}

// New settings from the console are kept as given and written; a text that is no JSON object changes nothing.
TEST_F(RoomLaunch, TheConsolesSettingsAreKeptWrittenAndNameTheRoom) {
    put_page(1, "install", true);
    const std::string path = data_ / "lanroom.json";
    const std::string raw  = R"({"name":"Ember Den","password":false,"browserFiles":"Never"})";
    struct Case {
        const char* what;
        std::string message;
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"new settings", R"({"t":"settings","raw":)" + json_quote(raw) + "}", "Ember Den", raw},
        {"no JSON", R"({"t":"settings","raw":"{\"name\":"})", "Ember Den", raw},
        {"no object", R"({"t":"settings","raw":"[1]"})", "Ember Den", raw},
        {"not a text", R"({"t":"settings","raw":{"name":"Ash"}})", "Ember Den", raw},
        {"a room without a name keeps its own", R"({"t":"settings","raw":"{\"watch\":true}"})", "Ember Den",
         R"({"watch":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        send(1, c.message);
        EXPECT_EQ(the_room().name, c.name);
        EXPECT_EQ(read_text(path), c.file);
        EXPECT_EQ(the_room().settings.text, c.file);
    }
    // Nothing was answered.
    EXPECT_TRUE(page_texts(51).empty());
}

}  // namespace
