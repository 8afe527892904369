// The recorded command stream: its exact byte form, blocks split at their payload limit, the commands never
// recorded, the stored form, and reading it back, whole and damaged.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/net/GameCommand.h"
#include "engine/net/NetTurns.h"
#include "engine/net/net_record.h"
#include "engine/net/net_slots.h"
#include "engine/world/map_state.h"
#include "port/replay/port_replay.h"
#include "port/svc/svc_modes.h"
#include "tests/support/data_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A right click (10 bytes) at x, y on no unit.
Bytes right_click(uint8_t x) {
    return {kCmdRightClick, x, 0, 0x20, 0, 0, 0, 0xE4, 0, 0};
}

Bytes stream_bytes() {
    const uint8_t* bytes = nullptr;
    int            open  = -1;
    int            frame = 0;
    const int      used  = get_recorded_stream(&bytes, &open, &frame);
    return used > 0 ? Bytes(bytes, bytes + used) : Bytes{};
}

void record_at(uint32_t frame, int player, const Bytes& command) {
    frame_counter = frame;
    recorder_append(player, command.data(), static_cast<int>(command.size()));
}

// The groups a stream gives back, frame by frame, each as its frame and its commands' bytes with their
// senders in front.
struct Group {
    int32_t frame;
    Bytes   entries;
    bool    operator==(const Group&) const = default;
};

std::vector<Group> read_back(const Bytes& stream) {
    start_command_recording();
    EXPECT_EQ(append_recorded_bytes(stream.data(), static_cast<int>(stream.size())), 1);
    start_command_playback();
    std::vector<Group> groups;
    RecordedGroup      group;
    while (read_next_recorded_frame(group) != -1) {
        Group  g{group.frame, {}};
        size_t at = 0;
        for (int i = 0; i < group.count; ++i) {
            g.entries.push_back(group.players[static_cast<size_t>(i)]);
            const auto length = static_cast<size_t>(group.lengths[static_cast<size_t>(i)]);
            g.entries.insert(g.entries.end(), group.data.begin() + static_cast<long>(at),
                             group.data.begin() + static_cast<long>(at + length));
            at += length;
        }
        groups.push_back(g);
    }
    stop_command_playback();
    return groups;
}

class Recorder : public ::testing::Test {
protected:
    // A classic game: whether the last group plays depends on the game being extended, which an earlier
    // test's wide map or extended slots would otherwise decide.
    void SetUp() override {
        saved_size_     = map_size;
        saved_extended_ = extended_players_enabled;
        set_map_size(128, 128);
        extended_players_enabled = false;
        start_command_recording();
    }
    void TearDown() override {
        stop_command_playback();
        start_command_recording();
        frame_counter            = 0;
        map_size                 = saved_size_;
        extended_players_enabled = saved_extended_;
    }

    MapSize saved_size_{};
    bool    saved_extended_ = false;

    test_support::TestDataFolder data_folder_;  // the refusals' log
};

TEST_F(Recorder, CommandsOfAFrameShareOneBlockWithTheirSendersInFront) {
    record_at(100, 2, right_click(0x40));
    record_at(100, 2, right_click(0x41));
    const Bytes want = {0x64, 0, 0, 0,    22,   2, 0x14, 0x40, 0, 0x20, 0,    0, 0, 0xE4,
                        0,    0, 2, 0x14, 0x41, 0, 0x20, 0,    0, 0,    0xE4, 0, 0};
    EXPECT_EQ(stream_bytes(), want);

    // A frame in which only the sync commands, saves and pauses ran leaves no block at all.
    const Bytes keep_alive = {kCmdKeepAlive};
    const Bytes pause      = {kCmdPause};
    record_at(101, 2, keep_alive);
    record_at(101, 2, pause);
    record_at(101, 1, Bytes{kCmdStateCheck, 1, 2});
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(write_recorded_commands(file), 1);
    EXPECT_EQ(stream_bytes(), want) << "the commands never recorded open no block";

    // The stored form reads back byte for byte.
    std::rewind(file);
    start_command_recording();
    ASSERT_EQ(read_recorded_commands(file), 1);
    EXPECT_EQ(stream_bytes(), want);
    std::fclose(file);
}

TEST_F(Recorder, AFrameBeyondOneBlocksPayloadSpreadsOverBlocksThatPlayBackAsOneGroup) {
    Bytes all;
    for (uint8_t i = 0; i < 27; ++i) {  // 27 x 11 = 297 bytes
        record_at(7, i % 3, right_click(i));
        all.push_back(i % 3);
        const Bytes c = right_click(i);
        all.insert(all.end(), c.begin(), c.end());
    }
    record_at(9, 1, right_click(99));
    const Bytes stream = stream_bytes();
    ASSERT_GE(stream.size(), 5u);
    EXPECT_EQ(stream[4], 23 * 11) << "the first block stops before its payload would reach 255";
    const size_t second = 5 + 23 * 11;
    EXPECT_EQ(Bytes(stream.begin() + second, stream.begin() + second + 5), (Bytes{7, 0, 0, 0, 4 * 11}));
    // The last group of a classic stream is never played: frame 9 stays back.
    EXPECT_EQ(read_back(stream), (std::vector<Group>{{7, all}}));
}

