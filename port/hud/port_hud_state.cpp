/*
 * Keeps what the HUD remembers between frames: a ring of numbered events and one record of
 * last-seen values. Engine notices arrive through listeners installed at start-up; selection,
 * outcome and replay changes are found once per logic frame by comparison with the values stored
 * the frame before. Both ways end in record_hud_event, and readers fetch news with
 * copy_hud_events, giving the last serial they hold. reset_hud_state has to run before a new
 * game's first frame is compared. The design's own pager keeps its place in the same record.
 */
#include "port/hud/port_hud_state.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/base/engine_capacities.h"
#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/console/console_events.h"
#include "engine/game/UnitSounds.h"
#include "engine/game/game_events.h"
#include "engine/game/game_loop.h"
#include "engine/game/victory_state.h"
#include "engine/map/los.h"
#include "engine/net/CommandExec.h"
#include "engine/net/net_record.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitDisplay.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/events/unit_events.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "port/hud/port_hud_replaybar.h"
#include "port/hud/port_hud_stats.h"
#include "port/hud/port_hud_stats_view.h"
#include "port/replay/port_replay_events.h"
#include "port/svc/svc_modes.h"
#include "port/units/port_big_selection.h"

namespace {

constexpr int kGameState = 3;
// The engine's own under-attack alert waits this long between two alerts; a replay's HUD alert keeps the
// same rhythm although the engine raises none while a replay plays.
constexpr uint32_t kReplayAttackGap = 238;

// The counter is the number of events recorded so far and does not go back. The event with serial
// s lies at place (s - 1) % kHudRingSize, so a new event overwrites the oldest once the ring is
// full.
struct Ring {
    PortHudEvent events[kHudRingSize];
    uint32_t     counter = 0;
};
Ring ring;

// The last_ fields hold what the detectors saw on the previous frame; the page_ and pager_ fields
// belong to the design's pager and are separate from the classic panel's page, which
// last_page_start follows.
struct GameState {
    bool         started                    = false;
    int          last_count                 = 0;
    UnitId       last_units[kSelectionRoom] = {};
    int          last_subgroup              = 0;
    int          last_page_start            = 0;
    int          last_outcome               = 0;
    bool         replay_primed              = false;
    bool         last_paused                = false;
    int          last_step                  = 0;
    int          last_vision                = 0;
    bool         attack_alerted             = false;
    uint32_t     attack_frame               = 0;
    int          group_last                 = -1;
    int          page_size                  = 0;
    int          page_start                 = 0;
    const CUnit* pager_leader               = nullptr;  // compared only, never read through
    int          pager_subgroup             = -1;
    // Only ever set during a game and cleared by reset_hud_state, so a slot that once counted as
    // active still does after its type changes.
    bool         active[kHudPlayerRows]     = {};
    bool         seeking                    = false;
};
GameState state;

bool in_game() {
    return program_state == kGameState;
}

// The coordinate the event gives: the stored 32-bit coordinate under the engine's mask.
int32_t masked(int32_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) & engine_capacities.position_mask);
}

int status_panel_subgroup() {
    return selection_subgroup();
}

}  // namespace

// --- the ring ------------------------------------------------------------------------------------------

void record_hud_event(int kind, const CUnit* unit, int value) {
    // Fields that belong to a single kind of event (step, player, view) keep their defaults here;
    // the callers that need them fill them in on the stored entry straight after this call.
    PortHudEvent e;
    // Serials start at 1, so a reader that has seen nothing passes 0 to copy_hud_events.
    e.serial = ring.counter + 1;
    e.kind   = kind;
    e.frame  = frame_counter;
    if (unit != nullptr) {
        e.unit     = unit->unit_type;
        e.x        = masked(unit->position_x);
        e.y        = masked(unit->position_y);
        // The type is checked against the table's size before it indexes the flags; a type outside
        // it counts as no building.
        e.building = unit->unit_type < kUnitTypeRoom && (units_dat.flags[unit->unit_type] & 1u) != 0 ? 1 : 0;
    }
    e.value                                  = value;
    ring.events[ring.counter % kHudRingSize] = e;
    // Raised after the entry is stored, so from here on (counter - 1) % kHudRingSize is the entry
    // just written. The callers that patch an event rely on this, and nothing may be recorded
    // between the two steps.
    ++ring.counter;
}

