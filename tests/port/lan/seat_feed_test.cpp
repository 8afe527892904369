// A copy's upload of its match record, as the room's end of a loopback link receives it: the recorder's
// stream and the replay writer's parts are the test's own, so each case says exactly which bytes may go.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "port/lan/port_seat_feed.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/data_folder.h"
#include "tests/support/installed_program.h"

namespace {

// A frame block of the command stream: frame, size byte, commands.
std::vector<uint8_t> frame_block(uint32_t frame, std::vector<uint8_t> commands, int size_byte = -1) {
    // A size_byte of -1 writes the true count of commands, and zero or more is written as given,
    // so a case can make a size byte that disagrees with its block. Frame 2 with commands {0, 4,
    // 4} becomes 4 + 1 + 3 = 8 bytes.
    PortLanWriter w;
    w.u32(frame).u8(static_cast<uint8_t>(size_byte >= 0 ? size_byte : static_cast<int>(commands.size())));
    w.bytes(commands);
    return w.take();
}

// Stands in for the recorder and the replay writer behind the upload. The answers come from public
// fields, so a test can change them between two steps and see what the next step makes of them.
class ScriptedRecord final : public PortFeedRecord {
public:
    std::vector<uint8_t> stream;
    // -1 means that no block is open. Otherwise this is the byte position in the stream where the
    // open block begins. A later add without open leaves it as it was.
    int32_t              open_offset = -1;
    uint32_t             open_frame  = 0;
    // When false, replay_parts fails before it touches its output, as a writer that could not make
    // the parts.
    bool                 parts_ok    = true;
    uint32_t             magic       = kFeedMagicOwn;
    std::vector<uint8_t> extension   = {'e', 'x', 't'};
    uint32_t             frame_count = 0;
    uint32_t             frame       = 0;

    // Appends a whole frame block; open marks it as the block the recorder still fills.
    void add(uint32_t at, std::vector<uint8_t> commands, bool open = false, int size_byte = -1) {
        if (open) {
            // Taken before the insert below, while the stream's size is still the position of the
            // new block's first byte: after one block of 8 bytes the open block's offset is 8.
            open_offset = static_cast<int32_t>(stream.size());
            open_frame  = at;
        }
        const std::vector<uint8_t> b = frame_block(at, std::move(commands), size_byte);
        stream.insert(stream.end(), b.begin(), b.end());
    }
    PortFeedStream command_stream() override {
        // The pointer looks straight into the vector, so it holds until the next add or resize;
        // the upload has to ask for the stream again on a later step.
        return {stream.data(), static_cast<uint32_t>(stream.size()), open_offset, open_frame};
    }
    bool replay_parts(bool with_map, PortFeedParts& out) override {
        if (!parts_ok) {
            return false;
        }
        out.magic = magic;
        // A fixed fill byte, so the receiving end can compare the whole header and not just its
        // length.
        out.header.assign(kFeedHeaderBytes, 0x11);
        // The map is filled in when asked for, which lets the tests tell the beginning, which
        // carries it, from the end, which does not.
        if (with_map) {
            out.map = {'c', 'h', 'k'};
        }
        out.extension = extension;
        return true;
    }
    uint32_t replay_frame_count() override { return frame_count; }
    uint32_t game_frame() override { return frame; }
};

struct Block {
    uint8_t              kind  = 0;
    uint32_t             match = 0;
    std::vector<uint8_t> body;  // after the match number
};

class SeatFeed : public ::testing::Test {
protected:
    void SetUp() override {
        net_startup();
        listener_ = net_listen_loopback(port_);
        ASSERT_GE(listener_, 0);
        // The listener has to be open first, as it fills in port_. Connecting sends the hello,
        // which SetUp reads away below so that blocks() finds feed frames first.
        ASSERT_TRUE(seat_connect("127.0.0.1", port_, "", ""));
        ASSERT_TRUE(lan_test::poll_until([&] { return (room_ = net_accept(listener_)) >= 0; }));
        lan_test::next_frame(room_);  // the hello
    }
    void TearDown() override {
        seat_leave();
        if (room_ >= 0) {
            net_close(room_);
        }
        net_close_listener(listener_);
        // Waits for the links to be gone, so the next test does not start with connections left
        // over from this one.
        lan_test::poll_until([] { return net_connection_count() == 0; }, 1000);
    }
    // Every feed block the seat sent up to now: a marker message closes them, so no wait is a guess.
    std::vector<Block> blocks() {
        // The marker travels on the same link after the feed blocks, so once it is read, the
        // blocks sent before it have been read too.
        seat_send_json(R"({"t":"mark"})");
        std::vector<Block> got;
        for (;;) {
            lan_test::Frame f = lan_test::next_frame(room_);
            if (f.type != kSeatFeedFrame) {
                EXPECT_EQ(f.type, kSeatMessageFrame) << "the marker came";
                return got;
            }
            PortLanReader r(f.payload);
            Block         b;
            b.kind  = r.u8();
            b.match = r.u32();
            // Kind and match number stand at the front of the blocks read here; what is left
            // depends on the kind and is parsed by the test.
            b.body  = r.bytes(r.left());
            EXPECT_FALSE(r.overflow());
            got.push_back(std::move(b));
        }
    }
    struct Commands {
        uint32_t             offset = 0, frame = 0;
        std::vector<uint8_t> bytes;
    };
    // Takes apart a commands body: the offset in the record, the frame it reaches, the byte count
    // and the bytes. Nothing may follow them, so a wrong count shows up as an overflow or as bytes
    // left over.
    static Commands commands_of(const Block& b) {
        EXPECT_EQ(b.kind, kFeedCommands);
        PortLanReader r(b.body);
        Commands      c;
        c.offset           = r.u32();
        c.frame            = r.u32();
        const uint32_t len = r.u32();
        c.bytes            = r.bytes(len);
        EXPECT_FALSE(r.overflow());
        EXPECT_EQ(r.left(), 0u);
        return c;
    }