// A game's end closes the stream with the local player's departure at the last frame, so that the commands
// the player gave last are no longer the stream's last group, which a classic replay never plays; the
// departure itself then stands last and is the group left unplayed. The table: the frames of the last
// commands and the frame the game ends at.
TEST_F(Recorder, TheGamesEndClosesTheStreamSoThatTheLastCommandsGivenPlayBack) {
    const uint32_t saved_local = local_network_id;
    local_network_id           = 3;
    struct Case {
        uint32_t command_frame;
        uint32_t end_frame;
        bool     closed;  // whether the end adds its group
    };
    for (const Case& c : {Case{40, 90, true}, Case{89, 90, true}, Case{90, 90, false}}) {
        start_command_recording();
        record_at(12, 3, right_click(1));
        record_at(c.command_frame, 3, right_click(2));
        const size_t before = stream_bytes().size();
        frame_counter       = c.end_frame;
        record_game_end(c.end_frame);
        const Bytes stream = stream_bytes();
        if (!c.closed) {
            // A group already at the last frame is never played by a replay (it stops before that frame's
            // commands): nothing is added.
            EXPECT_EQ(stream.size(), before) << c.command_frame;
            continue;
        }
        const Bytes departure = {static_cast<uint8_t>(c.end_frame), 0, 0, 0, 3, 3, kCmdPlayerLeft, 1};
        ASSERT_EQ(stream.size(), before + departure.size()) << c.command_frame;
        EXPECT_EQ(Bytes(stream.end() - static_cast<long>(departure.size()), stream.end()), departure);
        Bytes first = {3};
        Bytes last  = {3};
        for (uint8_t b : right_click(1))
            first.push_back(b);
        for (uint8_t b : right_click(2))
            last.push_back(b);
        EXPECT_EQ(read_back(stream),
                  (std::vector<Group>{{12, first}, {static_cast<int32_t>(c.command_frame), last}}))
            << "the last command given plays back; the departure stays back";
    }
    // A game that recorded nothing keeps an empty stream.
    start_command_recording();
    record_game_end(50);
    EXPECT_TRUE(stream_bytes().empty());
    local_network_id = saved_local;
}

TEST_F(Recorder, ACommandThatCannotBeRecordedIsDroppedAndTheStreamStaysWhole) {
    Bytes long_command(254, 0);
    long_command[0] = kCmdChat;
    record_at(3, 0, right_click(1));
    record_at(3, 0, long_command);
    record_at(4, 0, right_click(2));
    const Bytes stream = stream_bytes();
    EXPECT_EQ(stream.size(), 2u * (5 + 11)) << "a command longer than a block's payload never enters it";
    EXPECT_EQ(stream[4], 11);
}

TEST_F(Recorder, ADamagedStreamPlaysWhatStoodBeforeTheDamageAndThenNothing) {
    const Bytes a    = right_click(1);
    const Bytes b    = right_click(2);
    const Bytes g1   = {5, 0, 0, 0, 11, 0, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]};
    const Bytes g2   = {6, 0, 0, 0, 11, 0, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9]};
    const Bytes tail = {8, 0, 0, 0, 11, 0, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]};
    auto        join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) {
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    };
    const Group first{5, Bytes(g1.begin() + 5, g1.end())};
    const Group second{6, Bytes(g2.begin() + 5, g2.end())};
    Bytes       cut_command = join({g1, g2});
    cut_command.resize(g1.size() + 10);  // the second command loses its last bytes
    Bytes overlong                    = join({g1, g2, tail});
    overlong[g1.size() + 4]           = 30;  // the second block claims more than it holds before the third
    Bytes going_back                  = join({g1, g2, tail});
    going_back[g1.size() + g2.size()] = 4;  // the third block's frame lies before the second's
    Bytes bad_command                 = join({g1, g2, tail});
    bad_command[g1.size() + 6]        = 0xFF;  // no command
    Bytes cut_header                  = join({g1, g2, tail});
    cut_header.resize(g1.size() + g2.size() + 3);
    Bytes past_block          = join({g1, g2, tail});
    past_block[g1.size() + 4] = 6;  // the command in the second block runs past its block's end

    const struct {
        const char*        what;
        Bytes              stream;
        std::vector<Group> groups;
    } cases[] = {
        {"whole", join({g1, g2, tail}), {first, second}},
        {"a command cut at the stream's end", cut_command, {first}},
        {"a block longer than what follows", overlong, {first}},
        {"a frame number going back", going_back, {first, second}},
        {"a byte that is no command", bad_command, {first}},
        {"a block header cut", cut_header, {first, second}},
        {"a command running past its own block", past_block, {first}},
        {"nothing", {}, {}},
        {"less than a header", {5, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_back(c.stream), c.groups) << c.what;
    }
}

