// The watchers' feed in the room run in this process: scripted uploaders and watchers on real links send
// feed blocks as copies would, and read what the room passes on.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat_feed.h"
#include "port/replay/port_replay.h"
#include "port/room/port_room.h"
#include "port/room/port_room_admission.h"
#include "port/room/port_room_feed.h"
#include "port/room/port_room_matches.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_replays.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/port/room/room_stage.h"
#include "tests/support/installed_program.h"

namespace {

using room_stage::kDeadlineMs;

// Holds the test's own end of one connection and the number the room gave that device. The
// defaults -1 and 0 mean not connected and not admitted yet; device() waits until the number is no
// longer 0.
struct Client {
    int32_t  link = -1;
    uint32_t id   = 0;
};

// The defaults make a block the room accepts; a header one byte short or a magic of 0 makes one it
// refuses. The type byte and the match number fill the first 5 bytes, which is why a test that
// compares the rest starts at offset 5.
std::vector<uint8_t> beginning(uint32_t match, size_t header = kFeedHeaderBytes, size_t map = 3,
                               uint32_t magic = kFeedMagicOwn) {
    PortLanWriter w;
    w.u8(kFeedBeginning).u32(match).u32(magic);
    payload_put_blob(w, std::vector<uint8_t>(header, 0x22));
    payload_put_blob(w, std::vector<uint8_t>(map, 0x33));
    // The third blob is written for both forms, with one byte in the own form and none in the
    // classic one, so the block has the same parts either way.
    payload_put_blob(w, magic == kFeedMagicOwn ? std::vector<uint8_t>{'x'} : std::vector<uint8_t>{});
    return w.take();
}
// The offset is the number of command bytes sent before this block, and the frame is the one
// reached after it. After {1, 2, 3} at offset 0 the next block must say 3; another offset is a gap
// the room refuses.
std::vector<uint8_t> commands(uint32_t match, uint32_t offset, uint32_t frame,
                              const std::vector<uint8_t>& b) {
    PortLanWriter w;
    w.u8(kFeedCommands).u32(match).u32(offset).u32(frame).u32(static_cast<uint32_t>(b.size())).bytes(b);
    return w.take();
}
// The total is the count of command bytes the seat recorded. The own form ends with the blob END!,
// which the replay tests look for as the last four bytes of the written file.
std::vector<uint8_t> end_block(uint32_t match, uint32_t frame, uint32_t total,
                               uint32_t magic = kFeedMagicOwn) {
    PortLanWriter w;
    w.u8(kFeedEnd).u32(match).u32(frame).u32(total).u32(magic);
    payload_put_blob(w, std::vector<uint8_t>(kFeedHeaderBytes, 0x44));
    payload_put_blob(
        w, magic == kFeedMagicOwn ? std::vector<uint8_t>{'E', 'N', 'D', '!'} : std::vector<uint8_t>{});
    return w.take();
}
// Makes 60 bytes, the frame number and then 56 bytes of one value, so two records of the same
// frame match exactly when their fill is the same.
std::vector<uint8_t> hash_record(uint32_t frame, uint8_t fill) {
    PortLanWriter w;
    w.u32(frame);
    std::vector<uint8_t> rest(56, fill);
    w.bytes(rest);
    return w.take();
}
// The record must begin with its frame number, as hash_record() writes it, because no frame is
// written separately here.
std::vector<uint8_t> state_check(uint32_t match, const std::vector<uint8_t>& record) {
    PortLanWriter w;
    w.u8(4).u32(match).bytes(record);
    return w.take();
}

// Command bytes as a copy records them: frame blocks of a frame number and a size byte, then that many bytes.
std::vector<uint8_t> frame_blocks(const std::vector<std::pair<uint32_t, uint8_t>>& blocks) {
    PortLanWriter w;
    for (const auto& [frame, size] : blocks) {
        // A block takes 5 bytes more than its size, so one of 10 takes 15. The content is the low
        // byte of the frame number, which makes bytes from a wrong place show up in a comparison.
        w.u32(frame).u8(size).bytes(std::vector<uint8_t>(size, static_cast<uint8_t>(frame)));
    }
    return w.take();
}

// A long match's command bytes, at least `bytes` of them: a block of 250 bytes a frame, and every fifth frame
// a second block of 100, as a frame with many commands fills; where each frame's first block starts.
struct LongRecord {
    std::vector<uint8_t> bytes;
    std::set<size_t>     frame_starts;
    uint32_t             last_frame = 0;
};
// Goes on until the size is reached, so the result can be longer than asked by part of a frame. A
// plain frame adds 255 bytes, a fifth one 255 + 105 = 360.
LongRecord long_record(size_t bytes) {
    LongRecord record;
    while (record.bytes.size() < bytes) {
        const uint32_t frame = ++record.last_frame;
        // Noted once per frame, before its blocks are added. The start of a fifth frame's second
        // block is left out on purpose: a part that ended there would split the frame, and the
        // test must see that as an error.
        record.frame_starts.insert(record.bytes.size());
        const std::vector<uint8_t> blocks =
            frame % 5 == 0 ? frame_blocks({{frame, 250}, {frame, 100}}) : frame_blocks({{frame, 250}});
        record.bytes.insert(record.bytes.end(), blocks.begin(), blocks.end());
    }
    return record;
}

// Runs the real room in this process with one live match. Tests join devices over loopback links,
// send blocks with upload(), let the room pass, and read what arrived with received() or drain().
// The clock is the stage's fake one, so delays and stalls move when a test moves them.
class RoomFeed : public room_stage::RoomStage {
protected:
    void SetUp() override {
        RoomStage::SetUp();
        use_fake_clock();
        ASSERT_EQ(room_start(), -1);
        // The password is switched off so that the scripted hellos, which carry none, are let in.
        // The parsed settings and their text are set together to keep the two in agreement.
        RoomSettings open;
        ASSERT_TRUE(json_parse(R"({"password":false})", open.json));
        open.text           = R"({"password":false})";
        the_room().settings = std::move(open);
        PortJson settings;
        ASSERT_TRUE(json_parse(R"({"name":"Fen Skirmish"})", settings));
        match_        = room_new_match(settings).number;
        // Set by hand instead of going through the lobby and a start, since these tests are about
        // the feed alone.
        match().state = "live";
    }
    // The links close before the room stops, and both before the stage they run on is taken down.
    void TearDown() override {
        for (const Client& c : clients_) {
            net_close(c.link);
        }
        room_stop();
        RoomStage::TearDown();
    }
    // Takes the first match of the room, which is the fixture's own while it is the one match
    // there. Tests that make further matches look them up by number instead.
    static PortRoomMatch& match() { return the_room().matches.begin()->second; }