    std::string lan_log() const { return test_support::read_text(data_ / "vantrell_lan.log"); }

    test_support::TestDataFolder data_;
    int32_t                      listener_ = -1;
    int32_t                      room_     = -1;
    uint16_t                     port_     = 0;
};

TEST_F(SeatFeed, TheBeginningGoesOnceWithTheFormsMagicAndExtension) {
    struct Case {
        const char*          name;
        uint32_t             magic;
        std::vector<uint8_t> extension;  // as sent
    };
    const std::vector<Case> cases = {
        {"own form", kFeedMagicOwn, {'e', 'x', 't'}},
        // A classic record never carries an extension, whatever file the writer left behind.
        {"classic form", kFeedMagicClassic, {}},
    };
    // A fresh number for each case, so the match number in the block is shown to be the one passed
    // in.
    uint32_t match = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRecord record;
        record.magic = c.magic;
        PortFeedUpload upload;
        ++match;
        feed_upload_step(upload, match, 3, record);
        // The second step must not repeat the beginning. Frame 4 is also too early for a commands
        // block, so exactly one block is expected.
        feed_upload_step(upload, match, 4, record);
        const std::vector<Block> got = blocks();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].kind, kFeedBeginning);
        EXPECT_EQ(got[0].match, match);
        PortLanReader r(got[0].body);
        // The body's order is the magic, then the header, the map and the extension as blobs. An
        // extension that is not sent is still there as an empty blob, so the reader's order stays
        // the same for both forms.
        EXPECT_EQ(r.u32(), c.magic);
        EXPECT_EQ(payload_get_blob(r), std::vector<uint8_t>(kFeedHeaderBytes, 0x11));
        EXPECT_EQ(payload_get_blob(r), (std::vector<uint8_t>{'c', 'h', 'k'}));
        EXPECT_EQ(payload_get_blob(r), c.extension);
        EXPECT_FALSE(r.overflow());
        EXPECT_EQ(r.left(), 0u);
    }
}

