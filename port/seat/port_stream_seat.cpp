#include "port/seat/port_stream_seat.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>

#include "engine/game/game_loop.h"
#include "platform/window.h"
#include "port/base/port_json.h"
#include "port/base/port_lan_logs.h"
#include "port/base/port_start_hooks.h"
#include "port/lan/port_seat.h"
#include "port/seat/port_stream_input.h"
#include "port/seat/port_stream_peer.h"
#include "port/seat/port_stream_picture.h"
#include "port/seat/port_stream_sound.h"
#include "port/sound/port_dsound.h"
#include "port/window/port_present.h"

namespace {

constexpr uint32_t kEnterKey = 13;

struct Driver {
    uint64_t start_ms      = 0;
    bool     score_shown   = false;
    uint64_t score_at_ms   = 0;
    bool     leave_asked   = false;
    bool     entered       = false;
    uint64_t last_enter_ms = 0;
    bool     timer_set     = false;
    uint64_t figures_at_ms = 0;
};
Driver driver;

// The encoder thread's pictures go to the browser's video track of the current peer.
class PeerVideoSink final : public StreamVideoSink {
public:
    bool video_open() override { return stream_video_open(); }
    bool take_key_frame_wanted() override { return stream_take_key_frame_wanted(); }
    bool push_video(const uint8_t* data, size_t size, int64_t time_ms) override {
        if (!stream_video_open()) {
            return false;
        }
        stream_push_video(data, size, static_cast<uint64_t>(time_ms < 0 ? 0 : time_ms));
        return true;
    }
};
PeerVideoSink peer_sink;
bool          stop_registered = false;

void send_offers(const std::deque<std::string>& offers) {
    for (const std::string& sdp : offers) {
        seat_send_json("{\"t\":\"rtc\",\"type\":\"offer\",\"sdp\":" + json_quote(sdp) + "}");
    }
}

// 9. The score screen moves on by Enter, at most every 2 s, when the browser asked to leave it, nobody
// watches it, or it has shown for 2 minutes.
void continue_score(const std::string& peer_state, uint64_t now) {
    if (!driver.score_shown) {
        return;
    }
    const bool go =
        driver.leave_asked || peer_state != "connected" || now - driver.score_at_ms > kStreamScoreWaitMs;
    if (!go || (driver.entered && now - driver.last_enter_ms <= kStreamEnterEveryMs)) {
        return;
    }
    driver.entered       = true;
    driver.last_enter_ms = now;
    log_printf(kStreamLog, "the score screen continued for the player, who is not watching it");
    plat::inject_key(kEnterKey, true, 0);
    plat::inject_key(kEnterKey, false, 0);
}

// 10. The figures of the last period, each counter taken whole.
void send_figures(const std::string& peer_state, uint64_t now) {
    if (!driver.timer_set) {
        driver.timer_set     = true;
        driver.figures_at_ms = now;
        return;
    }
    if (now - driver.figures_at_ms < kStreamFiguresEveryMs) {
        return;
    }
    const double seconds               = static_cast<double>(now - driver.figures_at_ms) / 1000.0;
    driver.figures_at_ms               = now;
    StreamCounters&           counters = stream_counters();
    const uint32_t            frames   = counters.frames_sent.exchange(0);
    const uint32_t            bytes    = counters.bytes_sent.exchange(0);
    const uint32_t            us       = counters.encoding_us.exchange(0);
    const StreamEncoderStatus status   = stream_encoder_status();
    StreamFigures             figures;
    figures.encoder = status.name;
    figures.width   = status.width;
    figures.height  = status.height;
    figures.fps     = static_cast<double>(frames) / seconds;
    figures.kbps    = static_cast<double>(bytes) * 8.0 / 1000.0 / seconds;
    figures.enc_ms  = frames == 0 ? 0.0 : static_cast<double>(us) / 1000.0 / frames;
    figures.peer    = peer_state;
    figures.score   = driver.score_shown;
    seat_send_json(stream_figures_text(figures));
}

}  // namespace

bool stream_seat_wanted() {
    return !seat_identity().lan_stream.empty();
}

std::string stream_figures_text(const StreamFigures& f) {
    char text[kStreamFiguresBytes];
    std::snprintf(
        text, sizeof text,
        "{\"t\":\"streaming\",\"encoder\":%s,\"w\":%d,\"h\":%d,\"fps\":%.1f,\"kbps\":%.0f,\"encMs\":%.2f,"
        "\"peer\":%s,\"score\":%s}",
        json_quote(f.encoder).c_str(), f.width, f.height, f.fps, f.kbps, f.enc_ms, json_quote(f.peer).c_str(),
        f.score ? "true" : "false");
    return text;
}

void stream_start() {
    stream_mark_started();
    driver.start_ms = steady_ms();
    stream_log_library_warnings();
    // The browser's positions are pixels of the streamed picture, not of the hidden window.
    set_remote_input(true);
    // Someone plays this hidden window through the browser: its game keeps the game's speed, where a hidden
    // window with nobody at it would run as fast as the machine allows.
    frame_pacing = true;
    // The seat's window is hidden: its sound still plays, and the engine counts itself the active
    // application.
    set_background_sound(true);
    plat::post_window_message(nullptr, plat::kMsgActivateApp, 1, 0);
    set_audio_tap(&stream_audio_tap);
    log_printf(kStreamLog, "the seat for %s on this machine; its browser's peer next",
               seat_player_name().c_str());
    stream_encoder_start(peer_sink);
    if (!stop_registered) {
        stop_registered = std::atexit(&stream_stop) == 0;
    }
}

void stream_stop() {
    stream_encoder_stop();
}

void stream_seat_step(bool connected) {
    if (!stream_seat_wanted()) {
        return;
    }
    if (seat_lost_room()) {
        // The room is gone after its welcome: the browser's player has no way back to this seat. Nothing is
        // saved and no exit handler runs.
        log_program_end(0);
        ::_exit(0);
    }
    if (!connected) {
        return;
    }
    if (!stream_is_started()) {
        stream_start();
        stream_new_peer();
    }
    // Both queues are taken whole so that the library's threads wait only for the swap.
    std::deque<std::string> offers;
    std::deque<std::string> inputs;
    std::string             peer_state;
    {
        std::lock_guard<std::mutex> lock(stream_peer.peer_lock);
        offers     = std::exchange(stream_peer.offer_queue, {});
        inputs     = std::exchange(stream_peer.input_queue, {});
        peer_state = stream_peer.peer_state;
    }
    send_offers(offers);
    for (const std::string& input : inputs) {
        stream_apply_input(input);
    }
    const uint64_t now = steady_ms();
    continue_score(peer_state, now);
    send_figures(peer_state, now);
}

void stream_score_shown() {
    if (!stream_is_started()) {
        return;
    }
    driver.score_shown = true;
    driver.leave_asked = false;
    driver.score_at_ms = steady_ms();
}

void stream_score_left() {
    driver.score_shown = false;
}

void stream_ask_leave() {
    driver.leave_asked = true;
}

bool stream_leave_asked() {
    return driver.leave_asked;
}

void stream_seat_reset() {
    stream_encoder_stop();
    set_audio_tap(nullptr);
    set_remote_input(false);
    driver = {};
    stream_input_reset();
    stream_audio_reset();
    stream_peer_reset();
}
