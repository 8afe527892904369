/*
 * Hashes the game state at regular frames while a game is recorded, and compares those hashes when
 * its replay is played; it also makes recorded saves again, writes state dumps and checks loaded
 * games. replay_check_frame drives the work of each frame, and all of it shares `checks`. For
 * playback the lists must be set before reset_replay_checks, which keeps them and counts the
 * checkpoints, while for a live game it clears them. The two cursors move forward in frame order,
 * so a replay sought back must go through rewind_replay_checks.
 */
#include "port/replay/port_replay_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/base/game_random.h"
#include "engine/base/globals_map.h"
#include "engine/base/local_player.h"
#include "engine/game/game_loop.h"
#include "engine/game/saveload.h"
#include "engine/net/net_record.h"
#include "engine/svc/svc_unit_parts.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "platform/process.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_log.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_events.h"
#include "port/replay/port_saved_sections.h"

namespace {

constexpr size_t kDumpFolderLimit = 259;
// The process id is part of the name: two copies replaying at once never write the same file.
constexpr char kReplayedSave[] = "vantrell-replayed-save-%lu.tmp";

// Two pairs of lists live side by side: recorded and recorded_saves are gathered from a live game,
// replay_checkpoints and replay_saves came with the replay being played. Each cursor is the index
// of the first entry not yet passed, so the lists have to be in rising frame order.
struct Checks {
    PortReplayCheck            record{};
    std::vector<PortStateHash> recorded;
    std::vector<uint32_t>      recorded_saves;
    std::vector<PortStateHash> replay_checkpoints;
    std::vector<uint32_t>      replay_saves;
    size_t                     checkpoint_cursor = 0;
    size_t                     save_cursor       = 0;
    // Which checkpoints have been compared: a replay sought back compares some again, and counts each once.
    std::vector<bool> checkpoint_compared;
    CheckpointKeeper  keeper = nullptr;
};
// Constant-initialised, so the replay writer may register its keeper from its own file's start.
constinit Checks checks;

// A frame of -1 means that no frame was asked for. `read` makes the option be parsed once, at
// first use, until reread_sync_dump_switch parses it again.
struct DumpSwitch {
    bool        read  = false;
    int64_t     frame = -1;
    std::string folder;
};
DumpSwitch dump_switch;

void read_dump_switch() {
    dump_switch      = {};
    dump_switch.read = true;
    // The command line's `--sync-dump` first, then the variable of the same form.
    const std::string& option = get_launch_options().sync_dump;
    const char*        value  = !option.empty() ? option.c_str() : std::getenv("VANTRELL_SYNC_DUMP");
    if (value == nullptr) {
        return;
    }
    // The form is a frame, a comma and a folder: "4800,dumps" dumps at frame 4800 into "dumps", as
    // strtoll stops at the comma. Without a comma the whole value is ignored and the defaults
    // stay.
    const char* comma = std::strchr(value, ',');
    if (comma == nullptr) {
        return;
    }
    dump_switch.frame  = std::strtoll(value, nullptr, 10);
    dump_switch.folder = std::string(comma + 1).substr(0, kDumpFolderLimit);
}

// The games whose replays take the program's own form: its own rules, or more than the classic slots or
// map size.
bool replay_takes_own_form() {
    return program_rules_apply() || game_is_extended();
}

// Checkpoints are recorded only for a replay that carries them: hashing the whole state every 24 frames
// for a file that never keeps them costs a large game (1,024 x 1,024) two fifths of its time.
bool checkpoints_kept() {
    // All three must hold: a game of the own form, a keeper registered, and the keeper's yes.
    // Without a keeper nothing is recorded.
    return replay_takes_own_form() && checks.keeper != nullptr && checks.keeper();
}

void compare_checkpoint(uint32_t frame, const PortStateHash& stored) {
    PortStateHash now;
    hash_game_state(&now);
    const uint32_t bits = state_hash_difference(now, stored);
    ++checks.record.compared;
    // Only the first difference is stored and logged, since later ones mostly follow from it; the
    // comparing and counting go on. Bits of 0x5 would mean that units (1) and players (4) differ.
    if (bits != 0 && checks.record.state != kChecksDiffered) {
        checks.record.state                    = kChecksDiffered;
        checks.record.first_difference_frame   = frame;
        checks.record.first_difference_domains = bits;
        log_printf(
            replay_log(),
            "differs from the game it recorded at frame %u (domains %#x: units 1, objects 2, players 4, "
            "map 8, sprites 16, ai 32, random state 0x100)",
            frame, bits);
    }
}

}  // namespace

