// A seat watching a live room match: the room's end of a loopback link sends the feed blocks, and the watch
// takes them as the room would have it: the delay from the beginning, the command bytes only at the offset
// it holds, the fights capped, the end; and a recorded game fed to it block by block plays back behind the
// newest frame by the delay, every frame's digest the recorded game's, until the end or a lost room stops it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/base/frame_counter.h"
#include "engine/base/game_random.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/game/game_direct.h"
#include "engine/game/game_events.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/menus/gluMain.h"
#include "engine/net/GameCommand.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_lan_provider.h"
#include "engine/net/net_record.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/video/window_frame.h"
#include "platform/files.h"
#include "port/base/port_settings.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_lan_watch.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "port/lan/port_seat_feed.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_state_hash.h"
#include "port/seat/port_lanwatch.h"
#include "port/start/port_layers.h"
#include "port/view/port_frame_clock.h"
#include "port/view/port_frame_rate.h"
#include "port/view/port_tv_mode.h"
#include "port/window/port_frame_picture.h"
#include "port/window/port_present.h"
#include "tests/port/lan/lan_test_support.h"
#include "tests/support/data_folder.h"
#include "tests/support/fight_game.h"
#include "tests/support/frame_digest.h"
#include "tests/support/recorded_game.h"
#include "tests/support/replay_parts.h"
#include "tests/support/rules_kept.h"
#include "tools/fixture/fixture_mpq.h"

// A forked child that ends its process as the host copy does, in the middle of a game, leaves the game's
// blocks in place: the leak check is the parent's, not that child's.
namespace {
bool ending_child = false;
}  // namespace
extern "C" int __lsan_is_turned_off() {
    return ending_child ? 1 : 0;
}

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kMatch = 7;

Bytes blob(const Bytes& bytes) {
    PortLanWriter w;
    payload_put_blob(w, bytes);
    return w.take();
}

Bytes beginning(int32_t match, uint32_t seconds, uint32_t frame_ms, const Bytes& header, const Bytes& map,
                const Bytes& extension = {}) {
    PortLanWriter w;
    w.u8(kFeedBeginning).u32(static_cast<uint32_t>(match)).u32(seconds).u32(frame_ms).u32(kFeedMagicClassic);
    w.bytes(blob(header)).bytes(blob(map)).bytes(blob(extension));
    return w.take();
}

Bytes commands(uint32_t offset, uint32_t frame, const Bytes& bytes, int32_t match = kMatch) {
    PortLanWriter w;
    w.u8(kFeedCommands).u32(static_cast<uint32_t>(match)).u32(offset).u32(frame);
    w.u32(static_cast<uint32_t>(bytes.size())).bytes(bytes);
    return w.take();
}

Bytes end_block(uint32_t end_frame, uint32_t total) {
    PortLanWriter w;
    w.u8(kFeedEnd).u32(kMatch).u32(end_frame).u32(total).u32(kFeedMagicClassic);
    return w.take();
}

Bytes fight(uint32_t frame, int32_t x, int32_t y, uint32_t heat) {
    PortLanWriter w;
    w.u8(6).u32(kMatch).u32(frame).u32(static_cast<uint32_t>(x)).u32(static_cast<uint32_t>(y)).u32(heat);
    return w.take();
}

// The room's end of the seat's link: it takes the hello, welcomes the seat and sends what the test says.
class LoopbackRoom {
public:
    LoopbackRoom() {
        net_startup();
        uint16_t port = 0;
        listener_     = net_listen_loopback(port);
        EXPECT_GE(listener_, 0);
        EXPECT_TRUE(seat_connect("127.0.0.1", port, "", ""));
        EXPECT_TRUE(lan_test::poll_until([&] { return (room_ = net_accept(listener_)) >= 0; }));
        lan_test::next_frame(room_);  // the hello
        say(R"({"t":"welcome","you":3})");
        EXPECT_TRUE(lan_test::poll_until([] {
            seat_poll();
            return seat_is_connected();
        }));
    }
    ~LoopbackRoom() {
        unwatch_room_match();
        seat_leave();
        lose();
        net_close_listener(listener_);
        lan_test::poll_until([] { return net_connection_count() == 0; }, 1000);
    }
    void say(const std::string& json) {
        net_send_frame(room_, kSeatMessageFrame, Bytes(json.begin(), json.end()));
    }
    void feed(const Bytes& block) { net_send_frame(room_, kSeatFeedFrame, block); }
    // The messages the seat sent since the hello.
    std::vector<std::string> heard() {
        std::vector<std::string> said;
        for (lan_test::Frame f = lan_test::next_frame(room_, 300); f.type != 0;
             f                 = lan_test::next_frame(room_, 300)) {
            said.emplace_back(f.payload.begin(), f.payload.end());
        }
        return said;
    }
    // Every frame the seat sent since the last look, of any type.
    std::vector<lan_test::Frame> frames() {
        std::vector<lan_test::Frame> sent;
        for (lan_test::Frame f = lan_test::next_frame(room_, 300); f.type != 0;
             f                 = lan_test::next_frame(room_, 300)) {
            sent.push_back(std::move(f));
        }
        return sent;
    }
    void lose() {
        if (room_ >= 0) {
            net_close(room_);
            room_ = -1;
        }
    }

private:
    int32_t listener_ = -1;
    int32_t room_     = -1;
};

// Takes the feed until the condition holds, within two seconds.
template <class Done>
bool receive_until(Done done) {
    return lan_test::poll_until([&] {
        watch_receive_feed();
        return done();
    });
}

class SeatWatch : public ::testing::Test {
protected:
    test_support::TestDataFolder data_;
    LoopbackRoom                 room_;
};