TEST_F(SeatFeed, ABeginningThatCannotBeMadeStopsTheRecordAndMatchZeroSendsNothing) {
    ScriptedRecord record;
    // Gives the record something to send, so that an empty result comes from the stop and not from
    // an empty stream.
    record.add(1, {0, 9});
    record.parts_ok = false;
    PortFeedUpload upload;
    feed_upload_step(upload, 5, 1, record);
    // Frame 20 is far enough on for a commands block, which would go out here if the failed
    // beginning had not finished the upload.
    feed_upload_step(upload, 5, 20, record);
    feed_upload_end(upload, record);
    EXPECT_TRUE(upload.finished);
    PortFeedUpload none;
    record.parts_ok = true;
    // Here the parts can be made again and frame 30 is due, so the match number 0 is what keeps
    // the upload silent.
    feed_upload_step(none, 0, 30, record);
    feed_upload_end(none, record);
    EXPECT_TRUE(blocks().empty());
    EXPECT_NE(lan_log().find("match 5: its beginning could not be made\n"), std::string::npos) << lan_log();
}

// Which bytes of the recorder's open block a commands block takes.
TEST_F(SeatFeed, AnOpenFrameBlockGoesOnlyWithCommandsAndOnceItsFrameIsDone) {
    struct Case {
        const char*          name;
        std::vector<uint8_t> open_commands;
        uint32_t             open_frame;
        bool                 final;
        bool                 taken;
    };
    const std::vector<Case> cases = {
        {"empty open block at the end", {}, 30, true, false},
        {"open block with commands at the end", {1, 7, 7}, 30, true, true},
        {"open block of the target frame, game going on", {1, 7, 7}, 30, false, false},
        {"open block before the target frame", {1, 7, 7}, 29, false, true},
        {"empty open block before the target frame", {}, 29, false, false},
    };
    uint32_t match = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRecord record;
        record.add(2, {0, 4, 4});
        // The recorder's size byte of the block it fills may lag behind its commands.
        record.add(c.open_frame, c.open_commands, true, 0);
        const std::vector<uint8_t> closed = frame_block(2, {0, 4, 4});
        PortFeedUpload             upload;
        // Set by hand so that feed_upload_commands runs alone, without a beginning in front of its
        // block.
        upload.match   = ++match;
        upload.started = true;
        feed_upload_commands(upload, 30, c.final, record);
        const std::vector<Block> got = blocks();
        ASSERT_EQ(got.size(), 1u);
        const Commands sent = commands_of(got[0]);
        EXPECT_EQ(sent.offset, 0u);
        EXPECT_EQ(sent.frame, 30u);
        // The closed block is 8 bytes. With {1, 7, 7} taken, 8 more follow and sent becomes 16;
        // left out, sent stays at 8, which is where the open block begins.
        std::vector<uint8_t> want = closed;
        if (c.taken) {
            const std::vector<uint8_t> open = frame_block(c.open_frame, c.open_commands);
            want.insert(want.end(), open.begin(), open.end());
        }
        // The stream holds 0 as the open block's size byte, yet the bytes sent must hold 3.
        EXPECT_EQ(sent.bytes, want) << "the open block's size byte set in the copy sent";
        EXPECT_EQ(upload.sent, want.size());
        EXPECT_EQ(upload.last_frame, 30u);
    }
}

