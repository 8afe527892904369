/*
 * Runs a computer-only game as a replay and reports its end, driven by one state value that the
 * menu, frame and game-end calls move along. observe_make_game arms it, observe_frame stops the
 * made game early, and observe_game_ended moves that game's replay to the watch path.
 * observe_start_watching then plays the file, and observe_frame counts the sides until one or none
 * is left. A last observe_game_ended writes the watched frames out as the last replay and turns
 * the mode off. The calls share the one observe record and take no lock.
 */
#include "port/replay/port_observe_mode.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/game/game_direct.h"
#include "engine/game/game_loop.h"
#include "engine/game/teams_left.h"
#include "engine/game/victory.h"
#include "engine/map/los.h"
#include "engine/map/mapload.h"
#include "engine/net/net_record.h"
#include "engine/units/record/CUnit.h"
#include "platform/files.h"
#include "port/base/port_cp949.h"
#include "port/base/port_log.h"
#include "port/base/port_start_hooks.h"
#include "port/replay/port_replay.h"
#include "port/replay/port_replay_events.h"
#include "port/replay/port_replay_names.h"
#include "port/replay/port_replay_speed.h"

namespace {

const PortLogChannel kFrontLog = {"vantrell_front.log", kLogFresh, ""};

// The order of a good run is 0, 1, 2, 3, 4 and back to 0. A watch left before one side wins goes
// from 3 straight to 0.
enum : int {
    kObserveOff      = 0,
    kObserveMaking   = 1,
    kObserveMade     = 2,
    kObserveWatching = 3,
    kObserveEnded    = 4,
};

// The sides are counted on whole seconds of game time a few times a second at most: every 24 frames.
constexpr uint32_t kCountEvery   = 24;
// Left out when the winner's names are gathered, even if the slot owns units.
constexpr int      kNeutralSlot  = 11;
constexpr int16_t  kStateMenus   = 4;
constexpr size_t   kSlotNameSize = sizeof(PlayerSlot::name);

// One record for the whole mode. observe_make_game resets the speed, counts and end text;
// speed_set is reset when the watch starts, and watched_map is filled when the made game's replay
// has been moved.
struct ObserveState {
    int         state       = kObserveOff;
    int         speed       = 0;
    int         factor      = 1;
    bool        made        = false;
    bool        speed_set   = false;
    int         first_teams = 0;
    uint32_t    last_frame  = 0;
    char        end_text[kObserveEndTextMax + 1]{};
    std::string watched_map;
};
ObserveState observe;

// The tail is joined without a separator of its own, so it must not begin with one.
std::string data_path(const char* tail) {
    return plat::with_trailing_separator(get_data_folder()) + tail;
}

std::string last_replay_file() {
    return data_path("maps/replays/LastReplay.rep");
}

// A slot's name holds at most its 25 bytes and may fill them all, with no NUL after it.
std::string slot_name(const PlayerSlot* slot) {
    return cp949_to_utf8(std::string(slot->name, strnlen(slot->name, kSlotNameSize)));
}

void apply_watch_speed() {
    // The second viewing word: the whole map is shown, whichever players' vision the viewer picks.
    set_replay_viewers(replay_viewer_bits, true);
    // Speed and factor were brought into range by observe_make_game, so the casts to unsigned
    // cannot meet a negative number.
    set_replay_game_speed(static_cast<uint32_t>(observe.speed), static_cast<uint32_t>(observe.factor), false);
}

// A move that crosses file systems copies and removes; the number logged is the system's.
bool move_replay(const std::string& from, const std::string& to, int* error) {
    // Cleared first so that a failed rename does not report a number left over from an earlier
    // call.
    errno = 0;
    if (plat::rename_file(from, to)) {
        return true;
    }
    *error = errno;
    // EXDEV means the two paths lie on different file systems, where a rename cannot work but a
    // copy can. Any other failure is final and is handed back in error.
    if (*error != EXDEV) {
        return false;
    }
    if (!plat::copy_file(from, to)) {
        *error = errno;
        return false;
    }
    // The source goes after the copy has succeeded, so a failed copy leaves the made replay where
    // it was. The result of the removal is not looked at.
    plat::remove_file(from);
    return true;
}

// The state changes first, which stops observe_frame from counting sides again and ending the game
// twice. The text is filled before the event is raised, so a listener that asks for
// observe_end_text gets the finished line.
void end_watched_game() {
    observe.state = kObserveEnded;
    int winner    = -1;
    (void)count_teams_left(&winner);
    // The pause call is a toggle: without this test a viewer who had already paused would have the
    // replay set running again.
    if (!replay_playback_paused()) {
        toggle_replay_pause();
    }
    const std::string line = observe_end_line(winner, replay_elapsed_seconds());
    copy_utf8_cut(observe.end_text, sizeof observe.end_text, line);
    watched_game_ended.raise({});
    log_printf(kFrontLog, "observe: the game ended at frame %lu: %s",
               static_cast<unsigned long>(frame_counter), observe.end_text);
}

}  // namespace