TEST_F(SeatWatch, AskingSendsWatchAndABeginningSetsTheDelayInWholeFramesOrKeepsAsking) {
    const Bytes header(kFeedHeaderBytes, 0x22);
    const Bytes map   = {'m', 'a', 'p'};
    const Bytes whole = beginning(kMatch, 10, 42, header, map);
    struct Case {
        const char* what;
        Bytes       block;
        int32_t     state;
        uint32_t    delay_frames;
        uint32_t    frame_ms;
    };
    const Case cases[] = {
        {"10 s at 42 ms", beginning(kMatch, 10, 42, header, map), kWatchFeedArriving, 238, 42},
        {"10 s at 167 ms", beginning(kMatch, 10, 167, header, map), kWatchFeedArriving, 60, 167},
        {"no frame time is 42 ms", beginning(kMatch, 5, 0, header, map), kWatchFeedArriving, 119, 42},
        {"a header a byte short", beginning(kMatch, 10, 42, Bytes(632, 0x22), map), kWatchAsked, 240, 42},
        {"no map", beginning(kMatch, 10, 42, header, {}), kWatchAsked, 240, 42},
        {"cut in its map", Bytes(whole.begin(), whole.end() - 6), kWatchAsked, 240, 42},
        {"another match's", beginning(kMatch + 1, 10, 42, header, map), kWatchAsked, 240, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        watch_room_match(kMatch, "Fen duel");
        EXPECT_TRUE(watch_requested());
        const std::vector<std::string> said = room_.heard();
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), R"({"t":"watch","match":7})");
        room_.feed(c.block);
        // A commands block behind it says when the beginning has been taken.
        room_.feed(commands(0, 3, {}));
        ASSERT_TRUE(receive_until([] { return room_watch().newest_frame == 3; }));
        EXPECT_EQ(room_watch().state, c.state);
        EXPECT_EQ(lan_watch_record().state, c.state) << "the multiplayer screen reads the same state";
        EXPECT_EQ(room_watch().delay_frames, c.delay_frames);
        EXPECT_EQ(room_watch().frame_ms, c.frame_ms);
        if (c.state == kWatchFeedArriving) {
            EXPECT_EQ(room_watch().replay_path, data_.path() + "lan/watching.rep");
            EXPECT_TRUE(plat::directory_exists(data_.path() + "lan"));
            uint32_t frames = 0;
            std::memcpy(&frames, room_watch().header.data() + 1, 4);
            EXPECT_EQ(frames, kWatchNeverEnds) << "the playback never ends by itself";
            EXPECT_EQ(room_watch().map, map);
            // A second beginning changes nothing.
            room_.feed(beginning(kMatch, 30, 42, header, map));
            room_.feed(commands(0, 4, {}));
            ASSERT_TRUE(receive_until([] { return room_watch().newest_frame == 4; }));
            EXPECT_EQ(room_watch().delay_frames, c.delay_frames);
        }
        unwatch_room_match();
        EXPECT_EQ(room_watch().state, 0);
        EXPECT_EQ(lan_watch_record().state, kLanWatchNone);
        EXPECT_EQ(room_.heard(), std::vector<std::string>{R"({"t":"unwatch"})"});
    }
}

TEST_F(SeatWatch, CommandsAreTakenOnlyAtTheOffsetHeldAndTheEndOnce) {
    watch_room_match(kMatch, "Fen duel");
    const Bytes first  = {1, 0, 0, 0, 2, 9, 9};
    const Bytes second = {9, 0, 0, 0, 1, 5};
    room_.feed(commands(0, 8, first));
    room_.feed(commands(3, 16, second));                                    // where 7 are held: dropped
    room_.feed(commands(0, 12, {}, kMatch + 1));                            // another match's
    room_.feed(commands(static_cast<uint32_t>(first.size()), 16, second));  // the right one
    room_.feed(commands(13, 10, {}));                                       // an older frame, no bytes
    ASSERT_TRUE(receive_until([] { return room_watch().commands.size() == 13; }));
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_TRUE(receive_until([] { return !room_watch().ended; }));
    room_.feed(end_block(40, 13));
    room_.feed(end_block(90, 13));
    room_.feed(commands(13, 41, {}));
    ASSERT_TRUE(receive_until([] { return room_watch().newest_frame == 41; }));
    EXPECT_EQ(room_watch().commands, both);
    EXPECT_TRUE(room_watch().ended);
    EXPECT_EQ(room_watch().end_frame, 40u) << "the first end holds";
}

TEST_F(SeatWatch, TheFightsKeepTheNewest600) {
    watch_room_match(kMatch, "Fen duel");
    for (uint32_t n = 0; n <= kWatchFightsKept; ++n) {
        room_.feed(fight(100 + n, 64, 96, 250));
    }
    ASSERT_TRUE(receive_until([] { return room_watch().fights.size() == kWatchFightsKept; }));
    ASSERT_TRUE(receive_until([] { return room_watch().fights.back().frame == 100 + kWatchFightsKept; }));
    EXPECT_EQ(room_watch().fights.size(), kWatchFightsKept);
    EXPECT_EQ(room_watch().fights.front().frame, 101u) << "the oldest went";
    EXPECT_FLOAT_EQ(room_watch().fights.front().heat, 2.5f);
    EXPECT_EQ(room_watch().fights.front().x, 64);
}

TEST_F(SeatWatch, AWatchWithoutABeginningGivesUpAfter15Seconds) {
    watch_room_match(kMatch, "Fen duel");
    room_.heard();
    const uint64_t asked = room_watch().asked_at;
    EXPECT_FALSE(watch_give_up_asking(asked + kWatchAskedGiveUpMs));
    EXPECT_TRUE(watch_requested());
    EXPECT_TRUE(watch_give_up_asking(asked + kWatchAskedGiveUpMs + 1));
    EXPECT_EQ(room_watch().state, 0);
    EXPECT_EQ(room_.heard(), std::vector<std::string>{R"({"t":"unwatch"})"});
}

TEST(SeatWatchSpeed, TheGameSpeedFollowsTheFrameTime) {
    struct Case {
        uint32_t ms;
        int32_t  speed;
    };
    for (const Case c : {Case{167, 0}, Case{111, 1}, Case{83, 2}, Case{67, 3}, Case{56, 4}, Case{48, 5},
                         Case{42, 6}, Case{50, -1}, Case{0, -1}}) {
        EXPECT_EQ(watch_speed_for_frame_ms(c.ms), c.speed) << c.ms;
    }
}

// The frame blocks of a recorded stream before the first block of a frame at or past `frame`: every
// command of the frames before it, as the feed cuts the stream.
uint32_t cut_before(const Bytes& stream, uint32_t frame) {
    uint32_t at = 0;
    while (at + 5 <= stream.size()) {
        uint32_t block_frame = 0;
        std::memcpy(&block_frame, stream.data() + at, 4);
        if (block_frame >= frame) {
            break;
        }
        at += 5 + stream[at + 4];
    }
    return at;
}

class SeatWatchGame : public fight_game::FightGame {
protected:
    static constexpr uint32_t kFrames = 120;

    // The fight's maps are the expansion's: a replay of them starts only where the expansion is installed.
    void SetUp() override {
        FightGame::SetUp();
        std::string       error;
        const std::string archive = tmp_ / "Expansion.mpq";
        ASSERT_TRUE(fixture::write_mpq(archive, {{kExpansionCampaigns, {1}}}, &error)) << error;
        ASSERT_EQ(kovel_archive_open(archive.c_str(), 1100, 0, &expansion_), 1);
    }
    void TearDown() override {
        unwatch_room_match();
        replay_playing = false;
        free_replay_map_data();
        if (expansion_ != nullptr) {
            kovel_archive_close(expansion_);
        }
        FightGame::TearDown();
    }
    KovelArchive* expansion_ = nullptr;
    // The recorded game's state checks by frame, as its relay would have carried them.
    std::map<uint32_t, Bytes> checks_;