TEST_F(SeatFeed, CommandsGoEveryEightFramesAtChainedOffsetsAndTheEndCountsThemAll) {
    ScriptedRecord record;
    PortFeedUpload upload;
    const uint32_t match = 77;
    feed_upload_step(upload, match, 0, record);  // the beginning; frame 0 is not past the last sent
    for (uint32_t frame = 1; frame <= 40; ++frame) {
        if (frame % 3 == 0) {
            // A frame's commands are added before that frame's step. The 13 blocks of frames 3 to
            // 39 take 7 bytes each, 91 in all.
            record.add(frame, {0, static_cast<uint8_t>(frame)});
        }
        feed_upload_step(upload, match, frame, record);
    }
    // The open block adds 7 bytes, so the record ends at 98. No step follows before the end, which
    // must therefore send it itself.
    record.add(41, {1, 2}, true);
    record.frame_count = 41;
    feed_upload_end(upload, record);
    feed_upload_end(upload, record);  // once only
    // Frame 50 would be due for commands if the end had not closed the upload.
    feed_upload_step(upload, match, 50, record);
    const std::vector<Block> got = blocks();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got.front().kind, kFeedBeginning);
    std::vector<uint8_t> joined;
    uint32_t             last_frame = 0;
    // Skips the beginning at the front and the end at the back; the blocks between carry commands.
    for (size_t i = 1; i + 1 < got.size(); ++i) {
        const Commands c = commands_of(got[i]);
        // An offset is the sum of the bytes before it. The block of frame 8 holds frames 3 and 6,
        // 14 bytes, so the next one starts at 14.
        EXPECT_EQ(c.offset, joined.size()) << "block " << i;
        // The last commands block comes from the end and need not keep the spacing: it reaches
        // frame 41, one past the block of frame 40.
        EXPECT_GE(c.frame, last_frame + (i + 2 < got.size() ? kFeedCommandsEvery : 0)) << "block " << i;
        last_frame = c.frame;
        joined.insert(joined.end(), c.bytes.begin(), c.bytes.end());
    }
    // Two for the beginning and the end, five for frames 8, 16, 24, 32 and 40, and one for the
    // end's own commands: 8 blocks.
    EXPECT_EQ(got.size(), 2u + 40 / kFeedCommandsEvery + 1) << "every 8 frames and once at the end";
    EXPECT_EQ(joined, record.stream) << "the whole record, the last open block with it";
    const Block& end = got.back();
    ASSERT_EQ(end.kind, kFeedEnd);
    PortLanReader r(end.body);
    // The end's body gives the last frame, the total of command bytes sent, the magic, the header
    // and the extension, so a receiver can check its joined bytes against the total.
    EXPECT_EQ(r.u32(), 41u);
    EXPECT_EQ(r.u32(), joined.size());
    EXPECT_EQ(r.u32(), kFeedMagicOwn);
    EXPECT_EQ(payload_get_blob(r).size(), kFeedHeaderBytes);
    EXPECT_EQ(payload_get_blob(r), record.extension) << "no map blob in the end";
    EXPECT_EQ(r.left(), 0u);
}

TEST_F(SeatFeed, TheEndFrameIsNeverBelowTheLastFrameSent) {
    struct Case {
        const char* name;
        uint32_t    frame_count, game_frame, end_frame;
    };
    // The count is taken when it is not behind frame 80, then the game's frame, and with both
    // behind, 80 itself. In the third case 60 is below 80, so 95 is used.
    const std::vector<Case> cases = {
        {"the header's count", 90, 95, 90},
        {"no count: the game's frame", 0, 95, 95},
        {"a count behind what was sent: the game's frame", 60, 95, 95},
        {"both behind what was sent", 60, 70, 80},
    };
    uint32_t match = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRecord record;
        PortFeedUpload upload;
        // With an empty stream, a step at frame 80 still sends a commands block after the
        // beginning, which is what moves last_frame to 80.
        feed_upload_step(upload, ++match, 80, record);
        ASSERT_EQ(upload.last_frame, 80u);
        record.frame_count = c.frame_count;
        record.frame       = c.game_frame;
        feed_upload_end(upload, record);
        const std::vector<Block> got = blocks();
        // The beginning, the commands up to frame 80, the end's commands and the end. The last two
        // must name the same frame.
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(commands_of(got[2]).frame, c.end_frame);
        PortLanReader r(got[3].body);
        EXPECT_EQ(r.u32(), c.end_frame);
    }
}

TEST_F(SeatFeed, ARecordShorterThanWasSentStopsTheUpload) {
    ScriptedRecord record;
    // Four commands with the frame and the size byte make 9 bytes, the second number in the log
    // line below.
    record.add(1, {0, 1, 2, 3});
    PortFeedUpload upload;
    feed_upload_step(upload, 9, 8, record);
    ASSERT_EQ(upload.sent, record.stream.size());
    // The record now ends inside bytes that have already gone, so no later offset could continue
    // what the room holds.
    record.stream.resize(3);
    feed_upload_step(upload, 9, 16, record);
    EXPECT_TRUE(upload.finished);
    // The upload is finished, so this adds neither commands nor an end block to the two blocks
    // expected.
    feed_upload_end(upload, record);
    const std::vector<Block> got = blocks();
    ASSERT_EQ(got.size(), 2u) << "the beginning and the one block that was whole";
    EXPECT_EQ(got[1].kind, kFeedCommands);
    EXPECT_NE(lan_log().find("the record is shorter than was sent (3 of 9)\n"), std::string::npos)
        << lan_log();
}

}  // namespace
