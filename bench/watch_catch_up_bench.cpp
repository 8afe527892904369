// A late watcher of a room match catching up: the demo game's first 10,000 frames (two computers and a
// watcher on the demo map, the classic rules, so that its replay takes the classic form) recorded, then fed
// to the watch as a room sends a watcher that comes late everything so far, in one beginning and one
// commands block over a loopback seat, and played through the game loop's passes while the watch catches up
// (every pass runs its frames at once and draws nothing) until it comes near the room's delay at frame
// 10,000; beside it, the same replay played to its last frame at once, without drawing, as fast as the
// machine steps it. The goal speaks of the frames, so each side is timed from its first frame run to its end:
// "time_vs_replay" is the catch-up's time as a multiple of the replay's (the goal: at most 1.1), ms_catch_up
// and ms_replay give each. What comes before the first frame differs in kind (the watch takes the room's
// blocks and writes them as its replay, the replay reads its file): ms_watch_start and ms_replay_start give
// it, and whole_time_vs_replay the ratio of the two from the start. frames_caught_up and frames_replayed are
// the frames each ran.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "bench/bench_reference.h"
#include "engine/base/frame_counter.h"
#include "engine/base/game_random.h"
#include "engine/base/local_player.h"
#include "engine/game/game_direct.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/net/NetTurns.h"
#include "engine/net/net_record.h"
#include "platform/files.h"
#include "port/base/port_rules.h"
#include "port/base/port_start_hooks.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"
#include "port/lan/port_seat_feed.h"
#include "port/replay/port_replay.h"
#include "port/seat/port_lanwatch.h"
#include "port/start/port_demo_game.h"
#include "port/view/port_frame_clock.h"
#include "tools/fixture/fixture_demo.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kFrames    = 10000;
constexpr int32_t  kMatch     = 9;
constexpr int16_t  kStateMenu = 4;
// A delay of 1 s at 42 ms a frame is 24 frames; catching up ends once the frame is within 12 of the target,
// so a newest frame this far past 10,000 has it end at frame 10,000.
constexpr uint32_t kNewestFrame = kFrames + 24 + kWatchNearFrames - 1;

int32_t still_clock() {
    return 1000;
}

// The room's end of the watcher's seat on 127.0.0.1: it welcomes the seat and sends it feed blocks.
class LoopbackRoom {
public:
    bool open(std::string* error) {
        net_startup();
        uint16_t port = 0;
        listener_     = net_listen_loopback(port);
        if (listener_ < 0 || !seat_connect("127.0.0.1", port, "", "")) {
            *error = "no loopback seat";
            return false;
        }
        if (!poll_until([&] { return (room_ = net_accept(listener_)) >= 0; })) {
            *error = "the seat did not connect";
            return false;
        }
        uint8_t type = 0;
        Bytes   hello;
        poll_until([&] { return net_read_frame(room_, type, hello); });
        const std::string welcome = R"({"t":"welcome","you":3})";
        net_send_frame(room_, kSeatMessageFrame, Bytes(welcome.begin(), welcome.end()));
        if (!poll_until([] {
                seat_poll();
                return seat_is_connected();
            })) {
            *error = "the seat was not welcomed";
            return false;
        }
        return true;
    }
    ~LoopbackRoom() {
        unwatch_room_match();
        seat_leave();
        if (room_ >= 0) {
            net_close(room_);
        }
        if (listener_ >= 0) {
            net_close_listener(listener_);
        }
        poll_until([] { return net_connection_count() == 0; });
    }
    void feed(const Bytes& block) { net_send_frame(room_, kSeatFeedFrame, block); }
    // What the seat sent (its watch and unwatch messages, its state checks), let go of.
    void drain() {
        uint8_t type = 0;
        Bytes   payload;
        while (net_read_frame(room_, type, payload)) {
        }
    }

    template <class Done>
    static bool poll_until(Done done) {
        for (int n = 0; n < 2000; ++n) {
            if (done()) {
                return true;
            }
            net_poll();
            net_wait(1);
        }
        return false;
    }

private:
    int32_t listener_ = -1;
    int32_t room_     = -1;
};

// The recorded game's parts as a room's feed carries them.
struct FeedParts {
    Bytes header;
    Bytes stream;
    Bytes map;
};

bool read_parts(const std::string& path, FeedParts* parts, std::string* error) {
    PortReplayInfo info;
    if (!read_replay_info(path.c_str(), info, &parts->map) || info.own) {
        *error = info.own ? "the recorded replay took the own form" : "the recorded replay does not read";
        return false;
    }
    const auto* header = reinterpret_cast<const uint8_t*>(&info.header);
    parts->header.assign(header, header + sizeof info.header);
    if (load_replay(path.c_str(), nullptr) != 1) {
        *error = "the recorded replay does not load";
        return false;
    }
    const uint8_t* bytes = nullptr;
    int            open  = 0;
    int            frame = 0;
    const int      used  = get_recorded_stream(&bytes, &open, &frame);
    parts->stream.assign(bytes, bytes + (used > 0 ? used : 0));
    replay_playing = false;
    free_replay_map_data();
    return true;
}

Bytes beginning(const FeedParts& parts) {
    PortLanWriter w;
    w.u8(kFeedBeginning).u32(static_cast<uint32_t>(kMatch)).u32(1).u32(42).u32(kFeedMagicClassic);
    payload_put_blob(w, parts.header);
    payload_put_blob(w, parts.map);
    payload_put_blob(w, Bytes{});
    return w.take();
}