    // A game with orders given at frames 3 and 40 recorded to its last replay; every frame's digest.
    std::vector<uint64_t> record(uint32_t frames = kFrames) {
        choose_map(reserves_path_);
        std::vector<uint64_t> digests;
        test_support::record_to_last_replay([&] {
            digests.push_back(game_state_hash());
            test_support::start_frames(&fight_game::still_clock);
            std::vector<CUnit*> army;
            CUnit*              enemy = nullptr;
            for (CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
                if (u->unit_type == fight_game::kSoldier && u->owner == 0 && u->position_y > 1000) {
                    army.push_back(u);
                } else if (u->unit_type == fight_game::kSoldier && enemy == nullptr) {
                    enemy = u;
                }
            }
            for (uint32_t frame = 0; game_running && frame < frames; ++frame) {
                if (frame == 3) {
                    EXPECT_TRUE(send_selection_change(static_cast<int>(army.size()), army.data()));
                    send_cmd_right_click(650, 600, nullptr, kNoUnitType, false);
                } else if (frame == 40) {
                    send_cmd_targeted_order(enemy->position_x, enemy->position_y, enemy, kNoUnitType, 10,
                                            false);
                }
                if (run_headless_frames(1) == 1) {
                    digests.push_back(game_state_hash());
                    if (frame_counter % kWatchCheckEvery == 0) {
                        checks_[frame_counter] = build_state_hash_payload();
                    }
                }
            }
            select_units(0, nullptr, false, false);
            stop_game_loop(4);
            set_game_clock(nullptr);
        });
        return digests;
    }

    // The recorded game's header as the feed's beginning carries it, its command stream and its map.
    struct FedParts {
        Bytes header;
        Bytes stream;
        Bytes map;
    };
    FedParts parts_of(const std::string& path) {
        test_support::ReplayParts read = test_support::read_replay_parts(path);
        replay_playing                 = false;
        const auto* header             = reinterpret_cast<const uint8_t*>(&read.header);
        return {Bytes(header, header + sizeof read.header), std::move(read.log), std::move(read.map)};
    }

    // Starts the watched game from the replay the watch wrote, its loop on the clock.
    static void start_watched_game(decltype(&fight_game::still_clock) clock) {
        ASSERT_TRUE(watch_start_replay()) << direct_start_refusal();
        ASSERT_EQ(lan_watch_record().state, kLanWatchPlaying) << "the screen reads that its game plays";
        enable_game_random(true);
        ASSERT_EQ(start_game(), 1);
        enable_game_random(false);
        test_support::start_frames(clock);
    }
    // Ends the watched game as the program does after one; whether the watch ended with it.
    static bool end_watched_game() {
        stop_game_loop(4);
        set_game_clock(nullptr);
        end_game(1);
        replay_playing = false;
        free_replay_map_data();
        return watch_end_after_game();
    }

    // The feed's beginning, a delay of 1 s at the frame time, and the recorded commands before frame `to`,
    // taken by the watch; `fed` gets the offset they end at. Whether the watch took them.
    static bool feed_to_frame(LoopbackRoom& room, const FedParts& parts, uint32_t frame_ms, uint32_t to,
                              uint32_t* fed) {
        room.feed(beginning(kMatch, 1, frame_ms, parts.header, parts.map));
        *fed = cut_before(parts.stream, to);
        room.feed(commands(0, to, Bytes(parts.stream.begin(), parts.stream.begin() + *fed)));
        return receive_until([to] { return room_watch().newest_frame == to; });
    }

    // Runs the watched playback until the step gate holds it; the digest of every frame run.
    void play_until_held(std::vector<uint64_t>& digests) {
        for (int n = 0; n < 400 && game_running; ++n) {
            if (run_headless_frames(1) == 0) {
                return;
            }
            digests.push_back(game_state_hash());
        }
    }
};

TEST_F(SeatWatchGame, TheWatchedGamePlaysTheDelayBehindTheNewestFrameAndEachFrameIsTheRecordedOne) {
    // A game of the classic rules, whose replay takes the classic form: no extension block to pass on.
    test_support::ClassicGames  classic;
    const std::vector<uint64_t> recorded = record();
    ASSERT_EQ(recorded.size(), kFrames + 1);
    const FedParts parts = parts_of(test_support::last_replay_path());
    ASSERT_EQ(parts.header.size(), kFeedHeaderBytes);
    ASSERT_GT(cut_before(parts.stream, 41), cut_before(parts.stream, 4)) << "the game has commands to feed";

    struct Case {
        const char* what;
        bool        lost;  // the room goes instead of ending the match
    };
    for (const Case c : {Case{"the match's end", false}, Case{"a lost room", true}}) {
        SCOPED_TRACE(c.what);
        LoopbackRoom room;
        watch_room_match(kMatch, "Fen duel");
        // 1 s at 167 ms a frame: a delay of 6 frames.
        uint32_t at30 = 0;
        ASSERT_TRUE(feed_to_frame(room, parts, 167, 30, &at30));
        ASSERT_TRUE(watch_feed_arriving());
        ASSERT_TRUE(watch_start_replay()) << direct_start_refusal();
        EXPECT_TRUE(plat::file_exists(data_folder_.path() + "lan/watching.rep"));
        enable_game_random(true);
        ASSERT_EQ(start_game(), 1);
        enable_game_random(false);
        std::vector<uint64_t> watched{game_state_hash()};
        test_support::start_frames(&fight_game::still_clock);
        EXPECT_TRUE(watch_catching_up());

        play_until_held(watched);
        EXPECT_EQ(frame_counter, 30u - 6u) << "held the delay behind the newest frame";
        EXPECT_FALSE(watch_catching_up()) << "near the target it no longer catches up";
        EXPECT_TRUE(is_watching_room_match());
        EXPECT_TRUE(layer_lanwatch_active());
        EXPECT_EQ(frame_stop_reason, kStopReplayHold);

        const uint32_t at90 = cut_before(parts.stream, 90);
        room.feed(commands(at30, 90, Bytes(parts.stream.begin() + at30, parts.stream.begin() + at90)));
        ASSERT_TRUE(receive_until([] { return room_watch().newest_frame == 90; }));
        play_until_held(watched);
        EXPECT_EQ(frame_counter, 90u - 6u);

        uint32_t last = kFrames;
        if (c.lost) {
            room.lose();
            ASSERT_TRUE(receive_until([] { return room_watch().room_lost; }));
            last = 90;
        } else {
            room.feed(commands(at90, kFrames, Bytes(parts.stream.begin() + at90, parts.stream.end())));
            room.feed(end_block(kFrames, static_cast<uint32_t>(parts.stream.size())));
            ASSERT_TRUE(receive_until([] { return room_watch().ended; }));
        }
        EXPECT_EQ(room_watch().end_frame, last);
        play_until_held(watched);
        EXPECT_EQ(frame_counter, last) << "played to the end frame";
        EXPECT_TRUE(replay_playback_paused());
        ASSERT_EQ(watched.size(), last + 1);
        test_support::expect_same_digests(
            std::vector<uint64_t>(recorded.begin(), recorded.begin() + last + 1), watched,
            "the watched match");
        EXPECT_TRUE(end_watched_game());
        EXPECT_EQ(room_watch().state, 0);
        EXPECT_FALSE(is_watching_room_match());
    }
}