uint32_t hud_event_counter() {
    return ring.counter;
}

size_t copy_hud_events(uint32_t after, PortHudEvent* out, size_t room) {
    // Fewer than 256 events: the ring starts at serial 1; after that, at the oldest one it still holds.
    const uint32_t oldest = ring.counter > kHudRingSize ? ring.counter - kHudRingSize : 0;
    // Serial s lies at index s - 1, so the index equal to "after" is the first unseen event. With
    // a ring of 256, 300 events recorded and after = 10, oldest is 44: the copy starts at serial
    // 45, and serials 11 to 44 are lost to this reader.
    uint32_t       first  = std::max(after, oldest);
    size_t         n      = 0;
    // Oldest first: when the room runs out, the reader can go on from the serial of the last event
    // it got. An "after" at or past the counter copies nothing.
    for (; first < ring.counter && n < room; ++first) {
        out[n++] = ring.events[first % kHudRingSize];
    }
    return n;
}

// The names are looked up by position, so their order must match the values of the event kinds. A
// new kind needs its name at the same place.
const char* hud_event_kind_name(int kind) {
    static const char* const kNames[kHudEventKinds] = {
        "game.start",         "game.victory", "game.defeat",   "select.change", "alert.attack",
        "alert.minerals",     "alert.gas",    "alert.supply",  "research.done", "unit.done",
        "group.recall",       "group.set",    "console.in",    "console.out",   "selection.page",
        "selection.subgroup", "replay.pause", "replay.resume", "replay.speed",  "replay.vision",
        "stats.show",         "stats.hide",   "replay.seek",
    };
    return kind >= 0 && kind < kHudEventKinds ? kNames[kind] : "";
}

// --- the game's state ----------------------------------------------------------------------------------

int hud_shown_player() {
    // In a replay the HUD follows the selection: the owner of the first selected unit is the shown
    // player. With nothing selected, or outside a replay, it is the local slot.
    if (replay_playing && local_selection_count() > 0) {
        const CUnit* first = local_selection_unit(0);
        if (first != nullptr) {
            return first->owner;
        }
    }
    return local_player_slot;
}

// Folds the game speed and the fast-forward factor into one scale that ends at 10. The speed gives
// at most 6 and each halving of the factor adds a step: speed 6 at factor 8 goes 7, 8, 9, and
// factor 16 reaches 10.
int hud_replay_step(int speed, int factor) {
    int step = std::min(speed, 6);
    while (factor > 1 && step < 10) {
        ++step;
        factor /= 2;
    }
    return step;
}

void note_active_players() {
    if (!in_game()) {
        return;
    }
    // Without extended players only slots 0 to 7 are looked at; the rest of state.active then
    // stays false.
    const int end = extended_players_enabled ? kHudPlayerRows : 8;
    for (int i = 0; i < end; ++i) {
        if (i == 11) {
            continue;
        }
        const PlayerSlot* slot = get_player_slot(player_slots, i);
        if (slot != nullptr && (slot->type == 1 || slot->type == 2)) {
            state.active[i] = true;
        }
    }
}

bool hud_slot_active(int slot) {
    return slot >= 0 && slot < kHudPlayerRows && state.active[slot];
}

bool hud_game_started() {
    return state.started;
}

void record_hud_game_start() {
    // Makes the call harmless on each later frame: the start events are recorded once, until
    // reset_hud_state clears the flag.
    if (state.started) {
        return;
    }
    state.started = true;
    record_hud_event(kHudGameStart, nullptr, -1);
    record_hud_event(kHudConsoleIn, nullptr, -1);
}

int hud_group_last() {
    return state.group_last;
}

// The ring and its counter are left alone, so serials keep rising from one game to the next and a
// reader's last serial stays usable.
void reset_hud_state() {
    state.started      = false;
    state.last_count   = 0;
    state.last_outcome = 0;
    std::fill(std::begin(state.active), std::end(state.active), false);
    // Makes the next replay frame store its values without comparing them to those of an earlier
    // replay.
    state.replay_primed  = false;
    state.attack_alerted = false;
    state.attack_frame   = 0;
    state.page_size      = 0;
    state.page_start     = 0;
    state.pager_leader   = nullptr;
    state.group_last     = -1;
    state.pager_subgroup = -1;
    // The players' action logs count this game's actions from here, and its APM from this frame.
    clear_player_actions();
}