Bytes commands(const FeedParts& parts) {
    PortLanWriter w;
    w.u8(kFeedCommands)
        .u32(static_cast<uint32_t>(kMatch))
        .u32(0)
        .u32(kNewestFrame)
        .u32(static_cast<uint32_t>(parts.stream.size()));
    w.bytes(parts.stream);
    return w.take();
}

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// What one side ran: the frame it came to (0 when it did not start), the milliseconds before its first
// frame and from there to its end.
struct SideRun {
    uint32_t frames   = 0;
    double   start_ms = 0;
    double   run_ms   = 0;
};

// One watch from its ask to the end of its catching up.
SideRun catch_up(LoopbackRoom& room, const FeedParts& parts) {
    SideRun                 run;
    const Clock::time_point asked = Clock::now();
    watch_room_match(kMatch, "Fen Brawl");
    room.feed(beginning(parts));
    room.feed(commands(parts));
    if (!LoopbackRoom::poll_until([] {
            watch_receive_feed();
            return room_watch().newest_frame == kNewestFrame;
        }) ||
        !watch_start_replay()) {
        unwatch_room_match();
        return run;
    }
    enable_game_random(true);
    const int ready = start_game();
    enable_game_random(false);
    Clock::time_point first = Clock::now();
    if (ready != 0) {
        // The game's frames start at once, as a watched replay's do behind the room's delay: no countdown
        // holds them on the still clock.
        set_game_clock(&still_clock);
        game_running       = true;
        periodic_countdown = 1;
        set_game_started();
        // The loop's start runs the first frame: the watch then says it is catching up.
        run_headless_frames(1);
        first           = Clock::now();
        uint32_t scroll = 1000;
        while (game_running && watch_catching_up()) {
            game_loop_pass(&scroll);
        }
        run.frames = frame_counter;
        if (game_running) {
            stop_game_loop(kStateMenu);
        }
        set_game_clock(nullptr);
    }
    end_game(0);
    replay_playing = false;
    free_replay_map_data();
    watch_end_after_game();
    room.drain();
    const Clock::time_point end = Clock::now();
    run.start_ms                = ms_between(asked, first);
    run.run_ms                  = ms_between(first, end);
    return run;
}

// The replay from its start to its end, timed from its first frame as the catch-up is.
SideRun play_replay(const std::string& path) {
    SideRun                 run;
    const Clock::time_point opened = Clock::now();
    Clock::time_point       first  = opened;
    run.frames                     = play_demo_replay(path, false, [&](uint32_t frame) {
                     if (frame == 1) {
                         first = Clock::now();
                     }
                 }).frames;
    const Clock::time_point end    = Clock::now();
    run.start_ms                   = ms_between(opened, first);
    run.run_ms                     = ms_between(first, end);
    return run;
}

void BM_WatchCatchUp(benchmark::State& state) {
    DemoInstallSession session;
    DemoGameOptions    options;
    if (!bench_support::open_demo_game(state, session, fixture::kDemoMapName, &options)) {
        return;
    }
    // The classic rules: the watch is fed the classic form, whose replay carries no extension block.
    set_setup_rules(0);
    options.seed                  = 7;
    options.frame_cap             = kFrames;
    const DemoGameResult recorded = play_demo_game(options);
    reset_setup_record();
    const std::string replay =
        plat::with_trailing_separator(get_data_folder()) + "maps/replays/LastReplay.rep";
    FeedParts   parts;
    std::string error;
    if (!recorded.ready || recorded.frames < kFrames || !read_parts(replay, &parts, &error)) {
        state.SkipWithError(!recorded.ready             ? recorded.error.c_str()
                            : recorded.frames < kFrames ? "the demo game ended before 10,000 frames"
                                                        : error.c_str());
        return;
    }
    LoopbackRoom room;
    if (!room.open(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The pair's whole times (the benchmark's own is the catch-up's), and the frames' alone.
    bench_support::PairTimes whole;
    bench_support::PairTimes frames;
    SideRun                  caught;
    SideRun                  replayed;
    double                   watch_start_ms  = 0;
    double                   replay_start_ms = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, whole, [&] { caught = catch_up(room, parts); }, [&] { replayed = play_replay(replay); });
        frames.ours += caught.run_ms / 1000.0;
        frames.reference += replayed.run_ms / 1000.0;
        watch_start_ms += caught.start_ms;
        replay_start_ms += replayed.start_ms;
    }
    if (caught.frames == 0 || replayed.frames == 0) {
        state.SkipWithError(caught.frames == 0 ? "the watch did not start" : "the replay did not play");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    bench_support::report_time(state, frames, "replay");
    if (whole.reference > 0) {
        state.counters["whole_time_vs_replay"] = whole.ours / whole.reference;
    }
    state.counters["ms_catch_up"]      = frames.ours * 1000.0 / n;
    state.counters["ms_replay"]        = frames.reference * 1000.0 / n;
    state.counters["ms_watch_start"]   = watch_start_ms / n;
    state.counters["ms_replay_start"]  = replay_start_ms / n;
    state.counters["frames_caught_up"] = static_cast<double>(caught.frames);
    state.counters["frames_replayed"]  = static_cast<double>(replayed.frames);
}
BENCHMARK(BM_WatchCatchUp)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
