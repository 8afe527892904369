// A tool's act in the recorded commands: spread over pieces that each measure as a command and fit a block,
// gathered again only while a replay plays, whole acts only, and a damaged run of pieces dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/game/tool_acts.h"
#include "engine/net/GameCommand.h"
#include "engine/net/net_record.h"

namespace {

struct Done {
    std::string command;
    std::string request;
};
std::vector<Done> done;

using Piece = std::vector<uint8_t>;

// The recorded stream's commands, without their frame blocks and senders.
std::vector<Piece> recorded_pieces() {
    const uint8_t*     bytes = nullptr;
    int                open = -1, frame = 0;
    const int          used = get_recorded_stream(&bytes, &open, &frame);
    std::vector<Piece> pieces;
    for (int at = 0; at + 5 <= used;) {
        const int length = bytes[at + 4];
        int       in     = at + 5;
        while (in < at + 5 + length) {
            const int size = measure_command(bytes + in + 1, at + 5 + length - in - 1);
            EXPECT_GT(size, 0) << "every piece measures as a command";
            if (size <= 0) {
                return pieces;
            }
            pieces.emplace_back(bytes + in + 1, bytes + in + 1 + size);
            in += 1 + size;
        }
        at += 5 + length;
    }
    return pieces;
}

class ToolActs : public ::testing::Test {
protected:
    void SetUp() override {
        saved_listener_ =
            tool_act_replayed.listen(ToolActReplayedPlace::shell, [](const ToolActReplayed& act, void*) {
                done.push_back({std::string(act.command), std::string(act.request)});
            });
        done.clear();
        forget_tool_act();
    }
    void TearDown() override {
        tool_act_replayed.listen(ToolActReplayedPlace::shell, saved_listener_);
        replay_playing = false;
        forget_tool_act();
        // Recording and reading both off, as outside a game.
        start_command_playback();
        stop_command_playback();
    }
    static void play(const std::vector<Piece>& pieces) {
        for (const Piece& piece : pieces) {
            run_tool_act_piece(piece.data(), static_cast<int>(piece.size()));
        }
    }
    EventList<ToolActReplayed, ToolActReplayedPlace>::Listener saved_listener_ = nullptr;
};

TEST_F(ToolActs, AnActIsRecordedInPiecesAndDoneAgainWholeInAReplay) {
    struct Case {
        size_t request_bytes;
        size_t pieces;
    };
    // The text is the command, a newline and the request: 9 bytes before the request's.
    const Case cases[] = {{0, 1}, {231, 1}, {232, 2}, {1000, 5}, {20000, 84}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request_bytes);
        start_command_recording();
        std::string request(c.request_bytes, 'x');
        for (size_t i = 0; i < request.size(); ++i) {
            request[i] = static_cast<char>('a' + i % 26);
        }
        record_tool_act("mod_push", request);
        const std::vector<Piece> pieces = recorded_pieces();
        ASSERT_EQ(pieces.size(), c.pieces);
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i][0], kCmdToolAct);
            EXPECT_LE(pieces[i].size(), static_cast<size_t>(kLargestCommand));
            EXPECT_EQ((pieces[i][2] & kToolActFirst) != 0, i == 0);
            EXPECT_EQ((pieces[i][2] & kToolActLast) != 0, i + 1 == pieces.size());
            EXPECT_EQ(action_count_mask(pieces[i].data(), pieces[i].size()), 0) << "no player's action";
        }
        done.clear();
        replay_playing = false;
        play(pieces);
        EXPECT_TRUE(done.empty()) << "a live stream never does an act";
        replay_playing = true;
        play(pieces);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].command, "mod_push");
        EXPECT_EQ(done[0].request, request);
    }
}

TEST_F(ToolActs, PiecesWithoutTheirBeginningOrEndDoNothing) {
    start_command_recording();
    record_tool_act("script_call", std::string(600, 'q'));
    const std::vector<Piece> pieces = recorded_pieces();
    ASSERT_EQ(pieces.size(), 3u);
    replay_playing = true;
    // Joined after the first piece: the rest has nothing to add to.
    play({pieces[1], pieces[2]});
    EXPECT_TRUE(done.empty());
    // A first piece without the last, then a whole act: only the whole one is done, its text alone.
    play({pieces[0], pieces[1]});
    play(pieces);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].request, std::string(600, 'q'));
    // A piece shorter than its header does nothing.
    const uint8_t short_piece[2] = {kCmdToolAct, 0};
    run_tool_act_piece(short_piece, 2);
    EXPECT_EQ(done.size(), 1u);
}

TEST_F(ToolActs, NothingIsRecordedWhileNoGameIsRecorded) {
    start_command_playback();
    record_tool_act("mod_push", "{}");
    EXPECT_TRUE(recorded_pieces().empty());
    stop_command_playback();
}

}  // namespace

namespace {

// A frame's acts take at most 384 pieces, so that its group of recorded commands keeps room for the players'
// and never passes the 512 a group holds; the next frame has the whole room again.
TEST_F(ToolActs, AFramesActsFitItsGroupOfRecordedCommands) {
    const uint32_t frame_was = frame_counter;
    frame_counter            = 7000;
    start_command_recording();
    const std::string half(kToolActPieceBytes * 192 - 12, 'h');  // 192 pieces with "mod_push\n"
    EXPECT_TRUE(tool_act_fits("mod_push", half));
    record_tool_act("mod_push", half);
    EXPECT_TRUE(tool_act_fits("mod_push", half));
    record_tool_act("mod_push", half);
    EXPECT_FALSE(tool_act_fits("mod_push", "{}")) << "the frame's room is taken";
    record_tool_act("mod_push", "{}");
    EXPECT_EQ(recorded_pieces().size(), 384u) << "what does not fit is not recorded";
    EXPECT_FALSE(tool_act_fits("mod_push", std::string(kToolActMostBytes, 'x')));
    frame_counter = 7001;
    EXPECT_TRUE(tool_act_fits("mod_push", "{}"));
    // A new recording at the same frame number has the whole room: the tally was the old recorder's.
    frame_counter = 7000;
    start_command_recording();
    EXPECT_TRUE(tool_act_fits("mod_push", half));
    frame_counter = frame_was;
}

}  // namespace