//======================================================================================================
// observe_make_game
//======================================================================================================
void observe_make_game(int speed, int factor) {
    observe.state       = kObserveMaking;
    observe.speed       = std::clamp(speed, 0, 6);
    // The factor is matched against a list and not clamped: 8 stays 8, while 3 or 32 becomes 1.
    observe.factor      = factor == 2 || factor == 4 || factor == 8 || factor == 16 ? factor : 1;
    observe.end_text[0] = '\0';
    observe.first_teams = 0;
    observe.last_frame  = 0;
    observe.made        = false;
    log_printf(kFrontLog, "observe: the game to watch is made, speed %d x%d", observe.speed, observe.factor);
}

bool is_observe_making() {
    return observe.state == kObserveMaking;
}

void observe_prepare_replay_header(uint8_t* header, size_t length) {
    prepare_replay_header_for_watch(header, length, kObserveFrameCount);
}

//======================================================================================================
// observe_frame
//======================================================================================================
void observe_frame() {
    if (observe.state == kObserveMaking) {
        // The made game is stopped once at least one frame has been counted. The made flag keeps
        // the stop request to a single one, should more frames end before the loop leaves.
        if (!replay_playing && frame_counter >= 1 && !observe.made) {
            observe.made = true;
            stop_game_loop(kStateMenus);
        }
        return;
    }
    if ((observe.state != kObserveWatching && observe.state != kObserveEnded) || !replay_playing ||
        frame_counter == 0) {
        return;
    }
    // Noted in the ended state too, before the return below: a viewer may run the replay on after
    // the pause, and the kept replay is cut to this number.
    observe.last_frame = frame_counter;
    if (observe.state == kObserveEnded) {
        return;
    }
    // Done on the first watched frame that gets this far, once per watch, so a speed the viewer
    // picks later is not overwritten on each frame.
    if (!observe.speed_set) {
        observe.speed_set = true;
        apply_watch_speed();
    }
    if (frame_counter % kCountEvery != 0) {
        return;
    }
    const int teams = count_teams_left(nullptr);
    // Zero stands for not counted yet. The first count, normally at frame 24, becomes the measure
    // for the rest of the watch.
    if (observe.first_teams == 0) {
        observe.first_teams = teams;
    }
    // With 2 sides at frame 24 and 1 at frame 2400, the game ends at 2400. If the first count is
    // 1, the watch runs on without an end line, as there was no contest to decide.
    if (observe.first_teams >= 2 && teams <= 1) {
        end_watched_game();
    }
}

//======================================================================================================
// observe_game_ended
//======================================================================================================
void observe_game_ended() {
    // The same call closes both halves of the mode. Here the made game has just ended, so its last
    // replay is moved aside before a later game's replay can take that file's place.
    if (observe.state == kObserveMaking) {
        const std::string source = last_replay_file();
        const std::string target = observe_watch_path();
        int               error  = 0;
        errno                    = 0;
        if (!plat::create_directories(data_path("cache"))) {
            // A failure that left no system number is logged as EIO, so error cannot stay 0 and
            // let the move go ahead.
            error = errno != 0 ? errno : EIO;
        }
        if (error == 0 && move_replay(source, target, &error)) {
            // The map path is kept now, for naming the map to keep_replay when the watch is over.
            observe.watched_map = current_map_path;
            observe.state       = kObserveMade;
            return;
        }
        log_printf(kFrontLog, "observe: the made game's replay %s could not be moved (%lu)", source.c_str(),
                   static_cast<unsigned long>(error));
        observe.state = kObserveOff;
        return;
    }
    if (observe.state != kObserveWatching && observe.state != kObserveEnded) {
        return;
    }
    const unsigned long frames = observe.last_frame;
    // A last_frame of 0 means no frame was watched, and the test comes first so that the copy is
    // not tried. keep_replay follows a successful copy alone, since it works on the replay just
    // written.
    if (observe.last_frame != 0 &&
        copy_replay_with_frame_count(observe_watch_path().c_str(), last_replay_file().c_str(),
                                     observe.last_frame)) {
        keep_replay(observe.watched_map.c_str());
        log_printf(kFrontLog, "observe: the watch is over at frame %lu, its replay in LastReplay", frames);
    } else {
        log_printf(kFrontLog, "observe: the watch is over at frame %lu, no replay written", frames);
    }
    observe.state = kObserveOff;
}