// A watcher that comes late to a long match gets it from the room in parts of whole frames, each part but the
// last at the frame it already had: it holds where it is while they come, and plays the match to the
// players' last state once the last part and the end came.
TEST_F(SeatWatchGame, ALateWatcherTakesTheMatchInPartsAndPlaysItToThePlayersLastState) {
    test_support::ClassicGames  classic;
    const std::vector<uint64_t> recorded = record();
    ASSERT_EQ(recorded.size(), kFrames + 1);
    const FedParts parts = parts_of(test_support::last_replay_path());
    const uint32_t size  = static_cast<uint32_t>(parts.stream.size());
    // A part for each frame that has commands.
    std::vector<uint32_t> cuts{0};
    for (uint32_t frame = 1; frame <= kFrames; ++frame) {
        if (const uint32_t at = cut_before(parts.stream, frame); at != cuts.back() && at != size) {
            cuts.push_back(at);
        }
    }
    cuts.push_back(size);
    const size_t count = cuts.size() - 1;
    ASSERT_GE(count, 2u) << "the game has commands in two frames at least";
    const auto part = [&](size_t i) {
        return commands(cuts[i], i + 1 == count ? kFrames : 0,
                        Bytes(parts.stream.begin() + cuts[i], parts.stream.begin() + cuts[i + 1]));
    };

    LoopbackRoom room;
    watch_room_match(kMatch, "Fen duel");
    room.feed(beginning(kMatch, 1, 167, parts.header, parts.map));
    room.feed(part(0));
    ASSERT_TRUE(receive_until([&] { return room_watch().commands.size() == cuts[1]; }));
    ASSERT_TRUE(watch_start_replay()) << direct_start_refusal();
    enable_game_random(true);
    ASSERT_EQ(start_game(), 1);
    enable_game_random(false);
    std::vector<uint64_t> watched{game_state_hash()};
    test_support::start_frames(&fight_game::still_clock);
    play_until_held(watched);
    EXPECT_EQ(frame_counter, 0u) << "held at the frame it had";

    for (size_t i = 1; i + 1 < count; ++i) {
        room.feed(part(i));
    }
    ASSERT_TRUE(receive_until([&] { return room_watch().commands.size() == cuts[count - 1]; }));
    play_until_held(watched);
    EXPECT_EQ(frame_counter, 0u) << "parts before the last move no frame";
    EXPECT_EQ(room_watch().newest_frame, 0u);

    room.feed(part(count - 1));
    room.feed(end_block(kFrames, size));
    ASSERT_TRUE(receive_until([] { return room_watch().ended; }));
    EXPECT_EQ(room_watch().commands, parts.stream) << "the parts in order";
    play_until_held(watched);
    EXPECT_EQ(frame_counter, kFrames) << "played to the end frame";
    ASSERT_EQ(watched.size(), kFrames + 1);
    test_support::expect_same_digests(recorded, watched, "the match taken in parts");
    EXPECT_TRUE(end_watched_game());
}

// The game loop's clock, which the test moves, and the draws the loop asked for.
int32_t fake_clock_ms = 1000;
int32_t fake_clock() {
    return fake_clock_ms;
}
int  draws = 0;
void count_draw(const ScreenStale&, void*) {
    ++draws;
}

// While it lives every pass may present, and the passes that draw are counted in `draws` as the screen's
// redraw tells them.
class CountedDraws {
public:
    explicit CountedDraws(const std::string& folder) : settings_(folder) {
        use_settings_store(&settings_);
        set_frame_rate_setting(5);
        kept_ = screen_stale.listen(ScreenStalePlace::dialogs, count_draw);
    }
    ~CountedDraws() {
        screen_stale.listen(ScreenStalePlace::dialogs, kept_);
        forget_frame_rate_setting();
        use_settings_store(nullptr);
    }
    CountedDraws(const CountedDraws&)            = delete;
    CountedDraws& operator=(const CountedDraws&) = delete;

private:
    PortSettings                                                         settings_;
    decltype(screen_stale.listen(ScreenStalePlace::dialogs, count_draw)) kept_{};
};