void reset_replay_checks() {
    checks.recorded.clear();
    checks.recorded_saves.clear();
    checks.checkpoint_cursor = 0;
    checks.save_cursor       = 0;
    checks.checkpoint_compared.clear();
    // In playback the replay's lists are left alone, for they were set before this call. The state
    // starts as playing, or as none when the replay brought no checkpoints.
    if (replay_playing) {
        checks.record             = {};
        checks.record.state       = checks.replay_checkpoints.empty() ? kChecksNone : kChecksPlaying;
        checks.record.checkpoints = static_cast<uint32_t>(checks.replay_checkpoints.size());
        if (!checks.replay_checkpoints.empty()) {
            log_printf(replay_log(), "playing a replay with %u checks, the last at frame %u",
                       checks.record.checkpoints, checks.replay_checkpoints.back().frame);
        }
        return;
    }
    // A live game must not keep the lists of a replay played before it.
    checks.replay_checkpoints.clear();
    checks.replay_saves.clear();
    checks.record = {};
    // Only the program's own replay form carries checkpoints, and only a replay being written keeps them.
    checks.record.state = checkpoints_kept() ? kChecksRecording : kChecksNone;
}

void checkpoint_step(uint32_t frame) {
    if (!dump_switch.read) {
        read_dump_switch();
    }
    // The sign is tested before the cast, since -1 as an unsigned number would be a valid frame,
    // 4,294,967,295.
    if (dump_switch.frame >= 0 && static_cast<uint32_t>(dump_switch.frame) == frame) {
        sync_dump(replay_playing ? "replay" : "live");
    }
    if (!replay_playing) {
        // With a spacing of 24, hashes are taken at frames 0, 24, 48 and so on, and only when
        // reset_replay_checks found that the replay will keep them.
        if (checks.record.state == kChecksRecording && frame % kCheckpointSpacing == 0) {
            PortStateHash record;
            hash_game_state(&record);
            checks.recorded.push_back(record);
            checks.record.checkpoints = static_cast<uint32_t>(checks.recorded.size());
        }
        return;
    }
    std::vector<PortStateHash>& list = checks.replay_checkpoints;
    // Passes over checkpoints of frames that were not stepped through, so one missed frame does
    // not block all the later comparisons.
    while (checks.checkpoint_cursor < list.size() && list[checks.checkpoint_cursor].frame < frame) {
        ++checks.checkpoint_cursor;
    }
    if (checks.checkpoint_cursor < list.size() && list[checks.checkpoint_cursor].frame == frame) {
        // Sized at the first comparison after a reset, which empties it; a rewind keeps the size,
        // and so the marks of the checkpoints before it.
        if (checks.checkpoint_compared.size() != list.size()) {
            checks.checkpoint_compared.assign(list.size(), false);
        }
        checks.checkpoint_compared[checks.checkpoint_cursor] = true;
        const PortStateHash stored                           = list[checks.checkpoint_cursor++];
        compare_checkpoint(frame, stored);
        // The summary comes with the last checkpoint. It is logged again when a replay is sought
        // back and reaches its end once more.
        if (checks.checkpoint_cursor == list.size()) {
            log_printf(replay_log(), "checked %u of %u: %s", replay_checkpoints_checked(),
                       checks.record.checkpoints,
                       checks.record.state == kChecksDiffered ? "differs" : "the game it recorded");
        }
    }
}

void replay_check_frame() {
    // The hash is taken before a recorded save of the same frame is made again, so the comparison
    // sees the state as it was before that save.
    checkpoint_step(frame_counter);
    if (checks.record.state != kChecksNone) {
        replay_frame_checked.raise({frame_counter});
    }
    if (!replay_playing) {
        return;
    }
    std::vector<uint32_t>& saves = checks.replay_saves;
    while (checks.save_cursor < saves.size() && saves[checks.save_cursor] < frame_counter) {
        ++checks.save_cursor;
    }
    // A loop and not a single test, because a game may have been saved more than once in a frame:
    // each entry is made again. A save that fails is logged and passed, and the replay plays on.
    for (; checks.save_cursor < saves.size() && saves[checks.save_cursor] == frame_counter;
         ++checks.save_cursor) {
        if (!remake_save()) {
            log_printf(replay_log(), "the save at frame %u could not be made again: %s", frame_counter,
                       saved_game_error());
        }
    }
}

void note_game_saved() {
    // Saves made during playback, such as those of remake_save, are not noted.
    if (!replay_playing && checks.record.state == kChecksRecording) {
        checks.recorded_saves.push_back(frame_counter);
    }
}

// Counts the marks and not record.compared, which grows again whenever a checkpoint is compared a
// second time after a seek.
uint32_t replay_checkpoints_checked() {
    return static_cast<uint32_t>(
        std::count(checks.checkpoint_compared.begin(), checks.checkpoint_compared.end(), true));
}

uint32_t replay_checkpoints_through(uint32_t frame) {
    return static_cast<uint32_t>(std::count_if(checks.replay_checkpoints.begin(),
                                               checks.replay_checkpoints.end(),
                                               [frame](const PortStateHash& c) { return c.frame <= frame; }));
}