TEST_F(Recorder, TheOpenBlockIsReportedWithItsHeaderOffsetAndFrame) {
    const uint8_t* bytes = nullptr;
    int            open  = 0;
    int            frame = 0;
    EXPECT_EQ(get_recorded_stream(&bytes, &open, &frame), 0);
    EXPECT_EQ(open, -1);
    record_at(2, 0, right_click(1));
    record_at(5, 0, right_click(2));
    EXPECT_EQ(get_recorded_stream(&bytes, &open, &frame), 32);
    EXPECT_EQ(open, 16);
    EXPECT_EQ(frame, 5);
    EXPECT_EQ(bytes[open + 4], 11) << "the open block's length byte is filled for the reader";
    EXPECT_EQ(append_recorded_bytes(nullptr, -1), 0);

    start_command_playback();
    EXPECT_EQ(get_recorded_stream(&bytes, &open, &frame), 0) << "nothing to upload while playing back";
    EXPECT_EQ(bytes, nullptr);
}

// A replay sets the speed at frames 5 and 8 (and 9, its last group, which a classic replay never plays). The
// playback reads frame 5's group ahead at frame 0; forgetting it there means the replay goes on at frame 8.
TEST_F(Recorder, ForgettingThePlaybacksGroupReadAheadSkipsItsCommands) {
    const int32_t    started     = game_started;
    const uint32_t   frames      = replay_frame_count();
    const int        speed       = game_speed;
    const bool       multiplayer = multiplayer_game;
    const PlayerSlot slot0       = player_slots[0];
    game_started                 = 1;
    multiplayer_game             = false;
    player_slots[0]              = PlayerSlot{};
    player_slots[0].network_id   = 0;
    set_replay_frame_count(100);

    struct Case {
        const char* what;
        bool        forget;
        int         speed_at_5;
    };
    for (const Case& c : {Case{"kept", false, 6}, Case{"forgotten at frame 0", true, 1}}) {
        start_command_recording();
        record_at(5, 0, {kCmdGameSpeed, 6});
        record_at(8, 0, {kCmdGameSpeed, 2});
        record_at(9, 0, {kCmdGameSpeed, 3});
        const Bytes stream = stream_bytes();
        start_command_recording();
        ASSERT_EQ(append_recorded_bytes(stream.data(), static_cast<int>(stream.size())), 1);
        start_command_playback();
        game_speed = 1;
        for (uint32_t f = 0; f <= 8; ++f) {
            frame_counter = f;
            play_replay_frame();
            if (f == 0 && c.forget) {
                reset_replay_playback();
            }
            if (f == 5) {
                EXPECT_EQ(game_speed, c.speed_at_5) << c.what;
            }
        }
        EXPECT_EQ(game_speed, 2) << c.what << ": the playback reads on behind the forgotten group";
        stop_command_playback();
    }

    game_started     = started;
    game_speed       = speed;
    multiplayer_game = multiplayer;
    player_slots[0]  = slot0;
    set_replay_frame_count(frames);
}

// The "/replay " line picks its sub-command by the whole word; the program's own table offers none.
std::string replay_rest;
bool        take_rest(const char* rest) {
           replay_rest = rest;
           return true;
}

TEST(ReplayChat, ALineTakesItsSubCommandByTheWholeWord) {
    const ReplayChatCommand table[] = {{"seek", &take_rest}, {"mark", nullptr}};
    struct Case {
        const char* line;
        bool        handled;
        const char* rest;
    };
    const Case cases[] = {
        {"/replay seek 1200", true, "1200"},
        {"/replay seek", true, ""},
        {"/replay seeker 5", false, ""},
        {"/replay mark here", false, ""},
        {"/replay  seek 3", false, ""},
        {"/replayseek 3", false, ""},
        {"seek 3", false, ""},
        {"/replay ", false, ""},
    };
    for (const Case& c : cases) {
        replay_rest.clear();
        EXPECT_EQ(match_replay_chat_command(c.line, table, 2), c.handled) << c.line;
        EXPECT_EQ(replay_rest, c.rest) << c.line;
        EXPECT_FALSE(chat_cmd_replay(c.line)) << c.line << ": this program offers no sub-command";
    }
    EXPECT_FALSE(match_replay_chat_command(nullptr, table, 2));
}

}  // namespace