TEST_F(SeatWatchGame, ALateWatcherCatchesUpWithoutDrawingOrWaitingThenHoldsTheDelayAtTheMatchsSpeed) {
    test_support::ClassicGames  classic;
    constexpr uint32_t          kLate    = 2100;
    const std::vector<uint64_t> recorded = record(kLate);
    ASSERT_EQ(recorded.size(), kLate + 1);
    const FedParts     parts = parts_of(test_support::last_replay_path());
    const CountedDraws counted(data_folder_.path());

    struct Case {
        uint32_t frame_ms;
        int32_t  speed;
        uint32_t delay_frames;  // 1 s at that frame time
    };
    for (const Case c : {Case{42, 6, 24}, Case{167, 0, 6}}) {
        SCOPED_TRACE(c.frame_ms);
        LoopbackRoom room;
        watch_room_match(kMatch, "Fen duel");
        room.feed(beginning(kMatch, 1, c.frame_ms, parts.header, parts.map));
        room.feed(commands(0, kLate, parts.stream));
        ASSERT_TRUE(receive_until([] { return room_watch().newest_frame == kLate; }));
        fake_clock_ms = 1000;
        ASSERT_NO_FATAL_FAILURE(start_watched_game(&fake_clock));
        uint32_t scroll = static_cast<uint32_t>(fake_clock_ms);
        // The first frame as the loop's start runs it: the watch then says it is catching up.
        ASSERT_EQ(run_headless_frames(1), 1);
        EXPECT_EQ(replay_pace_speed_now(), c.speed) << "the game speed follows the match's frame time";
        const uint32_t target = kLate - c.delay_frames;
        EXPECT_EQ(watch_target_frame(), target);

        // Catching up, the clock standing still: every pass runs its frame at once and draws nothing.
        draws             = 0;
        int caught_passes = 0;
        while (watch_catching_up() && caught_passes < 4000) {
            const uint32_t before = frame_counter;
            game_loop_pass(&scroll);
            ASSERT_EQ(frame_counter, before + 1) << "a pass that catches up does not wait for the clock";
            ++caught_passes;
        }
        EXPECT_FALSE(watch_catching_up());
        EXPECT_EQ(draws, 0) << "nothing is drawn while catching up";
        // The frame that came within 12 frames of the target ran, and catching up ended with it.
        EXPECT_EQ(frame_counter, target - kWatchNearFrames + 1);
        EXPECT_GT(caught_passes, 2000);

        // Near it, the frames wait for their time again, and each pass shows its picture.
        const uint32_t near = frame_counter;
        for (int n = 0; n < 3; ++n) {
            game_loop_pass(&scroll);
        }
        EXPECT_LE(frame_counter, near + 1) << "with the clock still, no frame is due";
        EXPECT_GT(draws, 0);
        for (int n = 0; n < 200 && frame_counter < target; ++n) {
            fake_clock_ms += static_cast<int32_t>(c.frame_ms);
            game_loop_pass(&scroll);
        }
        for (int n = 0; n < 5; ++n) {
            fake_clock_ms += static_cast<int32_t>(c.frame_ms);
            game_loop_pass(&scroll);
        }
        EXPECT_EQ(frame_counter, target) << "held the delay behind the newest frame";
        EXPECT_EQ(frame_stop_reason, kStopReplayHold);
        EXPECT_EQ(game_state_hash(), recorded[target]) << "the frame caught up to is the recorded one";

        end_watched_game();
    }
}

// The banner's filled shapes over a 1280 x 720 view; none when it draws nothing.
std::vector<PortDrawItem> banner_panels() {
    ui_draw_begin(1280, 720);
    std::vector<PortDrawItem> filled;
    if (!layer_lanwatch_draw(1280, 720, 0, 0, 1280, 720)) {
        return filled;
    }
    int32_t             count = 0;
    const PortDrawItem* items = draw_items(&count);
    for (int32_t i = 0; i < count; ++i) {
        if (items[i].shape[2] == kUiFilled) {
            filled.push_back(items[i]);
        }
    }
    return filled;
}

TEST_F(SeatWatchGame, LTakesAWatcherThatFellBehindBackToTheDelayAndNothingShowsWhileItCatchesUp) {
    test_support::ClassicGames  classic;
    constexpr uint32_t          kLong    = 600;
    const std::vector<uint64_t> recorded = record(kLong);
    ASSERT_EQ(recorded.size(), kLong + 1);
    const FedParts     parts = parts_of(test_support::last_replay_path());
    const CountedDraws counted(data_folder_.path());
    const int16_t      kept_state = program_state;

    LoopbackRoom room;
    watch_room_match(kMatch, "Fen duel");
    // 1 s at 42 ms a frame: a delay of 24 frames.
    room.feed(beginning(kMatch, 1, 42, parts.header, parts.map));
    uint32_t   fed     = 0;
    const auto feed_to = [&](uint32_t frame) {
        const uint32_t to =
            frame >= kLong ? static_cast<uint32_t>(parts.stream.size()) : cut_before(parts.stream, frame);
        room.feed(commands(fed, frame, Bytes(parts.stream.begin() + fed, parts.stream.begin() + to)));
        fed = to;
        return receive_until([&] { return room_watch().newest_frame == frame; });
    };
    ASSERT_TRUE(feed_to(200));
    fake_clock_ms = 1000;
    ASSERT_NO_FATAL_FAILURE(start_watched_game(&fake_clock));
    uint32_t scroll = static_cast<uint32_t>(fake_clock_ms);
    // Passes on the clock standing still while the watch catches up: each runs a frame at once and shows
    // nothing, from the watch's first pass on; the passes it took.
    const auto catch_up = [&] {
        draws               = 0;
        int passes          = 0;
        int banner_shown_at = -1;
        while (watch_catching_up() && passes < 1000) {
            if (banner_shown_at < 0 && !banner_panels().empty()) {
                banner_shown_at = static_cast<int>(frame_counter);
            }
            const uint32_t before = frame_counter;
            game_loop_pass(&scroll);
            if (frame_counter != before + 1) {
                ADD_FAILURE() << "a pass that catches up waited for the clock at frame " << before;
                break;
            }
            ++passes;
        }
        EXPECT_EQ(draws, 0) << "nothing is drawn while catching up";
        EXPECT_EQ(banner_shown_at, -1) << "the banner neither";
        return passes;
    };
    // Then the frames wait for their time: the clock moves a frame a pass until the playback is held.
    const auto play_on = [&](uint32_t to) {
        for (int n = 0; n < 400 && frame_counter < to; ++n) {
            fake_clock_ms += 42;
            game_loop_pass(&scroll);
        }
        for (int n = 0; n < 5; ++n) {
            fake_clock_ms += 42;
            game_loop_pass(&scroll);
        }
    };
    EXPECT_TRUE(watch_catching_up()) << "a watch starts by catching up";
    EXPECT_GT(catch_up(), 150);
    play_on(176);
    EXPECT_EQ(frame_counter, 176u) << "held the delay behind the newest frame";
    EXPECT_EQ(lanwatch_banner(room_watch().newest_at).info, "Fen duel · 1 s behind");
    EXPECT_GT(draws, 0) << "at the delay the game shows";
    EXPECT_EQ(banner_panels().size(), 2u) << "the banner's panel and its dot";

    // The live game ran on faster than this watcher plays it: 200 frames came while the clock stood still,
    // and the watch does not catch up by itself.
    ASSERT_TRUE(feed_to(400));
    for (int n = 0; n < 4; ++n) {
        fake_clock_ms += 42;
        game_loop_pass(&scroll);
    }
    EXPECT_EQ(frame_counter, 180u) << "a frame a frame's time";
    EXPECT_FALSE(watch_catching_up());
    PortLanWatchBanner banner = lanwatch_banner(room_watch().newest_at);
    EXPECT_EQ(banner.info, "Fen duel · 9 s behind") << "219 frames at 42 ms";
    EXPECT_EQ(banner.back, "L goes back to 1 s behind");
    EXPECT_EQ(banner_panels().size(), 3u) << "the second panel says how to go back";

    // L, as the window's key reaches the game's layers: back to the delay at once, nothing shown on the way.
    const auto press_l = [&] {
        program_state    = 3;
        const bool taken = offer_key_to_layers(kMsgKeyDown, 0x4C, 0);
        program_state    = kept_state;
        return taken;
    };
    EXPECT_TRUE(press_l());
    EXPECT_TRUE(watch_catching_up());
    EXPECT_GT(catch_up(), 150);
    play_on(376);
    EXPECT_EQ(frame_counter, 376u) << "back at the delay behind the newest frame";
    EXPECT_EQ(game_state_hash(), recorded[376]);
    banner = lanwatch_banner(room_watch().newest_at);
    EXPECT_EQ(banner.info, "Fen duel · 1 s behind");
    EXPECT_TRUE(banner.back.empty());
    EXPECT_EQ(banner_panels().size(), 2u);

    // The match ends at frame 600 while this watcher stands at 376: "Ended", as far behind as the end frame
    // lies ahead at the match's frame time, its dot light blue; L is still the watch's key but the playback
    // plays on at its pace to the end, where the banner says "Match Over" without a dot.
    ASSERT_TRUE(feed_to(kLong));
    room.feed(end_block(kLong, static_cast<uint32_t>(parts.stream.size())));
    ASSERT_TRUE(receive_until([] { return room_watch().ended; }));
    banner = lanwatch_banner(room_watch().newest_at + 60000);
    EXPECT_EQ(banner.status, "Ended");
    EXPECT_EQ(banner.info, "Fen duel · 9 s behind") << "224 frames at 42 ms, however long ago the end came";
    EXPECT_TRUE(banner.back.empty());
    std::vector<PortDrawItem> panels = banner_panels();
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_NEAR(panels[1].color[0], 0x9E / 255.0f, 1e-4) << "the ended dot is light blue";
    EXPECT_TRUE(press_l());
    EXPECT_FALSE(watch_catching_up()) << "an ended match has no live point to go back to";
    play_on(kLong);
    EXPECT_EQ(frame_counter, kLong) << "played to the end frame";
    EXPECT_EQ(game_state_hash(), recorded[kLong]);
    banner = lanwatch_banner(room_watch().newest_at);
    EXPECT_EQ(banner.status, "Match Over");
    EXPECT_EQ(banner.info, "Fen duel");
    panels = banner_panels();
    EXPECT_EQ(panels.size(), 1u) << "no dot once it is over";

    end_watched_game();
}