//======================================================================================================
// observe_start_watching
//======================================================================================================
bool observe_start_watching() {
    // The menu loop may ask at any time; outside the made state the call changes nothing and
    // returns false.
    if (observe.state != kObserveMade) {
        return false;
    }
    // The state is already watching while the replay file is being started, and falls back to off
    // if that fails. The counts need no reset here: observe_frame does not touch them while the
    // game is being made.
    observe.state          = kObserveWatching;
    observe.speed_set      = false;
    const std::string path = observe_watch_path();
    if (!start_replay_file(path.c_str())) {
        log_printf(kFrontLog, "observe: the replay %s did not start", path.c_str());
        observe.state = kObserveOff;
        return false;
    }
    set_state_start();
    log_printf(kFrontLog, "observe: watching %s", path.c_str());
    return true;
}

// Skips the ended state, where the game has been paused and the speed is left alone.
void observe_apply_speed() {
    if (observe.state == kObserveWatching && replay_playing) {
        apply_watch_speed();
    }
}

bool is_observe_watching() {
    return (observe.state == kObserveWatching || observe.state == kObserveEnded) && replay_playing;
}

int observe_state() {
    return observe.state;
}

const char* observe_end_text() {
    return observe.end_text;
}

std::string observe_watch_path() {
    return data_path("cache/watch.rep");
}

//======================================================================================================
// observe_winner_names
//======================================================================================================
std::string observe_winner_names(int player) {
    const int   end    = extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
    const bool  teams  = game_counts_teams();
    const auto* chosen = get_player_slot(player_slots, player);
    std::string names;
    int         joined = 0;
    for (int i = 0; i < end; ++i) {
        const PlayerSlot* slot = get_player_slot(player_slots, i);
        // Owning a unit decides who is named, so an ally of the winner who has lost everything is
        // left out.
        if (i == kNeutralSlot || slot == nullptr || first_player_unit(i) == nullptr) {
            continue;
        }
        // Without teams the slot number alone decides. With teams a missing slot record for the
        // winner matches nobody, and the names come back empty.
        const bool on_side = teams ? chosen != nullptr && slot->force == chosen->force : i == player;
        if (!on_side) {
            continue;
        }
        if (joined++ != 0) {
            names += ", ";
        }
        names += slot_name(slot);
    }
    // Three names first read "A, B, C"; replacing the last separator gives "A, B and C". A single
    // name has no separator to find, hence the test.
    if (joined > 1) {
        names.replace(names.rfind(", "), 2, " and ");
    }
    return names;
}

// The time is minutes and seconds with no hours: 725 seconds gives 12:05 and 3725 gives 62:05. The
// full line is built as a string first, because several long names can exceed the end text's room.
std::string observe_end_line(int winner, uint32_t seconds) {
    const unsigned long minutes = seconds / 60;
    const unsigned long rest    = seconds % 60;
    char                line[kObserveEndTextMax + 1 + 64];
    if (winner < 0) {
        std::snprintf(line, sizeof line, "No one is left at %lu:%02lu.", minutes, rest);
        return line;
    }
    const std::string names = observe_winner_names(winner);
    const char*       verb  = names.find(" and ") == std::string::npos ? "wins" : "win";
    const std::string whole = names + " " + verb + " at " + std::to_string(minutes) + ":" +
                              (rest < 10 ? "0" : "") + std::to_string(rest) + ".";
    // Held to the end text's room, cut before a character that would not fit whole.
    char cut[kObserveEndTextMax + 1];
    copy_utf8_cut(cut, sizeof cut, whole);
    return cut;
}
