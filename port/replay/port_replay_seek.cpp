/*
 * Moves a playing replay to another frame by restoring a stored state and letting the game run on
 * from there. take_replay_seek_snapshots is the per-frame driver: it stores states, ends a run
 * that has reached its target and starts scripted seeks. seek_replay picks the stored state,
 * restores it if that helps, and marks the run in replay_seek_run, which is shared with code
 * outside; end_replay_seek undoes the marking and the muting. Progress lives in `seek` and the
 * script in `seek_switch`. reset_replay_seek must run between replays, or states of the old one
 * would serve the new.
 */
#include "port/replay/port_replay_seek.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

#include "engine/base/classic_options.h"
#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/game/game_loop.h"
#include "engine/map/los.h"
#include "engine/net/CommandExec.h"
#include "engine/net/net_record.h"
#include "engine/sound/snd.h"
#include "port/base/port_log.h"
#include "port/replay/port_observe_mode.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_events.h"
#include "port/replay/port_snapshot.h"
#include "port/replay/replay_seek_calls.h"

ReplaySeekCalls replay_seek_calls{};

namespace {

constexpr int16_t kProgramInGame = 3;

// The progress of one replay, except bytes_cap, which reset_replay_seek leaves as it was set.
struct SeekState {
    uint32_t interval    = kSeekSnapshotInterval;
    uint32_t taken       = 0;
    // -1 until a snapshot is taken; 64 bits wide so that -1 lies outside the range of frame
    // numbers.
    int64_t  first_frame = -1;
    // Means something only while replay_seek_run.running is set.
    uint32_t target      = 0;
    uint32_t saved_sound = 0;  // 0: nothing saved
    uint64_t bytes_cap   = kSeekSnapshotBytesCap;
};
SeekState seek;

// The scripted seeks: their text read once (or the pairs given by a test), each pair run once per replay.
struct SeekSwitch {
    bool                           read = false;
    bool                           on   = false;
    std::vector<ReplaySeekRequest> requests;
    // Runs parallel to `requests`, so whatever replaces the requests must size this again.
    std::vector<bool>              done;
};
SeekSwitch seek_switch;

// Made on first use: a static initialiser of the program may hand the text in before this file's own run.
std::string& requested_seeks() {
    static std::string text;
    return text;
}

void read_seek_switch() {
    if (seek_switch.read) {
        return;
    }
    // Set before the text is parsed, so a malformed text is logged once and not at every frame.
    seek_switch.read       = true;
    const std::string text = requested_seeks();
    if (text.empty()) {
        return;
    }
    std::vector<ReplaySeekRequest> requests;
    if (!parse_replay_seeks(text, &requests)) {
        log_printf(replay_log(), "the seeks \"%.64s\" are no list of AT:TARGET pairs: no seek runs",
                   text.c_str());
        return;
    }
    seek_switch.on       = true;
    seek_switch.requests = std::move(requests);
    seek_switch.done.assign(seek_switch.requests.size(), false);
}

// The switch's seek whose frame the replay reached first, at most one a frame.
void run_switch_seeks() {
    for (size_t i = 0; i < seek_switch.requests.size(); ++i) {
        // Compared with >= because a restore can jump over the exact frame; the pair then still
        // runs at the next check.
        if (!seek_switch.done[i] && frame_counter >= seek_switch.requests[i].at) {
            // Marked before the seek, so a refused one is not tried again and a backward one does
            // not loop: "500:100" goes back at frame 500, and nothing happens when 500 comes round
            // again.
            seek_switch.done[i] = true;
            const uint32_t from = frame_counter;
            const bool     ran  = seek_replay(seek_switch.requests[i].target);
            log_printf(replay_log(),
                       ran ? "sought from frame %u to frame %u" : "the seek from frame %u to %u was refused",
                       from, seek_switch.requests[i].target);
            return;
        }
    }
}

// The sound effects are the options' volume: a seek's forward run is silent, then the volume comes back.
uint32_t sound_switch() {
    return classic_options.sound_volume;
}

void set_sound_switch(uint32_t on) {
    classic_options.sound_volume = on;
}

// The viewer's choices that a restore must not take back: the pace and what the viewer looks through.
struct ViewerChoices {
    int32_t  speed;
    int32_t  factor;
    bool     paused;
    uint8_t  viewers;
    bool     reveal_all;
    uint32_t unseen;
    uint32_t unexplored;
};

ViewerChoices keep_viewer_choices() {
    // The values follow the field order of ViewerChoices; a field moved there must be moved here
    // too.
    return {replay_pace_speed_now(), game_speed_factor(), replay_playback_paused(), replay_viewer_bits,
            replay_reveal_all,       view_unseen_bits,    view_unexplored_bits};
}

void put_viewer_choices_back(const ViewerChoices& c) {
    set_replay_game_speed(static_cast<uint32_t>(c.speed), static_cast<uint32_t>(c.factor), c.paused);
    replay_viewer_bits   = c.viewers;
    replay_reveal_all    = c.reveal_all;
    view_unseen_bits     = c.unseen;
    view_unexplored_bits = c.unexplored;
}

}  // namespace