uint64_t fake_counter = 0;
uint64_t fake_count() {
    return fake_counter;
}

TEST_F(SeatWatchGame, TheBannerLAndTheDirectorFollowWhereTheWatchStands) {
    test_support::ClassicGames  classic;
    const std::vector<uint64_t> recorded = record();
    const FedParts              parts    = parts_of(test_support::last_replay_path());
    LoopbackRoom                room;
    watch_room_match(kMatch, "Fen duel");
    // 1 s at 167 ms a frame: a delay of 6 frames.
    uint32_t fed = 0;
    ASSERT_TRUE(feed_to_frame(room, parts, 167, 30, &fed));
    ASSERT_NO_FATAL_FAILURE(start_watched_game(&fight_game::still_clock));
    std::vector<uint64_t> played;
    play_until_held(played);
    ASSERT_EQ(frame_counter, 24u);

    // At the delay: live, a second behind, and no second panel.
    PortLanWatchBanner banner = lanwatch_banner(room_watch().newest_at);
    EXPECT_EQ(banner.status, "Live");
    EXPECT_EQ(banner.info, "Fen duel · 1 s behind");
    EXPECT_TRUE(banner.back.empty());
    // Between blocks the live game is guessed on from the time, 16 frames at most; the seconds are the
    // nearest whole ones.
    EXPECT_EQ(lanwatch_banner(room_watch().newest_at + 167 * 3).behind_seconds, 2u) << "9 frames, 1,503 ms";
    EXPECT_EQ(lanwatch_banner(room_watch().newest_at + 60000).behind_seconds, 4u) << "22 frames, 3,674 ms";

    // L: taken as a press and as a typed letter; it catches up only when the target lies more than 24 frames
    // ahead.
    struct Key {
        const char* what;
        uint32_t    newest;  // the newest frame the feed brought
        uint32_t    key;
        bool        down, repeat;
        bool        taken, catches_up;
    };
    const Key keys[] = {
        {"L at the delay", 30, 0x4C, true, false, true, false},
        {"typed l", 30, 'l', false, false, true, false},
        {"typed L", 30, 'L', false, false, true, false},
        {"another key", 30, 'K', true, false, false, false},
        {"L held down", 30, 0x4C, true, true, false, false},
        {"L 24 frames behind", 54, 0x4C, true, false, true, false},
        {"L 25 frames behind", 55, 0x4C, true, false, true, true},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.what);
        if (k.newest > room_watch().newest_frame) {
            room.feed(commands(fed, k.newest, {}));
            const uint32_t newest = k.newest;
            ASSERT_TRUE(receive_until([&] { return room_watch().newest_frame == newest; }));
        }
        EXPECT_EQ(layer_lanwatch_key(k.key, k.down, k.repeat), k.taken);
        EXPECT_EQ(watch_catching_up(), k.catches_up);
        // While it catches up the game shows nothing, and the banner neither.
        EXPECT_EQ(banner_panels().empty(), k.catches_up);
        if (k.newest != 54) {
            continue;
        }
        // 30 frames behind at 167 ms, more than two seconds past the delay: the banner says so and how to go
        // back. Drawn, its panel is centred 20/480 of the height down, its red dot, and the second panel
        // directly below it.
        const PortLanWatchBanner far = lanwatch_banner(room_watch().newest_at);
        EXPECT_EQ(far.info, "Fen duel · 5 s behind");
        EXPECT_EQ(far.back, "L goes back to 1 s behind");
        const std::vector<PortDrawItem> filled = banner_panels();
        ASSERT_EQ(filled.size(), 3u);
        const float u = 720.0f / 480.0f, p = 4 * u, r = 3 * u, panel_h = 2 * p + 1.15f * 8 * u;
        EXPECT_FLOAT_EQ(filled[0].rect[1], 20 * u);
        EXPECT_FLOAT_EQ(filled[0].rect[0] + filled[0].rect[2] / 2, 640.0f);
        EXPECT_FLOAT_EQ(filled[0].rect[3], panel_h);
        EXPECT_FLOAT_EQ(filled[0].color[3], 0.55f);
        EXPECT_NEAR(filled[1].color[0], 0xE5 / 255.0f, 1e-4) << "the live dot is red";
        EXPECT_NEAR(filled[1].color[1], 0x48 / 255.0f, 1e-4);
        EXPECT_FLOAT_EQ(filled[1].rect[2], 2 * r);
        EXPECT_FLOAT_EQ(filled[2].rect[1], 20 * u + panel_h + r);
        EXPECT_FLOAT_EQ(filled[2].rect[0] + filled[2].rect[2] / 2, 640.0f);
    }
    // In the game, the window's L reaches the watch through the game's key layers, and TV mode switched off
    // by the player is on again at the next present.
    const int16_t kept_state = program_state;
    program_state            = 3;
    EXPECT_TRUE(offer_key_to_layers(kMsgChar, 'l', 0));
    EXPECT_TRUE(offer_key_to_layers(kMsgKeyDown, 0x4C, 0));
    reset_tv_mode();
    EXPECT_FALSE(tv_mode_on());
    watch_check_leave();
    EXPECT_TRUE(tv_mode_on());
    toggle_tv_mode();
    watch_check_leave();
    EXPECT_TRUE(tv_mode_on());
    reset_tv_mode();
    program_state = kept_state;

    // Far behind the delay, the banner says so and how to go back.
    room.feed(commands(fed, 90, {}));
    ASSERT_TRUE(receive_until([] { return room_watch().newest_frame == 90; }));
    banner = lanwatch_banner(room_watch().newest_at);
    EXPECT_EQ(banner.info, "Fen duel · " + std::to_string((90u - 24u) * 167 / 1000) + " s behind");
    EXPECT_EQ(banner.back, "L goes back to 1 s behind");
    EXPECT_TRUE(banner_panels().empty()) << "still catching up";

    // The director looks ahead two seconds (11 frames at 167 ms) for the hottest fight; past ones go.
    struct Seen {
        uint32_t frame;
        int32_t  x;
        uint32_t heat;
    };
    for (const Seen f : {Seen{10, 100, 900}, Seen{26, 200, 200}, Seen{33, 300, 500}, Seen{33, 400, 500},
                         Seen{36, 500, 900}}) {
        room.feed(fight(f.frame, f.x, 64, f.heat));
    }
    ASSERT_TRUE(receive_until([] { return room_watch().fights.size() == 5; }));
    int32_t x = 0, y = 0;
    float   heat = 0;
    ASSERT_TRUE(director_pick_fight(&x, &y, &heat));
    EXPECT_EQ(x, 300) << "the hottest within the window, the earlier of equals";
    EXPECT_FLOAT_EQ(heat, 5.0f);
    EXPECT_EQ(room_watch().fights.front().frame, 26u) << "the fight behind the playback went";

    // TV mode's director takes the fight ahead when it lies away from its place and is hotter, not at once
    // after it chose a place.
    set_clock_counter(&fake_count, 1000);
    fake_counter = 100000;
    reset_tv_mode();
    toggle_tv_mode();
    double aim_x = 0, aim_y = 0, zoom = 0;
    tv_aim(&aim_x, &aim_y, &zoom);
    int32_t column = -1, row = -1;
    ASSERT_TRUE(tv_focus(&column, &row)) << "the armies' place first";
    // A fight two cells away from it, hotter than anything there.
    const int32_t far_column = column >= 2 ? column - 2 : column + 2;
    const int32_t far_x = far_column * kTvCell + kTvCell / 2, far_y = row * kTvCell + kTvCell / 2;
    room.feed(fight(30, far_x, far_y, 100000));
    ASSERT_TRUE(receive_until([] { return room_watch().fights.size() == 5; }));
    tv_aim(&aim_x, &aim_y, &zoom);
    int32_t held_column = -1, held_row = -1;
    ASSERT_TRUE(tv_focus(&held_column, &held_row));
    EXPECT_EQ(held_column, column) << "no switch within 2 s of the last";
    fake_counter += 2100;
    ASSERT_TRUE(tv_aim(&aim_x, &aim_y, &zoom));
    ASSERT_TRUE(tv_focus(&held_column, &held_row));
    EXPECT_EQ(held_column, far_column);
    EXPECT_EQ(held_row, row);
    EXPECT_EQ(aim_x, static_cast<double>(far_x));
    EXPECT_EQ(aim_y, static_cast<double>(far_y));
    reset_tv_mode();
    set_clock_counter(nullptr, 0);

    // The end: "Ended" while the playback has frames to go, "Match Over" at the end frame.
    room.feed(commands(fed, kFrames, Bytes(parts.stream.begin() + fed, parts.stream.end())));
    room.feed(end_block(kFrames, static_cast<uint32_t>(parts.stream.size())));
    ASSERT_TRUE(receive_until([] { return room_watch().ended; }));
    banner = lanwatch_banner(room_watch().newest_at);
    EXPECT_EQ(banner.status, "Ended");
    EXPECT_TRUE(banner.back.empty()) << "an ended match has no live point to go back to";
    std::vector<uint64_t> rest;
    play_until_held(rest);
    ASSERT_EQ(frame_counter, kFrames);
    EXPECT_EQ(game_state_hash(), recorded[kFrames]);
    banner = lanwatch_banner(room_watch().newest_at);
    EXPECT_EQ(banner.status, "Match Over");
    EXPECT_EQ(banner.info, "Fen duel");
    stop_game_loop(4);
    set_game_clock(nullptr);
    end_game(1);
}