    // The room passes before each check, so the condition sees the effect of at least one pass.
    // The result is false if the deadline comes first, and the caller has to assert it.
    static bool passes_until(const std::function<bool()>& done) {
        return lan_test::poll_until(
            [&] {
                room_pass();
                return done();
            },
            kDeadlineMs);
    }
    // A device in the room: a player of the match, a watcher of it, or neither.
    Client device(const std::string& name, const char* role) {
        // The hello goes through the room's own admission, but the role is then written straight
        // into the room's state. Names must differ within a test, because the new device is found
        // by its name.
        Client c;
        c.link = net_connect(lan_test::loopback(), port_, 2000);
        EXPECT_GE(c.link, 0);
        const std::string hello =
            R"({"t":"hello","name":")" + name + R"(","version":"Vantrell-v0.7.3-beta","sim":24})";
        net_send_frame(c.link, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(hello.data()),
                       hello.size());
        EXPECT_TRUE(passes_until([&] {
            // A device has an empty state until the room has dealt with its hello, so the wait
            // also asks for a state; otherwise the role set below could be overwritten by the
            // admission.
            for (const auto& [number, d] : the_room().devices) {
                if (d.name == name && !d.state.empty()) {
                    c.id = number;
                }
            }
            return c.id != 0;
        }));
        PortRoomDevice& d = *room_device(c.id);
        // Compared as a string because role is a plain character pointer, and comparing pointers
        // would compare addresses.
        if (std::string(role) == "player") {
            d.state = "playing";
            d.match = match_;
        } else if (std::string(role) == "watcher") {
            d.state = "watching";
            d.match = match_;
            // Being in the watching state is not enough: the match keeps its own list of watchers,
            // and both have to name the device.
            match().watchers.push_back(c.id);
        }
        clients_.push_back(c);
        // Discards the messages the hello brought. No pass has run since the role was set, so a
        // watcher's feed starts after this point and a test can still change the device, for
        // instance to a host copy, before its first block.
        drain(c);
        return c;
    }
    // Sends the blocks and passes the room until it took them: a race message of the test's own closes
    // them, as the room takes a device's frames in order.
    void upload(const Client& c, const std::vector<std::vector<uint8_t>>& blocks) {
        // This runs passes of the room, so watchers may already be sent something before it
        // returns. The assertion inside leaves this function alone when it fails; the test itself
        // goes on.
        for (const std::vector<uint8_t>& b : blocks) {
            net_send_frame(c.link, kRoomFeedFrame, b);
        }
        // The number grows with each upload, so the race name left by an earlier one cannot end
        // this wait too soon.
        const std::string mark = "mark" + std::to_string(++marks_);
        const std::string text = R"({"t":"race","race":")" + mark + "\"}";
        net_send_frame(c.link, kRoomMessageFrame, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        ASSERT_TRUE(passes_until([&] {
            const PortRoomDevice* d = room_device(c.id);
            // A device the room has removed will not take the mark any more, so its absence ends
            // the wait as well.
            return d == nullptr || d->race == mark;
        }));
    }
    // The feed blocks the device got so far (its room messages dropped).
    static std::vector<std::vector<uint8_t>> drain(const Client& c) {
        // Polls the links but does not pass the room, so it shows what was already sent.
        // Everything waiting is read, and room messages are lost to later readers.
        std::vector<std::vector<uint8_t>> got;
        lan_test::Frame                   f;
        net_poll();
        while (net_read_frame(c.link, f.type, f.payload)) {
            if (f.type == kRoomFeedFrame) {
                got.push_back(f.payload);
            }
        }
        return got;
    }
    // Passes the room once and waits until this many feed blocks reached the device.
    std::vector<std::vector<uint8_t>> received(const Client& c, size_t count) {
        // The waiting is done by drain(), which moves bytes but produces none, so the blocks must
        // come from a pass or an upload made before. It can return more than the count asked for,
        // which is why tests check the size, and on a timeout it returns what came after recording
        // the failure.
        std::vector<std::vector<uint8_t>> got;
        EXPECT_TRUE(lan_test::poll_until(
            [&] {
                for (std::vector<uint8_t>& b : drain(c)) {
                    got.push_back(std::move(b));
                }
                return got.size() >= count;
            },
            kDeadlineMs))
            << got.size() << " of " << count;
        return got;
    }
    std::string   lan_log() const { return test_support::read_text(data_ / "vantrell_lan.log"); }
    // Tests use the count rather than a plain search because many of them must show that a line
    // was written once and not again.
    static size_t count_of(const std::string& text, const std::string& line) {
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
            ++n;
        }
        return n;
    }