void detect_replay_hud_events() {
    if (!in_game() || !replay_playing) {
        return;
    }
    const bool paused = replay_playback_paused();
    const int  step   = hud_replay_step(replay_pace_speed_now(), game_speed_factor());
    const int  vision = replay_viewer_bits;
    // The first frame of a replay has nothing to be compared with; it only stores the values
    // below, and events start with the second.
    if (!state.replay_primed) {
        state.replay_primed = true;
    } else {
        if (paused != state.last_paused) {
            record_hud_event(paused ? kHudReplayPause : kHudReplayResume, nullptr, -1);
        }
        if (step != state.last_step) {
            // record_hud_event has no parameter for the step, so it is written into the entry just
            // stored.
            record_hud_event(kHudReplaySpeed, nullptr, -1);
            ring.events[(ring.counter - 1) % kHudRingSize].step = step;
        }
        if (vision != state.last_vision) {
            const unsigned changed = static_cast<unsigned>(vision ^ state.last_vision) & 0xFFu;
            record_hud_event(kHudReplayVision, nullptr, -1);
            // Only a change of exactly one of the low eight bits names a player: from 0b0101 to
            // 0b0111 the difference is 0b0010, so player 1. When several bits change at once, no
            // single player can be named and the value is -1.
            ring.events[(ring.counter - 1) % kHudRingSize].player =
                std::popcount(changed) == 1 ? std::countr_zero(changed) : -1;
        }
    }
    state.last_paused = paused;
    state.last_step   = step;
    state.last_vision = vision;
}

// Runs once per logic frame. The game start is recorded first, so that its event comes before
// anything else this frame detects.
void detect_hud_events() {
    record_hud_game_start();
    note_active_players();
    detect_replay_hud_events();

    const int n       = std::min(local_selection_count(), selection_maximum());
    bool      changed = n != state.last_count;
    // Compares the units place by place, so the same units in another order also count as a
    // change. The loop stops at the first difference.
    for (int i = 0; i < n && !changed; ++i) {
        changed = unit_to_id(local_selection_unit(i)) != state.last_units[i];
    }
    const int subgroup   = status_panel_subgroup();
    const int page_start = selection_page_start();
    // One frame gives at most one of the three selection events. A new selection usually moves the
    // subgroup and the page as well, and reporting those too would announce one action several
    // times.
    if (changed) {
        const int old    = state.last_count;
        state.last_count = n;
        for (int i = 0; i < n; ++i) {
            state.last_units[i] = unit_to_id(local_selection_unit(i));
        }
        if (old != 0 || n != 0) {
            record_hud_event(kHudSelectChange, n > 0 ? local_selection_unit(0) : nullptr, -1);
        }
    } else if (subgroup != state.last_subgroup) {
        record_hud_event(kHudSelectionSubgroup, console_shown_unit(), -1);
    } else if (page_start != state.last_page_start) {
        record_hud_event(kHudSelectionPage, nullptr, -1);
    }
    // Stored whichever branch ran; otherwise a subgroup or page change covered by a new selection
    // would be reported one frame later.
    state.last_subgroup   = subgroup;
    state.last_page_start = page_start;

    // The outcome is read only for slots 0 to 7 and outside replays. Anything else counts as 0,
    // which records no event.
    const int outcome = local_player_slot < 0 || local_player_slot > 7 || replay_playing
                            ? 0
                            : victory_state.game_outcomes[local_player_slot];
    // The outcome stays set after the game is decided, so only its change is reported; otherwise
    // each further frame would record the victory or defeat again.
    if (outcome != state.last_outcome) {
        state.last_outcome = outcome;
        if (outcome == 2) {
            record_hud_event(kHudGameDefeat, nullptr, -1);
        } else if (outcome == 3 || outcome == 5) {
            record_hud_event(kHudGameVictory, nullptr, -1);
        }
    }
}

// --- the engine's notes --------------------------------------------------------------------------------