bool parse_replay_seeks(std::string_view text, std::vector<ReplaySeekRequest>* out) {
    std::vector<ReplaySeekRequest> pairs;
    const char*                    at  = text.data();
    const char* const              end = text.data() + text.size();
    while (true) {
        ReplaySeekRequest r;
        // from_chars takes no blanks or signs and reports a number beyond 32 bits as an error, so
        // " 5:1", "-5:1" and "5000000000:1" all fail.
        auto [after_at, e1] = std::from_chars(at, end, r.at);
        if (e1 != std::errc() || after_at == end || *after_at != ':') {
            return false;
        }
        auto [after_target, e2] = std::from_chars(after_at + 1, end, r.target);
        if (e2 != std::errc()) {
            return false;
        }
        pairs.push_back(r);
        if (after_target == end) {
            break;
        }
        if (*after_target != ',') {
            return false;
        }
        // The loop goes on to demand a whole pair, so a trailing comma, as in "500:100,", fails
        // the text.
        at = after_target + 1;
    }
    *out = std::move(pairs);
    return true;
}

void reset_replay_seek() {
    // Runs first, while the saved volume is still known, so a game left in the middle of a seek
    // gets its sound back.
    end_replay_seek();
    clear_snapshots(kSeekSnapshotSet);
    seek.interval    = kSeekSnapshotInterval;
    seek.taken       = 0;
    seek.first_frame = -1;
    seek_switch.done.assign(seek_switch.requests.size(), false);
}

// The demand for at least one frame also keeps the upper bound in seek_replay, the count less one,
// from falling below 0.
bool replay_seek_possible() {
    return program_state == kProgramInGame && replay_playing && !is_watching_room_match() &&
           !is_observe_watching() && replay_frame_count() >= 1;
}

bool replay_seek_offered() {
    read_seek_switch();
    const bool design_seeks =
        replay_seek_calls.seek_control_shown != nullptr && replay_seek_calls.seek_control_shown();
    return design_seeks || seek_switch.on;
}

void take_replay_seek_snapshots() {
    if (!replay_seek_possible()) {
        // A replay that stops during a forward run never reaches its target, so the run is ended
        // here and the sound returns.
        if (replay_seek_run.running) {
            end_replay_seek();
        }
        return;
    }
    const uint32_t frame = frame_counter;
    // The first snapshot is taken at whatever frame comes first, later ones at multiples of the
    // interval: 1, 240, 480. After a seek back the same frames come again, and has_snapshot keeps
    // them from being taken twice.
    if (replay_seek_offered() && (seek.first_frame < 0 || frame % seek.interval == 0) &&
        !has_snapshot(kSeekSnapshotSet, frame)) {
        take_snapshot(kSeekSnapshotSet, frame);
        if (seek.first_frame < 0 || frame < seek.first_frame) {
            seek.first_frame = frame;
        }
        ++seek.taken;
        // Held to its bound after every take, from the running count: a long replay of a large map
        // would pass the bound by fifteen snapshots' worth between two walks over the pages.
        if (held_snapshot_bytes() > seek.bytes_cap) {
            // The interval goes from 240 to 480 to 960 and does not shrink before the reset; at
            // 480 the snapshot of frame 720 is off the interval.
            seek.interval *= 2;
            thin_snapshots(kSeekSnapshotSet, seek.interval);
        }
    }
    if (replay_seek_run.running && frame >= seek.target) {
        end_replay_seek();
    }
    // Comes last because a seek may restore another state and change frame_counter, which would
    // leave `frame` above out of date.
    run_switch_seeks();
}