    uint32_t            match_ = 0;
    uint32_t            marks_ = 0;
    // Kept so that TearDown() can close the links, also when a test stops early at a failed
    // assertion.
    std::vector<Client> clients_;
};

// Both cases run in the fixture's one match, so the flag and the feeds are reset between them, the
// log is read from where the case began, and the players get new names because the earlier ones
// are still in the room.
TEST_F(RoomFeed, TheSeatsRecordsAreComparedAndAFirstDifferenceIsLoggedOnce) {
    struct Case {
        const char*          name;
        std::vector<uint8_t> second_of_bo;  // Ann's second block is {5, 6, 7}
        bool                 differ;
    };
    const std::vector<Case> cases = {
        {"identical records", {5, 6, 7}, false},
        {"one byte differs", {5, 9, 7}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = lan_log();
        match().records_differ   = false;
        match().feeds.clear();
        const std::string ann_name = std::string("Ann") + (c.differ ? "2" : "1");
        const Client      ann      = device(ann_name, "player");
        const Client      bo       = device(std::string("Bo") + (c.differ ? "2" : "1"), "player");
        upload(ann,
               {beginning(match_), commands(match_, 0, 8, {1, 2, 3, 4}), commands(match_, 4, 16, {5, 6, 7})});
        upload(bo, {beginning(match_), commands(match_, 0, 8, {1, 2, 3, 4}),
                    commands(match_, 4, 16, c.second_of_bo), commands(match_, 7, 24, {8})});
        // Until here Bo's record is one byte longer than Ann's, and that byte has nothing to be
        // compared with. It then turns out equal, and after an earlier difference it must not
        // bring a second log line.
        upload(ann, {commands(match_, 7, 24, {8})});
        const std::string log = lan_log().substr(before.size());
        EXPECT_EQ(count_of(log, "the seats' records differ"), c.differ ? 1u : 0u) << log;
        if (c.differ) {
            // Bytes 0 to 3 are equal. The log names 4, where the differing block begins, although
            // the byte that differs, 9 against 6, is at offset 5.
            EXPECT_NE(
                log.find("match " + std::to_string(match_) + ": the seats' records differ after byte 4\n"),
                std::string::npos)
                << log;
        }
        EXPECT_EQ(match().records_differ, c.differ);
        // A difference is reported but does not stop the recording: all 4 + 3 + 1 bytes are kept.
        EXPECT_EQ(match().feeds[ann.id].commands.size(), 8u);
    }
}

TEST_F(RoomFeed, BlocksThatDoNotFitAreLoggedAndDropped) {
    const Client ann = device("Ann", "player");
    // Four refusals in one upload: commands with no beginning to belong to, a header one byte
    // short, a magic of 0, and an unknown match. None of them may leave a beginning or make Ann
    // the source.
    upload(ann, {commands(match_, 0, 8, {1}),  // before any beginning
                 beginning(match_, kFeedHeaderBytes - 1), beginning(match_, kFeedHeaderBytes, 0),
                 beginning(match_ + 50)});  // a match the room does not have
    EXPECT_TRUE(match().feeds[ann.id].beginning.empty());
    EXPECT_EQ(match().feed_source, 0u);
    // The block at 3 would leave a gap after 0 bytes and is dropped, yet the feed stays usable:
    // the next block, at 0, is taken.
    upload(ann, {beginning(match_), commands(match_, 3, 8, {1}), commands(match_, 0, 8, {1, 2})});
    EXPECT_EQ(match().feeds[ann.id].commands, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(match().feed_source, ann.id);
    const std::string log = lan_log();
    // The two are the short header and the magic of 0; the block for the unknown match is not
    // among them.
    EXPECT_EQ(count_of(log, "Ann's feed began malformed, and is not kept\n"), 2u) << log;
    // Offset 0 is the right place for a first block, so this line comes from the commands sent
    // before any beginning, not from a wrong offset.
    EXPECT_EQ(count_of(log, "Ann's feed at 0, where 0 were expected\n"), 1u) << log;
    EXPECT_EQ(count_of(log, "Ann's feed at 3, where 0 were expected\n"), 1u) << log;
}

// All the commands are uploaded before any watcher joins, so each watcher is late. Every case adds
// a new one to the same match, which also shows that serving one takes nothing from the next.
TEST_F(RoomFeed, ALateWatcherGetsTheBeginningAndEveryCommandInOnePassWithItsDelay) {
    struct Case {
        const char* delay;  // the room's setting; empty for the host copy
        uint32_t    seconds;
    };
    const std::vector<Case> cases = {{"", 0}, {"5 s", 5}, {"10 s", 10}, {"30 s", 30}, {"1 min", 60}};
    const Client            ann   = device("Ann", "player");
    match().speed_n               = 4;
    upload(ann, {beginning(match_), commands(match_, 0, 8, {1, 2, 3}), commands(match_, 3, 16, {4, 5})});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::string text = std::string(R"({"delay":")") + c.delay + "\"}";
        ASSERT_TRUE(json_parse(text, the_room().settings.json));
        the_room().settings.text           = text;
        const Client watcher               = device("Watcher" + std::to_string(++n), "watcher");
        // Must be set before the pass below, as the delay is written into the beginning and that
        // is sent once. The case with the empty setting is the host copy, which gets 0 seconds.
        room_device(watcher.id)->host_copy = *c.delay == '\0';
        room_pass();
        const std::vector<std::vector<uint8_t>> got = received(watcher, 2);
        ASSERT_EQ(got.size(), 2u);
        PortLanReader r(got[0]);
        EXPECT_EQ(r.u8(), kFeedBeginning);
        EXPECT_EQ(r.u32(), match_);
        EXPECT_EQ(r.u32(), c.seconds);
        EXPECT_EQ(r.u32(), 56u) << "the frame time of speed 4";
        const std::vector<uint8_t> sent = beginning(match_);
        // The room puts two numbers of its own, the delay and the frame time, after the match
        // number. What follows them must equal the seat's block from byte 5 on, past its type byte
        // and match number.
        EXPECT_EQ(r.bytes(r.left()), std::vector<uint8_t>(sent.begin() + 5, sent.end()))
            << "the seat's, unchanged";
        // The seat sent 3 bytes at frame 8 and 2 at frame 16; the watcher gets 5 bytes from offset
        // 0 at frame 16.
        EXPECT_EQ(got[1], commands(match_, 0, 16, {1, 2, 3, 4, 5})) << "every command so far, in one block";
    }
}

// A watcher that comes late to a long match lacks more than one link frame may carry and than the room
// buffers for anyone: it gets the match in parts of whole frames while its link keeps up, each part but the
// last at the frame it already had, and the end after the last part; the match's feed finishes, and its
// replay is written, only then.
TEST_F(RoomFeed, ALateWatcherOfALongMatchTakesItInPartsOfWholeFramesAndTheEndAfterTheLast) {
    const Client ann = device("Ann", "player");
    upload(ann, {beginning(match_)});
    // Six and a half parts, so that at least seven are needed and the last one is not full.
    const LongRecord record = long_record(6 * kRoomFeedPartBytes + kRoomFeedPartBytes / 2);
    const uint32_t   total  = static_cast<uint32_t>(record.bytes.size());
    PortRoomFeed&    feed   = match().feeds[ann.id];
    // Put into the feed directly instead of uploaded, so the frame reached has to be set along
    // with the bytes; the last part carries it.
    feed.commands           = record.bytes;
    feed.frame_reached      = record.last_frame;
    const Client late       = device("Late", "watcher");
    // The last feed ends while the watcher reads nothing: passes of the feed alone, as the room's link poll
    // would take the bytes into this process's end of the link.
    feed.ended     = true;
    // Three frames past the last command, so that the end's frame can be told from the frame of
    // the last part.
    feed.end_frame = record.last_frame + 3;
    for (int i = 0; i < 3; ++i) {
        room_feed_watchers(match_);
        EXPECT_LE(net_unsent_bytes(room_device(late.id)->connection), kRoomFeedBacklogMost);
    }
    // The three calls did not hand over the whole record. The backlog limit stops the sending, and
    // the bytes wait in the feed, not in the link's buffer.
    EXPECT_LT(match().watcher_progress[late.id].sent, total) << "held back while the link is full";
    EXPECT_FALSE(match().watcher_progress[late.id].end_sent);
    EXPECT_FALSE(match().feed_finished) << "the end waits for the watcher";
    EXPECT_TRUE(match().replay_path.empty());

    // It reads, slowly by the room's clock: a watcher that takes its bytes is never let go for the backlog.
    std::vector<std::vector<uint8_t>> got;
    ASSERT_TRUE(lan_test::poll_until(
        [&] {
            for (std::vector<uint8_t>& b : drain(late)) {
                got.push_back(std::move(b));
            }
            if (!got.empty() && got.back()[0] == kFeedEnd) {
                return true;
            }
            // Half the stall limit goes by in each round, so a few rounds together last longer
            // than the limit. The watcher stays because its link takes bytes in between.
            room_stage::fake_now() += kRoomFeedStalledMs / 2;
            room_pass();
            EXPECT_LE(net_unsent_bytes(room_device(late.id)->connection), kRoomFeedBacklogMost);
            return false;
        },
        kDeadlineMs));
    ASSERT_FALSE(room_device(late.id)->gone);
    ASSERT_GE(got.size(), 2u + 7u) << "the beginning, seven parts or more and the end";
    EXPECT_EQ(got.front()[0], kFeedBeginning);
    std::vector<uint8_t> taken;
    // Leaves out the first block, the beginning, and the last, the end. What lies between must all
    // be command parts.
    for (size_t i = 1; i + 1 < got.size(); ++i) {
        SCOPED_TRACE(i);
        PortLanReader r(got[i]);
        ASSERT_EQ(r.u8(), kFeedCommands);
        EXPECT_EQ(r.u32(), match_);
        EXPECT_EQ(r.u32(), taken.size()) << "each part at the offset the last one left";
        const uint32_t frame  = r.u32();
        const uint32_t length = r.u32();
        EXPECT_LE(length, kRoomFeedPartBytes);
        const std::vector<uint8_t> bytes = r.bytes(r.left());
        ASSERT_EQ(bytes.size(), length);
        taken.insert(taken.end(), bytes.begin(), bytes.end());
        const bool last = i + 2 == got.size();
        // The parts before the last carry 0, the frame this watcher started with. It may not play
        // on to a frame whose commands it still lacks.
        EXPECT_EQ(frame, last ? record.last_frame : 0u) << "only the last part moves the watcher's frame";
        // A frame ends where the next one starts, so the set of starts serves as the set of
        // allowed ends. The end of the whole record is not in the set and is tested by itself.
        EXPECT_TRUE(taken.size() == total || record.frame_starts.count(taken.size()) == 1)
            << "a part ends where a frame ends, at " << taken.size();
    }
    EXPECT_EQ(taken, record.bytes);
    // The watcher's end is shorter than the seat's: type, match, end frame and byte total, without
    // the magic, the final header and the extension.
    PortLanWriter end;
    end.u8(kFeedEnd).u32(match_).u32(record.last_frame + 3).u32(total);
    EXPECT_EQ(got.back(), end.data());
    EXPECT_TRUE(match().feed_finished);
    EXPECT_FALSE(match().replay_path.empty());
    // Further passes, to show that neither the end nor the replay is produced a second time.
    for (int i = 0; i < 5; ++i) {
        room_pass();
    }
    EXPECT_TRUE(drain(late).empty()) << "one end, nothing after it";
    EXPECT_EQ(count_of(lan_log(), ": its replay is "), 1u);
}

TEST(RoomFeedParts, APartEndsAfterTheLastWholeFrameThatFits) {
    // Blocks of 15 bytes: frames 1, 2 (two blocks), 3.
    const std::vector<uint8_t> four = frame_blocks({{1, 10}, {2, 10}, {2, 10}, {3, 10}});
    // A block that says 200 bytes where 40 follow.
    std::vector<uint8_t> cut = frame_blocks({{1, 200}});
    cut.resize(5 + 40);
    struct Case {
        const char*          what;
        std::vector<uint8_t> bytes;
        // The first two are input: where the part starts and how many bytes it may have. The
        // result is a position in the record, not a length, so from 15 with 45 bytes allowed it is
        // 60.
        size_t               from, most, end;
    };
    // The blocks end at 15, 30, 45 and 60. With 44 bytes from 0 two blocks fit, but frame 2 goes
    // on to 45, so the part ends at 15. With 20 bytes from 15 not even frame 2 fits, and the part
    // ends at the limit, 15 + 20 = 35; the same happens with unreadable bytes. Without that rule
    // such a part would be empty and the watcher would not get any further.
    const std::vector<Case> cases = {
        {"the rest fits", four, 0, 60, 60},
        {"the rest from the middle fits", four, 15, 45, 60},
        {"nothing left", four, 60, 10, 60},
        {"the last frame does not fit", four, 0, 59, 45},
        {"the limit between two blocks of one frame", four, 0, 44, 15},
        {"the limit inside a frame's second block", four, 0, 40, 15},
        {"from a frame's start", four, 15, 40, 45},
        {"no whole frame fits", four, 15, 20, 35},
        {"bytes that do not read as blocks", cut, 0, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(feed_part_end(c.bytes, c.from, c.most), c.end);
    }
}

// Ann has sent 3 bytes, Bo 1 and Cy 5 when Ann's link closes, so Cy's feed is the one to take
// over.
TEST_F(RoomFeed, WhenTheSourceLeavesTheLiveFeedWithTheMostBytesTakesOver) {
    const Client ann     = device("Ann", "player");
    const Client bo      = device("Bo", "player");
    const Client cy      = device("Cy", "player");
    const Client watcher = device("Watcher", "watcher");
    upload(ann, {beginning(match_), commands(match_, 0, 8, {1, 2, 3})});
    upload(bo, {beginning(match_), commands(match_, 0, 8, {1})});
    upload(cy, {beginning(match_), commands(match_, 0, 16, {1, 2, 3, 4, 5})});
    room_pass();
    // Cy's record is already longer than Ann's here. A longer feed does not displace a source that
    // is still connected.
    EXPECT_EQ(match().feed_source, ann.id) << "the first valid beginning";
    // Takes the beginning and Ann's commands out of the way, so that what is read after the change
    // is new.
    received(watcher, 2);
    net_close(ann.link);
    ASSERT_TRUE(passes_until([&] { return match().feed_source == cy.id; }));
    room_pass();
    const std::vector<std::vector<uint8_t>> got = received(watcher, 1);
    ASSERT_EQ(got.size(), 1u);
    // The watcher has 3 bytes from Ann, so Cy's record is sent from offset 3. It gets neither a
    // second beginning nor the first three bytes again.
    EXPECT_EQ(got[0], commands(match_, 3, 16, {4, 5})) << "the progress kept across the change";
    EXPECT_EQ(count_of(lan_log(), "the watchers' feed goes on from another seat's\n"), 1u);
}

// Bo uploads first and is the source; Ann ends at frame 30 and Bo at 31. The feed is finished when
// the last running record has ended, and the later end frame is the one passed on.
TEST_F(RoomFeed, TheLastEndGoesToEveryWatcherOnceAndLaterBlocksAreIgnored) {
    const Client ann    = device("Ann", "player");
    const Client bo     = device("Bo", "player");
    const Client first  = device("First", "watcher");
    const Client second = device("Second", "watcher");
    upload(bo, {beginning(match_), commands(match_, 0, 8, {1, 2})});
    upload(ann, {beginning(match_), commands(match_, 0, 8, {1, 2}), end_block(match_, 30, 2)});
    room_pass();
    EXPECT_FALSE(match().feed_finished) << "Bo's feed still runs";
    upload(bo, {end_block(match_, 31, 2)});
    room_pass();
    // The second pass would show an end that is sent twice; the sizes checked below allow three
    // blocks: beginning, commands and end.
    room_pass();
    for (const Client& w : {first, second}) {
        const std::vector<std::vector<uint8_t>> got = received(w, 3);
        ASSERT_EQ(got.size(), 3u);
        PortLanWriter want;
        want.u8(kFeedEnd).u32(match_).u32(31).u32(2);
        EXPECT_EQ(got[2], want.data()) << "the end frame of the player who played on longest, and the bytes";
    }
    EXPECT_TRUE(match().feed_finished);
    // The match's replay is that player's too, though both records hold the same commands.
    ASSERT_FALSE(match().replay_path.empty()) << lan_log();
    PortReplayInfo info;
    ASSERT_TRUE(read_replay_info(match().replay_path.c_str(), info, nullptr));
    const uint32_t counted = info.header.frame_count;  // a packed field: copied before it is compared
    EXPECT_EQ(counted, 31u);
    EXPECT_EQ(count_of(lan_log(), "the watchers' feed goes on from another seat's\n"), 0u);
    // The offset 2 is the right one for Ann's record, so the block is refused because the feed has
    // finished and not because of a gap.
    net_send_frame(ann.link, kRoomFeedFrame, commands(match_, 2, 40, {3}));
    for (int i = 0; i < 20; ++i) {
        room_pass();
    }
    EXPECT_EQ(match().feeds[ann.id].commands.size(), 2u);
    EXPECT_TRUE(drain(first).empty());
}

// The watcher's results and the host copy's are counted apart: the watcher agrees at 120 and
// differs at 240 and 360, the copy agrees at 120 and 240.
TEST_F(RoomFeed, WatchersHashesAreHeldAgainstThePlayersAgreedOnes) {
    const Client watcher            = device("Watcher", "watcher");
    const Client host               = device("Host", "watcher");
    room_device(host.id)->host_copy = true;
    // The agreed hashes are written in directly, so no player has to send any. Frame 3000 is there
    // to put 500 out of reach, 2500 frames behind, while 700 is 2300 behind and is kept.
    for (const uint32_t frame : {120u, 240u, 360u, 3000u}) {
        match().agreed_hashes[static_cast<int32_t>(frame)] = hash_record(frame, 1);
    }
    // 500 was never agreed and is more than 2400 behind 3000; 700 is not yet that far behind.
    upload(watcher, {state_check(match_, hash_record(120, 1)), state_check(match_, hash_record(240, 2)),
                     state_check(match_, hash_record(360, 2)), state_check(match_, hash_record(500, 1)),
                     state_check(match_, hash_record(700, 1))});
    upload(host, {state_check(match_, hash_record(120, 1)), state_check(match_, hash_record(240, 1))});
    room_pass();
    EXPECT_EQ(match().watch_agreed, 1u);
    EXPECT_EQ(match().watch_differed, 2u) << "each differing frame counts";
    EXPECT_EQ(match().copy_agreed, 2u);
    EXPECT_EQ(match().copy_differed, 0u);
    EXPECT_EQ(match().watch_hashes.count(500), 0u) << "dropped unchecked";
    EXPECT_EQ(match().watch_hashes.count(700), 1u) << "kept for a later pass";
    const std::string log = lan_log();
    // Two frames differ, but the log has one line, and it names the first of them, 240.
    EXPECT_EQ(count_of(log, "is out of step with the players"), 1u) << log;
    EXPECT_NE(log.find("Watcher, watching, is out of step with the players at frame 240: "),
              std::string::npos)
        << log;
    EXPECT_TRUE(match().feeds.empty()) << "a watcher uploads no record";
}

// The host copy watches its match too, and sends the fights and pictures: a fight goes to the other
// watchers that are being fed, a picture to the consoles alone.
TEST_F(RoomFeed, AFightReachesTheFedWatchersAndAPictureOnlyConsoles) {
    const Client ann               = device("Ann", "player");
    const Client fed               = device("Fed", "watcher");
    const Client console           = device("Console", "none");
    const Client other             = device("Other", "none");
    room_device(console.id)->admin = true;
    // The beginning has to reach the watcher before the fight is sent, because a fight goes to
    // watchers whose feed has begun.
    upload(ann, {beginning(match_)});
    room_pass();
    received(fed, 1);
    const Client host               = device("Host", "watcher");
    room_device(host.id)->host_copy = true;
    PortLanWriter fight;
    fight.u8(6).u32(match_).u32(300).u32(10).u32(20).u32(250);
    PortLanWriter picture;
    picture.u8(5).u32(match_).u8(0).text("Ann").u16(1).u16(1).u32(3).u8(1).u8(2).u8(3);
    upload(host, {fight.data(), picture.data()});
    // Compared as whole lists, so one block too many fails as well. Both are passed on byte for
    // byte as the host copy sent them.
    EXPECT_EQ(received(fed, 1), std::vector<std::vector<uint8_t>>{fight.data()});
    EXPECT_EQ(received(console, 1), std::vector<std::vector<uint8_t>>{picture.data()});
    // The 250 at the end of the fight block is expected back as a score of 2.5.
    EXPECT_FLOAT_EQ(match().fighting_score, 2.5f);
    for (int i = 0; i < 5; ++i) {
        room_pass();
    }
    // The watcher's one fight was read above, so a second one would be caught here. The console is
    // left out because it is meant to get the picture.
    for (const Client& c : {fed, host, other}) {
        for (const std::vector<uint8_t>& b : drain(c)) {
            EXPECT_NE(b[0], 6) << "no fight for the host copy or a device that does not watch";
            EXPECT_NE(b[0], 5) << "no picture for a watcher";
        }
    }
}

// A watcher that stopped reading is let go once its link has taken nothing of the room's backlog for a while,
// instead of the room's memory growing with every pass or the match's end waiting for it.
TEST_F(RoomFeed, AWatcherThatStopsReadingLeavesOnceTooFarBehind) {
    const Client ann   = device("Ann", "player");
    const Client stuck = device("Stuck", "watcher");
    upload(ann, {beginning(match_)});
    PortRoomFeed& feed = match().feeds[ann.id];
    // More than the room may hold unsent for a device, and 8 MiB on top, so that the record cannot
    // be handed over while the link takes nothing.
    feed.commands.assign(kRoomFeedUnsentMost + (8u << 20), 5);
    feed.frame_reached = 8;
    // The feed is run by itself, without a pass that would poll the links and move bytes. This
    // first call fills the backlog, and the stall is timed from here.
    room_feed_watchers(match_);
    feed.commands.push_back(6);
    feed.frame_reached = 16;
    // The room sends what its backlog allows and waits for the link to take some of it, a while.
    room_stage::fake_now() += kRoomFeedStalledMs - 1;
    room_feed_watchers(match_);
    ASSERT_FALSE(room_device(stuck.id)->gone);
    EXPECT_LE(net_unsent_bytes(room_device(stuck.id)->connection), kRoomFeedBacklogMost);
    // This last millisecond completes the stall time. One less kept the device, so the limit
    // itself already counts as too long.
    room_stage::fake_now() += 1;
    room_feed_watchers(match_);
    const PortRoomDevice* gone = room_device(stuck.id);
    // The room may have removed the device already or just marked it as gone; both count as having
    // left.
    EXPECT_TRUE(gone == nullptr || gone->gone);
    EXPECT_NE(lan_log().find("Stuck left the room: it fell too far behind"), std::string::npos) << lan_log();
    const PortRoomDevice* player = room_device(ann.id);
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->gone) << "only the device behind goes";
}

// Characters that have a meaning in paths and control bytes each become one hyphen, while bytes of
// UTF-8 text stay. The folder name follows the same rule, but a name that is empty or has nothing
// except dots and blanks becomes Room: a folder called .. would lead out of the replays' folder.
TEST(RoomReplayNames, FileAndFolderNamesKeepToOneFolderOfTheReplays) {
    struct Case {
        std::string given, file, folder;
    };
    const std::vector<Case> cases = {
        {"Fen: room/1", "Fen- room-1", "Fen- room-1"},
        {"a\\b*c?d\"e<f>g|h", "a-b-c-d-e-f-g-h", "a-b-c-d-e-f-g-h"},
        {std::string("Duel\x01\x1f\xc3\x96", 8), "Duel--\xc3\x96", "Duel--\xc3\x96"},
        {"..", "..", "Room"},
        {" . ", " . ", "Room"},
        {"", "", "Room"},
        {"...x", "...x", "...x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(sanitize_file_name(c.given), c.file);
        EXPECT_EQ(room_replay_folder_name(c.given), c.folder);
    }
}

// Uses the feed fixture for what is left on disk. The fixture's own match stays in the room
// without a feed, beside those the test makes.
class RoomReplay : public RoomFeed {
protected:
    // The replays the room wrote under its folder, by file name.
    std::vector<std::string> replays(const std::string& folder) const {
        std::vector<std::string> names;
        for (const plat::DirEntry& e : plat::list_directory(data_ / ("maps/replays/" + folder))) {
            names.push_back(e.name);
        }
        // A directory listing has no promised order, so the names are sorted to give the same
        // result on every run.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A match's replay once every feed finished: its frame count from the chosen feed, the own form's final
// extension kept and the classic form without one, two matches of one name in two files.
TEST_F(RoomReplay, EveryFinishedMatchLeavesItsReplayInTheRoomsFolder) {
    struct Case {
        const char* name;
        uint32_t    magic;
        bool        ends;  // else its copy leaves before the end
        uint32_t    frames;
    };
    const std::vector<Case> cases = {
        {"own form, ended", kFeedMagicOwn, true, 90},
        {"classic form, ended", kFeedMagicClassic, true, 90},
        {"own form, abandoned", kFeedMagicOwn, false, 24},
    };
    // The colon and the slash become hyphens, which gives the folder Fen- room-1 looked for below.
    the_room().name = "Fen: room/1";
    PortJson settings;
    ASSERT_TRUE(json_parse(R"({"name":"Duel"})", settings));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortRoomMatch& m           = room_new_match(settings);
        m.state                    = "live";
        // The number is kept because the match is looked up afresh after the passes, when the room
        // might have dropped it.
        const uint32_t number      = m.number;
        const Client   ann         = device("Ann" + std::to_string(++n), "none");
        // The player role of device() would put Ann into the fixture's match, so she joins without
        // a role and is tied to the new match here.
        room_device(ann.id)->match = number;
        upload(ann, {beginning(number, kFeedHeaderBytes, 3, c.magic), commands(number, 0, 16, {1, 2, 3}),
                     commands(number, 3, 24, {4})});
        if (c.ends) {
            // The end states 90 frames though the commands stop at 24, and the replay must then
            // count 90. Without an end the last frame reached, 24, is all the room knows, and that
            // is the count expected.
            upload(ann, {end_block(number, c.frames, 4, c.magic)});
        } else {
            net_close(ann.link);
        }
        // A match that has disappeared also stops the wait, so the test fails at the check below
        // at once and not at the deadline.
        ASSERT_TRUE(
            passes_until([&] { return room_match(number) == nullptr || room_match(number)->feed_finished; }));
        PortRoomMatch* done = room_match(number);
        ASSERT_NE(done, nullptr);
        ASSERT_FALSE(done->replay_path.empty()) << lan_log();
        // Looking backwards from position 0 tests whether the path starts with this text. The rest
        // of the name is left open, as it is what tells apart the replays of matches with one
        // name.
        EXPECT_EQ(done->replay_path.rfind(data_ / "maps/replays/Fen- room-1/Duel ", 0), 0u)
            << done->replay_path;
        PortReplayInfo info;
        ASSERT_TRUE(read_replay_info(done->replay_path.c_str(), info, nullptr));
        const uint32_t counted = info.header.frame_count;  // a packed field: copied before it is compared
        EXPECT_EQ(counted, c.frames);
        EXPECT_EQ(info.own, c.magic == kFeedMagicOwn);
        std::vector<uint8_t> file;
        ASSERT_TRUE(plat::read_file(done->replay_path, file));
        const std::string tail(file.end() - 4, file.end());
        // Two cases lack the extension for different reasons: the classic end carries an empty
        // blob, and the abandoned match had no end block at all.
        EXPECT_EQ(tail == "END!", c.magic == kFeedMagicOwn && c.ends)
            << "the end's extension, last in the file";
        EXPECT_NE(lan_log().find(": its replay is " + done->replay_path + " (" + std::to_string(c.frames) +
                                 " frames)"),
                  std::string::npos);
    }
    // All three matches are called Duel, so a replay written over another would leave fewer files
    // than cases.
    EXPECT_EQ(replays("Fen- room-1").size(), cases.size()) << "one file each, none replaced";
}

}  // namespace