void note_unit_attacked(const CUnit* unit, bool quiet) {
    if (unit == nullptr || unit->owner != hud_shown_player()) {
        return;
    }
    if (replay_playing) {
        // After an alert at frame 1000 the next can come at frame 1238. The difference is
        // unsigned, so when a seek takes the frame counter back before the last alert it becomes
        // huge and the gap counts as over. attack_alerted covers the time before the first alert,
        // when attack_frame means nothing.
        if (state.attack_alerted && frame_counter - state.attack_frame < kReplayAttackGap) {
            return;
        }
        // Tested before the gap is started, so a hit the player can see does not hold back an
        // alert for a later one out of view.
        if (!unit_is_outside_view(unit)) {
            return;
        }
        state.attack_alerted = true;
        state.attack_frame   = frame_counter;
        record_hud_event(kHudAlertAttack, unit, -1);
        return;
    }
    // Exactly when the engine's own alert fires: its countdown and the unit's are both over.
    if (quiet && unit_is_outside_view(unit) && unit->attack_notify_timer == 0) {
        record_hud_event(kHudAlertAttack, unit, -1);
    }
}

namespace {

// A hit that sounds the engine's under-attack alert, heard before the engine decides on the alert, which
// the HUD mirrors.
void hud_hears_damage(const UnitDamaged& damage, void*) {
    if (damage.noticed) {
        note_unit_attacked(damage.unit, attack_notice_quiet());
    }
}

}  // namespace

void note_unit_completion(const CUnit* unit, int which) {
    if (unit != nullptr && unit->owner == hud_shown_player()) {
        // A finished unit (1) and a finished building (2) both become unit.done; the event's
        // building flag tells them apart.
        record_hud_event(which == 0 ? kHudResearchDone : kHudUnitDone, unit, -1);
    }
}

namespace {

// which: 0 a research or an upgrade finished, 1 a unit is ready, 2 a building is complete.
void hud_hears_completion(const UnitCompleted& done, void*) {
    const int which = done.kind == UnitCompleted::Kind::building ? 2
                      : done.kind == UnitCompleted::Kind::unit   ? 1
                                                                 : 0;
    note_unit_completion(done.unit, which);
}

}  // namespace

void note_player_notice(int player, int notice) {
    // These alerts concern the local player's own game only; notices to other players, and those
    // raised while a replay plays, are dropped.
    if (player != local_player_slot || replay_playing) {
        return;
    }
    if (notice == 850) {
        record_hud_event(kHudAlertMinerals, nullptr, -1);
    } else if (notice == 851) {
        record_hud_event(kHudAlertGas, nullptr, -1);
    } else if (notice >= 844 && notice <= 849) {
        record_hud_event(kHudAlertSupply, nullptr, -1);
    }
}

void note_hotkey_group(int group, bool stored) {
    // The event comes for whichever player's command is being carried out, so groups used by other
    // players have to be filtered out here.
    if (group < 0 || group > 9 || acting_player() != local_player_slot) {
        return;
    }
    // Only a recall makes a group the last used one; storing a group records its event but leaves
    // group_last as it was.
    if (!stored) {
        state.group_last = group;
    }
    record_hud_event(stored ? kHudGroupSet : kHudGroupRecall, nullptr, group);
}

void note_replay_seek() {
    if (in_game() && replay_playing) {
        record_hud_event(kHudReplaySeek, nullptr, -1);
    }
}

void note_stats_view(bool on, int view) {
    record_hud_event(on ? kHudStatsShow : kHudStatsHide, nullptr, -1);
    // The view is patched into the entry just stored, as record_hud_event does not take it.
    ring.events[(ring.counter - 1) % kHudRingSize].view = view;
}

// --- the design's pager --------------------------------------------------------------------------------