bool seek_replay(int64_t wanted) {
    if (!replay_seek_possible() || !replay_seek_offered()) {
        return false;
    }
    // Clamped in 64 bits before narrowing: in a replay of 5000 frames, -20 becomes 0 and 9000
    // becomes 4999.
    uint32_t target =
        static_cast<uint32_t>(std::clamp<int64_t>(wanted, 0, int64_t{replay_frame_count()} - 1));
    if (seek.first_frame >= 0 && target < seek.first_frame) {
        target = static_cast<uint32_t>(seek.first_frame);
    }
    const int32_t snap = snapshot_frame_at_or_before(kSeekSnapshotSet, target);
    // A restore is needed to go back, and worth it going forward only if it skips frames. From
    // frame 1000 to 2000 with a snapshot at 1920, it leaves 80 frames to play; from frame 1950 the
    // same snapshot lies behind, so the 50 frames are simply played.
    if (target < frame_counter || (snap >= 0 && static_cast<uint32_t>(snap) > frame_counter)) {
        if (snap < 0) {
            return false;
        }
        // Read before the restore, which would replace these values with those of the snapshot's
        // time.
        const ViewerChoices kept = keep_viewer_choices();
        if (restore_snapshot(kSeekSnapshotSet, target, false) < 0) {
            return false;
        }
        put_viewer_choices_back(kept);
        replay_snapshot_restored.raise({target});
        // The actions of the replay's future are logged again as they are played.
        trim_player_actions();
    }
    seek.target = target;
    replay_seek_taken.raise({});
    // True after a restore that landed on the target itself; ending the run here also closes one
    // left over from an earlier seek.
    if (frame_counter >= target) {
        end_replay_seek();
        return true;
    }
    // A second seek during a run keeps the volume saved by the first. A volume of 0 is not saved,
    // since 0 marks that nothing is held.
    if (seek.saved_sound == 0) {
        const uint32_t on = sound_switch();
        if (on != 0) {
            seek.saved_sound = on;
            set_sound_switch(0);
            stop_all_sfx();
        }
    }
    // A seek during a run only changes the target: the picture timing goes on and no second start
    // is announced.
    if (!replay_seek_run.running) {
        replay_seek_run.next_picture = replay_seek_now() + kSeekPictureGapMs;
        // Raised before `running` changes, here and in end_replay_seek, so a listener must go by
        // the event's value and not by the flag.
        replay_seek_run_changed.raise({true});
    }
    replay_seek_run.running = true;
    return true;
}

uint32_t replay_position() {
    return replay_seek_run.running ? seek.target : frame_counter;
}

// May be called when nothing runs: the event and the sound each have their own check, so a second
// call changes nothing.
void end_replay_seek() {
    if (replay_seek_run.running) {
        replay_seek_run_changed.raise({false});
    }
    replay_seek_run.running = false;
    if (seek.saved_sound != 0) {
        stop_all_sfx();
        set_sound_switch(seek.saved_sound);
        seek.saved_sound = 0;
    }
}

uint32_t replay_seek_interval() {
    return seek.interval;
}

uint32_t replay_seek_snapshots_taken() {
    return seek.taken;
}

int64_t replay_seek_first_frame() {
    return seek.first_frame;
}

void request_replay_seeks(std::string_view text) {
    requested_seeks() = std::string(text);
    // Clears `read` as well, so the new text is parsed at the next use and its pairs start as not
    // yet run.
    seek_switch       = {};
}

void set_replay_seek_switch(bool on, const std::vector<ReplaySeekRequest>& requests) {
    seek_switch          = {};
    // With `on` the given pairs stand and the requested text is not parsed over them; without it
    // the next use parses that text again.
    seek_switch.read     = on;
    seek_switch.on       = on;
    seek_switch.requests = on ? requests : std::vector<ReplaySeekRequest>{};
    seek_switch.done.assign(seek_switch.requests.size(), false);
}

void set_replay_seek_bytes_cap(uint64_t bytes) {
    // Takes effect at the next snapshot taken; nothing is thinned here.
    seek.bytes_cap = bytes;
}

void set_replay_seek_clock(uint64_t (*clock)()) {
    replay_seek_run.clock = clock;
    // A time of the clock before has no meaning on this one: the next picture is due at once.
    replay_seek_run.next_picture = 0;
}