uint64_t watch_ms = 0;
uint64_t watch_time() {
    return watch_ms;
}

TEST_F(SeatWatchGame, TheHostCopyPlaysAtOnceSendsChecksPicturesAndFightsAndEndsItsProcessAtTheEnd) {
    test_support::ClassicGames  classic;
    constexpr uint32_t          kLong    = 250;
    const std::vector<uint64_t> recorded = record(kLong);
    ASSERT_EQ(checks_.size(), 2u) << "frames 120 and 240";
    const FedParts parts = parts_of(test_support::last_replay_path());
    // The frame as the game would have shown it: all red.
    create_frame_palette();
    const FrameColour red[2] = {{0, 0, 0, 255}, {210, 10, 0, 255}};
    set_frame_palette(red, 0, 2);
    uint8_t* pixels = nullptr;
    int      pitch  = 0;
    frame_pixels(&pixels, &pitch);
    std::memset(pixels, 1, static_cast<size_t>(pitch) * kFrameHeight);
    watch_ms = 1000;
    set_watch_clock(&watch_time);

    LoopbackRoom room;
    watch_as_room_copy(kMatch);
    EXPECT_TRUE(room.frames().empty()) << "the room knows its copy: no watch message";
    room.feed(beginning(kMatch, 0, 42, parts.header, parts.map));
    // The match's commands come as it is played, eight frames a block.
    uint32_t   fed     = 0;
    uint32_t   newest  = 0;
    const auto feed_to = [&](uint32_t frame) {
        const uint32_t to = cut_before(parts.stream, frame);
        room.feed(commands(fed, frame, Bytes(parts.stream.begin() + fed, parts.stream.begin() + to)));
        fed    = to;
        newest = frame;
        return receive_until([&] { return room_watch().newest_frame == newest; });
    };
    ASSERT_TRUE(feed_to(8));
    EXPECT_EQ(room_watch().delay_frames, 0u);
    ASSERT_NO_FATAL_FAILURE(start_watched_game(&fight_game::still_clock));
    reset_tv_mode();
    // A second of the steady clock every tenth frame: a picture each time, none between.
    for (int n = 0; n < 400 && frame_counter < kLong - 5; ++n) {
        if (frame_counter % 10 == 0) {
            watch_ms += 1000;
        }
        if (frame_counter + 1 >= newest) {
            ASSERT_TRUE(feed_to(newest + 8));
        }
        ASSERT_EQ(run_headless_frames(1), 1);
        EXPECT_FALSE(watch_catching_up()) << "no delay, and never behind the newest frame";
    }
    EXPECT_EQ(game_state_hash(), recorded[frame_counter]);

    std::map<uint32_t, Bytes> checks;
    std::vector<int>          slots;
    std::vector<uint32_t>     fights;
    for (const lan_test::Frame& f : room.frames()) {
        ASSERT_EQ(f.type, kSeatFeedFrame);
        PortLanReader r(f.payload);
        const uint8_t kind = r.u8();
        ASSERT_EQ(r.u32(), static_cast<uint32_t>(kMatch));
        if (kind == kFeedStateCheck) {
            const Bytes record = r.bytes(r.left());
            uint32_t    frame  = 0;
            std::memcpy(&frame, record.data(), 4);
            checks[frame] = record;
        } else if (kind == kFeedPicture) {
            slots.push_back(r.u8());
            EXPECT_EQ(r.text(), std::string(player_slots[slots.back()].name));
            EXPECT_EQ(r.u16(), 192);
            EXPECT_EQ(r.u16(), 108);
            ASSERT_EQ(r.u32(), 62208u);
            const Bytes rgb = r.bytes(62208);
            EXPECT_FALSE(r.overflow());
            EXPECT_EQ(rgb[0], 210);
            EXPECT_EQ(rgb[62207], 0);
        } else if (kind == kFeedFight) {
            fights.push_back(r.u32());
            r.u32();
            r.u32();
            EXPECT_GT(r.u32(), 0u) << "the heat";
            EXPECT_FALSE(r.overflow());
        } else {
            ADD_FAILURE() << "a block of kind " << int(kind);
        }
    }
    EXPECT_EQ(checks, checks_) << "the copy's checks are the players' own";
    // A picture of the army the view went to at the call before: the two players' in turn, while both
    // stand (the fight's loser falls near its end, and then only the winner's army is shown).
    ASSERT_GE(slots.size(), 20u);
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(slots[i], static_cast<int>(i % 2)) << i;
    }
    ASSERT_FALSE(fights.empty()) << "the armies fight at once";
    for (size_t i = 1; i < fights.size(); ++i) {
        EXPECT_GE(fights[i] - fights[i - 1], kWatchFightGap);
    }

    // The match's end: the copy plays it to its last frame, leaves the room and ends its process with 0.
    EXPECT_EXIT(
        {
            ending_child = true;
            feed_to(kLong);
            room.feed(end_block(kLong, static_cast<uint32_t>(parts.stream.size())));
            receive_until([] { return room_watch().ended; });
            for (int n = 0; n < 100; ++n) {
                run_headless_frames(1);
            }
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    set_watch_clock(nullptr);
    drop_frame_palette();
    clear_frame();
    stop_game_loop(4);
    set_game_clock(nullptr);
    end_game(1);
}

TEST_F(SeatWatchGame, WhileCatchingUpTheSeatIsReadOnceAFramesTimeAndTheWatchCatchesUpToWhatCameMeanwhile) {
    test_support::ClassicGames  classic;
    constexpr uint32_t          kLong    = 600;
    const std::vector<uint64_t> recorded = record(kLong);
    ASSERT_EQ(recorded.size(), kLong + 1);
    const FedParts parts = parts_of(test_support::last_replay_path());
    watch_ms             = 1000;
    set_watch_clock(&watch_time);

    LoopbackRoom room;
    watch_room_match(kMatch, "Fen duel");
    // 1 s at 42 ms a frame: a delay of 24 frames.
    uint32_t at300 = 0;
    ASSERT_TRUE(feed_to_frame(room, parts, 42, 300, &at300));
    fake_clock_ms = 1000;
    ASSERT_NO_FATAL_FAILURE(start_watched_game(&fake_clock));
    uint32_t scroll = static_cast<uint32_t>(fake_clock_ms);
    ASSERT_EQ(run_headless_frames(1), 1);
    ASSERT_TRUE(watch_catching_up());
    const auto passes_to = [&](uint32_t frame) {
        while (watch_catching_up() && frame_counter < frame) {
            game_loop_pass(&scroll);
        }
    };
    passes_to(100);
    ASSERT_TRUE(watch_catching_up());

    // The live game went on while this watcher caught up: the rest of the match comes. The gate read the
    // seat at the first frame; it reads it again only once a frame's time has passed on the watch's clock.
    room.feed(commands(at300, kLong, Bytes(parts.stream.begin() + at300, parts.stream.end())));
    passes_to(150);
    watch_ms += 41;
    passes_to(170);
    EXPECT_EQ(room_watch().newest_frame, 300u) << "read again before a frame's time had passed";
    ASSERT_TRUE(watch_catching_up());
    watch_ms += 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (room_watch().newest_frame != kLong && watch_catching_up() &&
           std::chrono::steady_clock::now() < deadline) {
        game_loop_pass(&scroll);
        // Should the block not be in yet, the next read comes a frame's time later.
        watch_ms += 42;
    }
    EXPECT_EQ(room_watch().newest_frame, kLong) << "the feed that came while catching up is taken";
    ASSERT_TRUE(watch_catching_up()) << "taken before catching up reached the old target";
    EXPECT_LT(frame_counter, 300u - 24u - kWatchNearFrames);

    // Catching up goes on to the delay behind the newest frame, and the frame it ends at is the recorded one.
    passes_to(kLong);
    EXPECT_FALSE(watch_catching_up());
    EXPECT_EQ(frame_counter, kLong - 24 - kWatchNearFrames + 1);
    EXPECT_EQ(game_state_hash(), recorded[frame_counter]);

    set_watch_clock(nullptr);
    end_watched_game();
}

}  // namespace
