// The room forwarding one match's feed to 16 watchers: each pass passes the source's new command bytes
// (8 frames' worth) on to every watcher. The goal: under 1 ms a pass, beside the reference of the same
// blocks written straight to the same 16 links.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "port/base/port_json.h"
#include "port/base/port_start_hooks.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat_feed.h"
#include "port/room/port_room.h"
#include "port/room/port_room_admission.h"
#include "port/room/port_room_feed.h"
#include "port/room/port_room_matches.h"
#include "port/room/port_room_messages.h"
#include "port/room/port_room_websocket.h"
#include "port/start/port_launch_options.h"

namespace {

constexpr int    kWatchers  = 16;
constexpr size_t kPassBytes = 120;  // a busy game's commands over 8 frames

// A room's records without its listener: a match, the device whose feed it has and 16 watchers, each on
// one end of a loopback link whose other end the benchmark drains.
struct FeedRoom {
    std::string          root;
    std::vector<int32_t> far_ends;
    uint32_t             match = 0;
    // Set as the constructor's last step, so every early return leaves it false. The benchmark has
    // to check it before it uses the match.
    bool                 ready = false;

    FeedRoom() {
        // mkdtemp writes the name it chose over the X characters in place, so it needs this
        // writable string; root takes the name only once the folder exists.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantrell-feed-bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        root = pattern;
        set_data_folder(root + "/");
        room_reset();
        net_startup();
        uint16_t      port     = 0;
        const int32_t listener = net_listen_loopback(port);
        uint32_t      loopback = 0;
        parse_ipv4("127.0.0.1", loopback);
        PortJson settings;
        json_parse(R"({"name":"Fen Skirmish"})", settings);
        PortRoomMatch& m = room_new_match(settings);
        m.state          = "live";
        match            = m.number;
        // Makes one link and the room's device on it, all in one thread: the system completes a
        // loopback handshake before accept is called, so connecting first does not deadlock.
        // Accepting is tried up to 2,000 times, and null comes back if either end is missing. The
        // outgoing end goes into far_ends, the accepted end to the device.
        const auto make  = [&]() -> PortRoomDevice* {
            const int32_t out = net_connect(loopback, port, 2000);
            int32_t       in  = -1;
            for (int i = 0; i < 2000 && (in = net_accept(listener)) < 0; ++i) {
                net_poll();
                net_wait(1);
            }
            if (out < 0 || in < 0) {
                return nullptr;
            }
            far_ends.push_back(out);
            return &room_make_device(in, false, loopback);
        };
        PortRoomDevice* source = make();
        if (source == nullptr) {
            return;
        }
        source->match = match;
        PortLanWriter beginning;
        beginning.u32(kFeedMagicOwn);
        payload_put_blob(beginning, std::vector<uint8_t>(kFeedHeaderBytes, 1));
        payload_put_blob(beginning, std::vector<uint8_t>(4096, 2));
        payload_put_blob(beginning, std::vector<uint8_t>{});
        PortRoomFeed& feed = m.feeds[source->id];
        feed.beginning     = beginning.take();
        m.feed_source      = source->id;
        for (int i = 0; i < kWatchers; ++i) {
            PortRoomDevice* watcher = make();
            if (watcher == nullptr) {
                return;
            }
            watcher->match = match;
            // The match is looked up by number again, and neither m nor source is used once
            // watchers are being made, so nothing here relies on their addresses while devices are
            // added.
            room_match(match)->watchers.push_back(watcher->id);
        }
        net_close_listener(listener);
        ready = true;
    }
    // Runs after an early return in the constructor too, and then closes just the far ends made so
    // far. The error_code overload keeps a failed removal from throwing out of the destructor.
    ~FeedRoom() {
        for (const int32_t id : far_ends) {
            net_close(id);
        }
        room_reset();
        web_reset(true);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // Empties all 17 far ends, the source's and the 16 watchers', and discards what was read. Each
    // iteration sends a watcher two frames, the room's and the bare one, which would otherwise
    // pile up unread on the links.
    void drain() {
        net_poll();
        uint8_t              type = 0;
        std::vector<uint8_t> payload;
        for (const int32_t id : far_ends) {
            while (net_read_frame(id, type, payload)) {
            }
        }
    }
};

void BM_RoomFeedForward(benchmark::State& state) {
    FeedRoom room;
    if (!room.ready) {
        state.SkipWithError("the links could not be made");
        return;
    }
    PortRoomMatch&             match = *room_match(room.match);
    PortRoomFeed&              feed  = match.feeds[match.feed_source];
    const std::vector<uint8_t> bytes(kPassBytes, 7);
    room_feed_watchers(room.match);  // every watcher has its beginning
    room.drain();
    // The room's ends of the watchers' links, gathered before the loop so that the reference's
    // time holds no device lookups. The source's own link is not among them.
    std::vector<int32_t> links;
    for (const uint32_t w : match.watchers) {
        links.push_back(room_device(w)->connection);
    }
    bench_support::PairTimes times;
    for (auto _ : state) {
        // The bytes and the frame number go in before the timed call, which is given only the
        // match's number. After three passes the feed has grown by 360 bytes and 24 frames.
        feed.commands.insert(feed.commands.end(), bytes.begin(), bytes.end());
        feed.frame_reached += 8;
        // Built outside the timing, so the reference measures the sends alone.
        PortLanWriter block;
        block.u8(kFeedCommands).u32(room.match).u32(0).u32(feed.frame_reached).u32(kPassBytes).bytes(bytes);
        bench_support::time_pair(
            state, times, [&] { room_feed_watchers(room.match); },
            [&] {
                for (const int32_t id : links) {
                    net_send_frame(id, kRoomFeedFrame, block.data());
                }
            });
        state.PauseTiming();
        room.drain();
        state.ResumeTiming();
    }
    // times.ours is in seconds over all passes: 0.5 s over 2,000 passes gives 0.25 ms.
    state.counters["ms_per_pass"] =
        state.iterations() ? times.ours * 1000.0 / static_cast<double>(state.iterations()) : 0;
    bench_support::report_time(state, times, "bare_sends");
}
// The fixed count bounds the feed's growth, as nothing here trims it: 2,000 passes append 240,000
// bytes of commands.
BENCHMARK(BM_RoomFeedForward)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
