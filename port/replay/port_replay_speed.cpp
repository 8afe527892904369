/*
 * Turns the viewer's slower, faster and pause controls into replay-speed commands and works out
 * what the replay console shows. The two step functions are plain arithmetic on a (speed, factor)
 * pair; the senders read the current pace, take one step and send the result, and the pace itself
 * changes later, when the command is executed. The display side shares one record, which
 * replay_display_step refreshes and the blink and seconds getters read between its passes.
 */
#include "port/replay/port_replay_speed.h"

#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/game/game_loop.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_player.h"
#include "engine/net/net_record.h"
#include "platform/clock.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_events.h"

namespace {

constexpr int32_t kFastestSpeed = 6;

struct DisplayState {
    uint64_t last_blink_ms = 0;
    bool     blink         = false;
    uint32_t seconds       = 0;
};
DisplayState display;

uint64_t (*display_clock)() = nullptr;

uint64_t display_now() {
    return display_clock != nullptr ? display_clock() : plat::tick_count_ms();
}

bool controls_offered() {
    return replay_playing && is_lowest_active_player();
}

void send_pace(int32_t speed, int32_t factor, bool paused) {
    send_cmd_replay_speed(static_cast<uint32_t>(speed), static_cast<uint32_t>(factor), paused);
}

}  // namespace

bool replay_slower_step(int32_t speed, int32_t factor, int32_t* to_speed, int32_t* to_factor) {
    *to_speed  = speed;
    *to_factor = factor;
    // The factor is used up before the speed: 6 x4 becomes 6 x2, then 6 x1, and after that 5 x1.
    if (speed >= kFastestSpeed && factor > 1) {
        *to_factor = factor / 2;
    } else if (speed <= 0) {
        // The slowest speed has no step below: its factor only ever grows from a recorded command.
        return false;
    } else {
        *to_speed = speed - 1;
    }
    return true;
}

bool replay_faster_step(int32_t speed, int32_t factor, int32_t* to_speed, int32_t* to_factor) {
    *to_speed  = speed;
    *to_factor = factor;
    // At the top the factor doubles up to the cap, so 6 x8 becomes 6 x16 and the next step is
    // refused. At the bottom a slowing factor is halved away first: 0 x4 goes to 0 x2, 0 x1, then
    // 1 x1.
    if (speed >= kFastestSpeed) {
        if (factor >= static_cast<int32_t>(kReplayPaceFactorMax)) {
            return false;
        }
        *to_factor = factor * 2;
    } else if (speed <= 0 && factor > 1) {
        *to_factor = factor / 2;
    } else {
        *to_speed = speed + 1;
    }
    return true;
}

void toggle_replay_pause() {
    if (!replay_playing) {
        return;
    }
    // Speed and factor go out unchanged, because the command carries the whole pace and not the
    // pause alone.
    send_pace(replay_pace_speed_now(), game_speed_factor(), !replay_playback_paused());
}

void replay_slower() {
    int32_t speed  = 0;
    int32_t factor = 0;
    if (!replay_playing || replay_playback_paused() ||
        !replay_slower_step(replay_pace_speed_now(), game_speed_factor(), &speed, &factor)) {
        return;
    }
    send_pace(speed, factor, false);
}

void replay_faster() {
    int32_t speed  = 0;
    int32_t factor = 0;
    if (!replay_playing || replay_playback_paused() ||
        !replay_faster_step(replay_pace_speed_now(), game_speed_factor(), &speed, &factor)) {
        return;
    }
    send_pace(speed, factor, false);
}

int32_t replay_play_state() {
    return controls_offered() ? kReplayControlUsable : kReplayControlHidden;
}

int32_t replay_slower_state() {
    if (!controls_offered()) {
        return kReplayControlHidden;
    }
    const int32_t factor = game_speed_factor();
    if (replay_pace_speed_now() > 0 || factor <= 0) {
        return replay_playback_paused() ? kReplayControlGrey : kReplayControlUsable;
    }
    // Speed 0 has no slower step, so the control is grey here even while the replay runs.
    return kReplayControlGrey;
}

int32_t replay_faster_state() {
    if (!controls_offered()) {
        return kReplayControlHidden;
    }
    const bool at_top = replay_pace_speed_now() >= kFastestSpeed &&
                        game_speed_factor() >= static_cast<int32_t>(kReplayPaceFactorMax);
    return replay_playback_paused() || at_top ? kReplayControlGrey : kReplayControlUsable;
}

void replay_display_step() {
    bool           changed = false;
    const uint32_t seconds = replay_elapsed_seconds();
    if (seconds != display.seconds) {
        display.seconds = seconds;
        changed         = true;
    }
    if (replay_playback_paused()) {
        const uint64_t now = display_now();
        // last_blink_ms keeps its value while the replay plays, so the first paused pass flips the
        // flag at once when 600 ms or more have gone by since the last flip.
        if (now - display.last_blink_ms >= kReplayPauseBlinkMs) {
            display.last_blink_ms = now;
            display.blink         = !display.blink;
            changed               = true;
        }
    }
    if (changed) {
        replay_display_changed.raise({});
    }
}

bool replay_pause_blink() {
    return display.blink;
}

uint32_t replay_shown_seconds() {
    return display.seconds;
}

void set_replay_display_clock(uint64_t (*clock)()) {
    display_clock = clock;
}

uint32_t replay_elapsed_seconds() {
    const uint8_t speed = replay_game_speed();
    // The speed indexes frame_time_ms, so a value outside the table has to return before the
    // lookup.
    if (speed >= kGameSpeeds) {
        return 0;
    }
    return frame_counter * static_cast<uint32_t>(frame_time_ms[speed]) / 1000;
}

uint32_t replay_progress_percent() {
    const uint32_t frames = replay_frame_count();
    if (frames == 0) {
        return 0;
    }
    // The product is taken in 64 bits, as a 32-bit one would wrap past frame 42,949,672. Frame 50
    // of 200 gives 25, and fractions are dropped.
    return static_cast<uint32_t>(uint64_t{frame_counter} * 100 / frames);
}