int hud_selection_page(int page_size, int unit_count) {
    const CUnit* leader   = console_shown_unit();
    const int    subgroup = status_panel_subgroup();
    // The pager turns to the shown unit only when that unit or the subgroup changes. In between,
    // page_start stays where set_hud_selection_page put it, so a page the player chose is not
    // taken back on the next frame.
    if (leader != state.pager_leader || subgroup != state.pager_subgroup) {
        state.pager_leader   = leader;
        state.pager_subgroup = subgroup;
        state.page_start     = 0;
        const int end        = std::min(unit_count, selection_maximum());
        // Without a shown unit, or when it is not in the selection, page_start stays 0 and the
        // first page is shown.
        for (int p = end - 1; p >= 0 && leader != nullptr; --p) {
            if (local_selection_unit(p) == leader) {
                state.page_start = p;
                break;
            }
        }
    }
    // Kept for set_hud_selection_page, which turns page numbers into unit positions with it; 0
    // says that there is no pager, and page presses are then ignored.
    state.page_size = page_size > 0 ? page_size : 0;
    if (page_size <= 0) {
        return 0;
    }
    // Rounds up: 30 units at 12 a page give 41 / 12 = 3 pages.
    const int pages = unit_count > page_size ? (unit_count + page_size - 1) / page_size : 1;
    // Limits the result when the selection has shrunk since the page was chosen: a start of 24 at
    // 12 a page is page 2, but with 15 units left there are 2 pages and the last one, page 1, is
    // returned.
    return std::min(state.page_start / page_size, pages - 1);
}

void set_hud_selection_page(int page) {
    const int s = state.page_size;
    // page_start may lie inside a page, so it is first rounded down to the page's beginning: with
    // s = 6 and a start of 14, the shown page begins at 12 and a press on page 2 changes nothing.
    // Testing s == 0 first keeps the remainder from dividing by zero.
    if (s == 0 || page < 0 || page * s == state.page_start - state.page_start % s) {
        return;
    }
    state.page_start = page * s;
    record_hud_event(kHudSelectionPage, nullptr, -1);
}

int hud_design_page_size() {
    return state.page_size;
}

int hud_design_page_start() {
    // Not always a multiple of the page size: after the pager has turned to the shown unit, this
    // is that unit's own position in the selection.
    return state.page_start;
}

void set_replay_seeking(bool seeking) {
    state.seeking = seeking;
}

bool replay_seeking() {
    return state.seeking;
}

// --- the engine's table --------------------------------------------------------------------------------

namespace {

// The stats views start over after the HUD's own reset, and sample after its detectors saw the frame.
void set_up_hud_for_game() {
    reset_hud_state();
    reset_stats_views();
}

void finish_hud_frame() {
    detect_hud_events();
    sample_stats_frame();
}

}  // namespace

// Ties the engine's notices to the functions above. The listeners take no context and work on the
// static ring and state.
void install_hud_notices() {
    console_set_up_for_game.listen(ConsoleSetUpForGamePlace::hud,
                                   [](const ConsoleSetUpForGame&, void*) { set_up_hud_for_game(); });
    logic_frame_ran.listen(LogicFrameRanPlace::hud, [](const LogicFrameRan&, void*) { finish_hud_frame(); });
    unit_damaged.listen(UnitDamagedPlace::hud, hud_hears_damage);
    unit_completed.listen(UnitCompletedPlace::hud, hud_hears_completion);
    player_noticed.listen(PlayerNoticedPlace::hud, [](const PlayerNoticed& notice, void*) {
        note_player_notice(notice.player, notice.text);
    });
    hotkey_group_used.listen(HotkeyGroupUsedPlace::hud, [](const HotkeyGroupUsed& used, void*) {
        note_hotkey_group(used.group, used.stored);
    });
    replay_seek_taken.listen(ReplaySeekTakenPlace::hud,
                             [](const ReplaySeekTaken&, void*) { note_seek_taken(); });
    replay_seek_run_changed.listen(
        ReplaySeekRunChangedPlace::hud,
        [](const ReplaySeekRunChanged& changed, void*) { note_seek_running(changed.running); });
    watched_game_ended.listen(WatchedGameEndedPlace::hud,
                              [](const WatchedGameEnded&, void*) { set_stats_view(1, true); });
}

namespace {

// Runs the installation during static initialisation, without a call from elsewhere; the comma
// expression only supplies a value for the constant. The order between source files is not fixed
// at that stage, so the notices must accept listeners before their own file's dynamic initialisers
// have run.
[[maybe_unused]] const bool kHudNoticesSet = (install_hud_notices(), true);

}  // namespace