// Entries at `frame` itself stay passed, and only later ones are opened again. With checkpoints
// 24, 48 and 72 all compared, a rewind to 48 takes the cursor from 3 to 2, so 72 is compared next.
void rewind_replay_checks(uint32_t frame) {
    while (checks.checkpoint_cursor > 0 &&
           checks.replay_checkpoints[checks.checkpoint_cursor - 1].frame > frame) {
        --checks.checkpoint_cursor;
        // Compared again when it is played again: the count of checkpoints checked holds it once.
        if (checks.checkpoint_cursor < checks.checkpoint_compared.size()) {
            checks.checkpoint_compared[checks.checkpoint_cursor] = false;
        }
    }
    while (checks.save_cursor > 0 && checks.replay_saves[checks.save_cursor - 1] > frame) {
        --checks.save_cursor;
    }
    // What a live game gathered after that frame is dropped, since those frames will be played
    // anew and would otherwise be listed twice.
    std::erase_if(checks.recorded, [frame](const PortStateHash& h) { return h.frame > frame; });
    std::erase_if(checks.recorded_saves, [frame](uint32_t f) { return f > frame; });
    // In playback the count stays the replay's total, which a seek does not change.
    if (!replay_playing) {
        checks.record.checkpoints = static_cast<uint32_t>(checks.recorded.size());
    }
}

bool remake_save() {
    const std::string folder = plat::temp_folder();
    if (folder.empty()) {
        return false;
    }
    char name[64];
    std::snprintf(name, sizeof name, kReplayedSave, static_cast<unsigned long>(plat::current_process_id()));
    const std::string path = plat::with_trailing_separator(folder) + name;
    // The override sends the save to a temporary file instead of the user's saves. It must be
    // taken back right after save_game, whether that worked or not, or the next real save would go
    // there too.
    set_save_path_override(path.c_str());
    const int saved = save_game(0, "replayed", 0);
    set_save_path_override(nullptr);
    return saved == 1;
}

void sync_dump(const char* name) {
    if (!dump_switch.read) {
        read_dump_switch();
    }
    // Nothing is written when neither a frame nor a folder was given. A negative frame with a
    // folder, as in "-1,dumps", turns off the dump at a frame but still lets named dumps such as
    // "loaded" through.
    if (dump_switch.frame < 0 && dump_switch.folder.empty()) {
        return;
    }
    const std::string path = plat::with_trailing_separator(dump_switch.folder) + name;
    dump_state_words(path.c_str());
}

void check_loaded_state() {
    if (!saved_state_loaded()) {
        return;
    }
    // The record is copied before it is forgotten, so each loaded state is checked once and a
    // second call returns at once.
    const OwnStateRecord record = saved_state_record();
    forget_saved_state();
    // The random state is restored before the dump and the hash, and also when the hash version
    // does not match below: the game needs it to go on, whatever the comparison says.
    game_random_state.state      = record.random_state;
    game_random_state.draw_count = static_cast<int32_t>(record.random_draws);
    *game_rand_seed()            = record.classic_seed;
    sync_dump("loaded");
    const PortStateHash& saved = record.hash;
    // Hashes of another version are not comparable, so the load is logged without a verdict and
    // not as a difference.
    if (saved.version != kStateHashVersion) {
        log_printf(save_log(), "loaded at frame %lu: saved with hash version %lu, not compared",
                   static_cast<unsigned long>(saved.frame), static_cast<unsigned long>(saved.version));
        return;
    }
    PortStateHash now;
    hash_game_state(&now);
    // The random words were put back from the record itself: only the domains can differ.
    const uint32_t bits = state_hash_difference(now, saved) & ~kStateRandomBit;
    if (bits != 0) {
        log_printf(
            save_log(),
            "loaded at frame %lu: the state differs from the game saved (domains %#lx: units 1, objects 2, "
            "players 4, map 8, sprites 16, ai 32)",
            static_cast<unsigned long>(saved.frame), static_cast<unsigned long>(bits));
    } else {
        log_printf(save_log(), "loaded at frame %lu: the state is the game saved",
                   static_cast<unsigned long>(saved.frame));
    }
}

const PortReplayCheck& replay_check_record() {
    return checks.record;
}

// Takes effect in the counts only with the next reset_replay_checks, which sets the state and the
// number of checkpoints from this list.
void set_replay_checkpoints(std::vector<PortStateHash> checkpoints) {
    checks.replay_checkpoints = std::move(checkpoints);
}

void set_replay_save_frames(std::vector<uint32_t> frames) {
    checks.replay_saves = std::move(frames);
}

const std::vector<PortStateHash>& recorded_checkpoints() {
    return checks.recorded;
}

const std::vector<uint32_t>& recorded_save_frames() {
    return checks.recorded_saves;
}

// Returns the keeper that was set before, so a caller can put it back.
CheckpointKeeper set_checkpoint_keeper(CheckpointKeeper keeps) {
    const CheckpointKeeper before = checks.keeper;
    checks.keeper                 = keeps;
    return before;
}

// Replaces the whole record, so counts and differences of an earlier replay do not show beside the
// refusal. The reason is cut to the size of the text, and a null one becomes an empty text.
void replay_check_refused(const char* why) {
    checks.record       = {};
    checks.record.state = kChecksRefused;
    std::snprintf(checks.record.text, sizeof checks.record.text, "%s", why != nullptr ? why : "");
}

void reread_sync_dump_switch() {
    read_dump_switch();
}
